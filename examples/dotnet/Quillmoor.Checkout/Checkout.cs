using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Reflection;
using System.Text;
using System.Threading;
using System.Threading.Tasks;

namespace Quillmoor.Checkout
{
    /// <summary>One checkout window, from its start to its outcome. Start it in the handler of the customer's
    /// click (<c>Checkout.Start(options)</c>, or <c>new Checkout(options)</c>, its events, then
    /// <c>Start()</c>); await <see cref="Outcome"/>, which never faults.</summary>
    public sealed class Checkout
    {
        static readonly Encoding utf8 = new UTF8Encoding(false);
        // netstandard2.0 lacks it; .NET Core 2.1 and later have it, and their Process would otherwise write the
        // console's input encoding. (.NET Framework has none: see the README.)
        static readonly PropertyInfo inputEncoding = typeof(ProcessStartInfo).GetProperty("StandardInputEncoding");

        // One started process of this checkout: a prepared start that falls back has two.
        sealed class Run
        {
            public Process Process;
            public int Id;
            public bool Prepared;
            public readonly List<string> Lines = new List<string>();
            public bool Ready;
            public bool Loaded;
            public bool Written;
            public Task Writing;
            public Exception InputError;
            public bool Exited;
            public int? ExitCode;
            public bool OutputEnded;
            public bool Drained;
            public Timer Drain;
        }

        readonly CheckoutOptions options;
        readonly ICheckoutPlatform platform;
        SynchronizationContext context;
        bool started;
        readonly object gate = new object();
        readonly TaskCompletionSource<CheckoutOutcome> outcome =
            new TaskCompletionSource<CheckoutOutcome>(TaskCreationOptions.RunContinuationsAsynchronously);
        CancellationTokenRegistration registration;

        Run current;
        string address;
        bool waitingForAddress; // a prepared start fell back before its address came
        string cancelled;
        string lateCancel; // a cancel after the process ended by itself, which matters only if it falls back
        string timedOut;
        bool forced;
        PreparedFallback fallback;
        bool finished;
        Timer readyLimit;
        Timer loadedLimit;
        Timer grace;
        Timer retry;

        /// <summary>A checkout not started yet, so that its events can be handled from its first line. Throws
        /// for wrong options: no <see cref="CheckoutOptions.Program"/>, an address of more than one line, or no
        /// <see cref="CheckoutOptions.Platform"/> outside Windows.</summary>
        public Checkout(CheckoutOptions options)
        {
            if (options == null)
                throw new ArgumentNullException("options");
            if (string.IsNullOrEmpty(options.Program))
                throw new ArgumentException("Program: the path of quillmoor-checkout.exe", "options");
            if (options.Address != null)
                CheckAddress(options.Address);
            platform = options.Platform ?? (WindowsPlatform.IsWindows ? WindowsPlatform.Instance : null);
            if (platform == null)
                throw new PlatformNotSupportedException("the checkout runs on Windows; elsewhere give a Platform");
            this.options = options.Copy();
            address = options.Address;
        }

        /// <summary>Every line, as it comes (later versions' lines too). Raised on the synchronization context
        /// the checkout was started on (a WPF or WinForms window's thread), else on a thread of the pool.</summary>
        public event EventHandler<CheckoutLineEventArgs> LineReceived;

        /// <summary><c>READY</c>: the browser view is up (again after a prepared start fell back).</summary>
        public event EventHandler Ready;

        /// <summary><c>LOADED</c>: the first page loaded.</summary>
        public event EventHandler Loaded;

        /// <summary><c>CANCELHINT</c>: the customer came back to the store without paying; it ends nothing.</summary>
        public event EventHandler CancelHint;

        /// <summary>A time limit ran out; the checkout is being cancelled.</summary>
        public event EventHandler<CheckoutTimeoutEventArgs> TimedOut;

        /// <summary>The outcome, once the checkout has ended and its last lines are read. Never faults.</summary>
        public Task<CheckoutOutcome> Outcome
        {
            get { return outcome.Task; }
        }

        /// <summary>The running checkout's process id; null when none runs (not started, ended, or a prepared start
        /// that fell back waiting for its address).</summary>
        public int? ProcessId
        {
            get
            {
                lock (gate)
                    return current == null || current.Process == null || current.Exited ? (int?)null : current.Id;
            }
        }

        /// <summary>Starts a checkout: <c>new Checkout(options)</c>, then <see cref="Start(CancellationToken)"/>.
        /// </summary>
        public static Checkout Start(CheckoutOptions options,
                                     CancellationToken cancellationToken = default(CancellationToken))
        {
            var checkout = new Checkout(options);
            checkout.Start(cancellationToken);
            return checkout;
        }

        /// <summary>Starts the checkout, once. Cancelling <paramref name="cancellationToken"/> is
        /// <see cref="Cancel"/>. A program that cannot be started is the outcome
        /// <see cref="CheckoutEnding.NotStarted"/>, not an exception.</summary>
        public void Start(CancellationToken cancellationToken = default(CancellationToken))
        {
            lock (gate)
            {
                if (started)
                    throw new InvalidOperationException("a checkout starts once");
                started = true;
                context = SynchronizationContext.Current;
                Launch(CheckoutArguments.Prepared(options));
            }
            if (!cancellationToken.CanBeCanceled)
                return;
            var registration = cancellationToken.Register(() => Cancel("cancelled"));
            bool ended;
            lock (gate)
            {
                ended = finished;
                this.registration = registration;
            }
            if (ended)
                registration.Dispose();
        }

        /// <summary>Writes the start address (once): one line of UTF-8 without a byte-order mark, then the input
        /// is closed. Call it right when you have the address, in a prepared start too: the window may take the
        /// foreground only while this process may still set it.</summary>
        public void WriteAddress(string address)
        {
            CheckAddress(address);
            lock (gate)
            {
                if (this.address != null)
                    throw new InvalidOperationException("the address is written once");
                this.address = address;
                if (!started || finished)
                    return;
                if (waitingForAddress)
                {
                    waitingForAddress = false;
                    Launch(false);
                    return;
                }
                WriteNow(current);
            }
        }

        /// <summary>Asks the checkout to close as the customer would (<c>CLOSED</c>, exit code 0), trying again
        /// while it has no window yet, and ends it by force after <see cref="CheckoutOptions.CloseGrace"/>. Safe at
        /// any moment: a checkout not started yet, one that could not start or one that has ended has nothing to
        /// close.</summary>
        public void Cancel(string reason = "cancelled")
        {
            Run run;
            lock (gate)
            {
                if (!started || finished || cancelled != null)
                    return;
                if (current.Exited && !waitingForAddress)
                {
                    lateCancel = reason ?? "cancelled";
                    return;
                }
                cancelled = reason ?? "cancelled";
                ClearLimits();
                if (waitingForAddress)
                {
                    // Nothing runs and nothing was shown: the prepared checkout ended by itself before.
                    waitingForAddress = false;
                    Complete(current, CheckoutEnding.Cancelled);
                    return;
                }
                run = current;
                grace = After(options.CloseGrace, () => ForceEnd(run));
            }
            TryClose(run);
        }

        /// <summary>Ends the checkout by force at once: no <c>CLOSED</c>, the ending
        /// <see cref="CheckoutEnding.Unknown"/>.</summary>
        public void Kill()
        {
            Run run;
            lock (gate)
                run = current;
            ForceEnd(run);
        }

        void Launch(bool prepared)
        {
            var run = new Run { Prepared = prepared };
            current = run;
            var start = new ProcessStartInfo
            {
                UseShellExecute = false,
                RedirectStandardInput = true,
                RedirectStandardOutput = true,
                StandardOutputEncoding = utf8,
            };
            if (inputEncoding != null)
                inputEncoding.SetValue(start, utf8, null);
            var args = new List<string>();
            if (options.Launcher != null && options.Launcher.Count > 0)
            {
                start.FileName = options.Launcher[0];
                for (int i = 1; i < options.Launcher.Count; i++)
                    args.Add(options.Launcher[i]);
                args.Add(options.Program);
            }
            else
            {
                start.FileName = options.Program;
            }
            args.AddRange(CheckoutArguments.For(options, prepared));
            start.Arguments = CheckoutArguments.CommandLine(args);
            if (options.WorkingDirectory != null)
                start.WorkingDirectory = options.WorkingDirectory;
            CheckoutArguments.CopyEnvironment(options.Environment ?? new Dictionary<string, string>(start.Environment),
                                              start.Environment);

            var process = new Process { StartInfo = start, EnableRaisingEvents = true };
            process.Exited += (sender, e) => OnExited(run, (Process)sender);
            try
            {
                process.Start();
            }
            catch (Exception error)
            {
                // Missing, not executable, or blocked by an antivirus or application control.
                process.Dispose();
                finished = true;
                outcome.TrySetResult(new CheckoutOutcome
                {
                    Ending = CheckoutEnding.NotStarted,
                    Action = Endings.ActionOf(CheckoutEnding.NotStarted),
                    Lines = run.Lines.AsReadOnly(),
                    Cancelled = cancelled,
                    Fallback = fallback,
                    StartError = error,
                });
                return;
            }
            run.Process = process;
            run.Id = process.Id;
            try
            {
                platform.KeepWithParent(process);
            }
            catch (Exception)
            {
                // The checkout runs on, only without the job: as Node's children do when theirs fails.
            }
            var output = process.StandardOutput.BaseStream;
            Task.Run(() => ReadLines(run, output));
            if (options.ReadyTimeout > TimeSpan.Zero)
                readyLimit = After(options.ReadyTimeout, () => LimitRanOut(run, "READY"));
            if (address != null)
                WriteNow(run);
        }

        void WriteNow(Run run)
        {
            if (run.Written)
                return;
            run.Written = true;
            if (!run.Exited)
            {
                try
                {
                    platform.AllowForeground(run.Process);
                }
                catch (Exception)
                {
                    // Without the right the window opens behind, its taskbar button flashing: still usable.
                }
                // On a thread of the pool: a checkout that does not read (it ended on a bad command line) must not
                // hold the caller's.
                var input = run.Process.StandardInput;
                var bytes = utf8.GetBytes(address + "\n");
                run.Writing = Task.Run(() =>
                {
                    try
                    {
                        input.BaseStream.Write(bytes, 0, bytes.Length);
                        input.BaseStream.Flush();
                    }
                    catch (Exception error)
                    {
                        lock (gate)
                            run.InputError = error;
                    }
                    try
                    {
                        input.Dispose();
                    }
                    catch (Exception)
                    {
                        // The pipe is broken already: nothing left to close cleanly.
                    }
                });
                run.Writing.ContinueWith(done =>
                {
                    lock (gate)
                        TryFinish(run);
                });
            }
            ArmLoadedLimit(run);
        }

        async Task ReadLines(Run run, Stream output)
        {
            var decoder = utf8.GetDecoder();
            var bytes = new byte[4096];
            var chars = new char[utf8.GetMaxCharCount(bytes.Length)];
            var pending = new StringBuilder();
            try
            {
                int count;
                while ((count = await output.ReadAsync(bytes, 0, bytes.Length).ConfigureAwait(false)) > 0)
                {
                    int decoded = decoder.GetChars(bytes, 0, count, chars, 0);
                    for (int i = 0; i < decoded; i++)
                    {
                        if (chars[i] != '\n')
                        {
                            pending.Append(chars[i]);
                            continue;
                        }
                        OnLine(run, pending.ToString());
                        pending.Length = 0;
                    }
                }
            }
            catch (IOException)
            {
            }
            catch (ObjectDisposedException)
            {
                // Closed once the outcome was given, while a process of the browser still held the pipe.
            }
            lock (gate)
            {
                run.OutputEnded = true;
                TryFinish(run);
            }
        }

        void OnLine(Run run, string line)
        {
            var seen = new CheckoutLineEventArgs(line);
            lock (gate)
            {
                if (finished || run != current)
                    return;
                run.Lines.Add(line);
                if (seen.Word == "READY")
                {
                    run.Ready = true;
                    Clear(ref readyLimit);
                    ArmLoadedLimit(run);
                }
                else if (seen.Word == "LOADED")
                {
                    run.Loaded = true;
                    Clear(ref loadedLimit);
                }
            }
            Raise(LineReceived, seen);
            if (seen.Word == "READY")
                Raise(Ready, EventArgs.Empty);
            else if (seen.Word == "LOADED")
                Raise(Loaded, EventArgs.Empty);
            else if (seen.Word == "CANCELHINT")
                Raise(CancelHint, EventArgs.Empty);
        }

        // LOADED is timed from the moment both READY and the address are there: in a prepared start READY
        // usually comes first.
        void ArmLoadedLimit(Run run)
        {
            if (run.Ready && run.Written && !run.Loaded && !run.Exited && cancelled == null && loadedLimit == null &&
                options.LoadedTimeout > TimeSpan.Zero)
                loadedLimit = After(options.LoadedTimeout, () => LimitRanOut(run, "LOADED"));
        }

        void LimitRanOut(Run run, string limit)
        {
            lock (gate)
            {
                bool came = limit == "READY" ? run.Ready : run.Loaded;
                if (finished || run != current || run.Exited || came || cancelled != null)
                    return;
                timedOut = limit;
            }
            Raise(TimedOut, new CheckoutTimeoutEventArgs(limit));
            Cancel(limit);
        }

        void TryClose(Run run)
        {
            Task.Run(() =>
            {
                bool posted;
                try
                {
                    posted = platform.PostClose(run.Process);
                }
                catch (Exception)
                {
                    posted = false;
                }
                lock (gate)
                {
                    // No window yet (a cancel right after the start): try again until it ends or the grace ends.
                    if (!posted && !finished && run == current && !run.Exited)
                        retry = After(options.CloseRetry, () => TryClose(run));
                }
            });
        }

        void ForceEnd(Run run)
        {
            lock (gate)
            {
                if (finished || run == null || run != current || run.Process == null || run.Exited)
                    return;
                forced = true;
                try
                {
                    run.Process.Kill();
                }
                catch (InvalidOperationException)
                {
                    // It has just ended by itself: its exit code tells.
                }
                catch (System.ComponentModel.Win32Exception)
                {
                    // Ending already, or gone.
                }
            }
        }

        void OnExited(Run run, Process process)
        {
            int? code;
            try
            {
                code = process.ExitCode;
            }
            catch (InvalidOperationException)
            {
                code = null;
            }
            lock (gate)
            {
                if (run.Exited)
                    return;
                run.Exited = true;
                run.ExitCode = code;
                if (run != current)
                    return;
                ClearLimits();
                // Its last lines may still be in the pipe: read them until it ends, but never wait on that alone,
                // as a process of the browser may hold the pipe open.
                run.Drain = After(options.Drain, () =>
                {
                    lock (gate)
                    {
                        run.Drained = true;
                        TryFinish(run);
                    }
                });
                TryFinish(run);
            }
        }

        void TryFinish(Run run)
        {
            if (finished || run != current || !run.Exited)
                return;
            bool written = run.Writing == null || run.Writing.IsCompleted;
            if (!run.Drained && !(run.OutputEnded && written))
                return;
            Clear(ref run.Drain);
            // An older checkout refuses --prepare-ms with 12 at once; a prepared one whose wait ran out ends with
            // 12 after READY. Either way nothing was shown: start it the ordinary way, with the address if it has
            // come, else once it does.
            if (run.Prepared && fallback == PreparedFallback.None && cancelled == null && !forced &&
                run.ExitCode == 12 && OnlyReady(run.Lines))
            {
                fallback = run.Ready ? PreparedFallback.Lapsed : PreparedFallback.Refused;
                if (lateCancel != null)
                {
                    cancelled = lateCancel;
                    Complete(run, CheckoutEnding.Cancelled);
                    return;
                }
                Release(run);
                if (address != null)
                    Launch(false);
                else
                    waitingForAddress = true;
                return;
            }
            Complete(run, Endings.Of(run.ExitCode, run.Lines, cancelled != null, run.Prepared));
        }

        void Complete(Run run, CheckoutEnding ending)
        {
            finished = true;
            ClearLimits();
            // Disposing waits for a cancel the token is running, which may be waiting for this lock.
            var registered = registration;
            Task.Run(() => registered.Dispose());
            outcome.TrySetResult(new CheckoutOutcome
            {
                Ending = ending,
                Action = Endings.ActionOf(ending),
                ExitCode = run.ExitCode,
                Lines = run.Lines.AsReadOnly(),
                Cancelled = cancelled,
                TimedOut = timedOut,
                Forced = forced,
                Fallback = fallback,
                InputError = run.InputError,
            });
            Release(run);
        }

        // Closing the pipes may wait for a read another thread is blocked in: never on this one.
        static void Release(Run run)
        {
            var process = run.Process;
            if (process != null)
                Task.Run(() => process.Dispose());
        }

        static bool OnlyReady(List<string> lines)
        {
            foreach (var line in lines)
            {
                var word = Endings.WordOf(line);
                if (word != "READY" && Endings.IsStatusWord(word))
                    return false;
            }
            return true;
        }

        void ClearLimits()
        {
            Clear(ref readyLimit);
            Clear(ref loadedLimit);
            Clear(ref grace);
            Clear(ref retry);
        }

        static void Clear(ref Timer timer)
        {
            if (timer != null)
                timer.Dispose();
            timer = null;
        }

        static Timer After(TimeSpan delay, Action action)
        {
            return new Timer(state => action(), null, delay, Timeout.InfiniteTimeSpan);
        }

        void Raise<T>(EventHandler<T> handler, T args) where T : EventArgs
        {
            if (handler != null)
                OnContext(() => handler(this, args));
        }

        void Raise(EventHandler handler, EventArgs args)
        {
            if (handler != null)
                OnContext(() => handler(this, args));
        }

        // On the synchronization context the checkout was started on (the window's thread), when there was one.
        void OnContext(Action raise)
        {
            if (context != null)
                context.Post(state => raise(), null);
            else
                raise();
        }

        static void CheckAddress(string address)
        {
            if (address == null || address.IndexOf('\r') >= 0 || address.IndexOf('\n') >= 0)
                throw new ArgumentException("the address is one line of text", "address");
        }
    }
}
