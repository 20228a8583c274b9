// The library against the real program under Wine, on the stand-in runtime: every ending of the guide's table, the
// time limits, cancelling, a forced end, the prepared start and its fallback to an ordinary one. Mono runs on
// Linux here and starts the program through Wine, so the Windows-only calls (the job, the foreground, EnumWindows)
// are not made: a platform of the tests' own records the first two and sends the close message by the tests'
// probe, which runs inside Wine.
//
// Environment (set by CTest): QUILLMOOR_SOURCE, QUILLMOOR_WINE_RUN, QUILLMOOR_CHECKOUT, QUILLMOOR_STANDIN,
// QUILLMOOR_PROBE, QUILLMOOR_WORK.

using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Text;
using System.Threading;
using System.Threading.Tasks;
using NUnit.Framework;
using Quillmoor.Checkout;

namespace Quillmoor.Checkout.Tests
{
    static class World
    {
        public const string Start = "https://checkout.stripe.com/c/pay/cs_test_dotnet";

        public static string Env(string name)
        {
            var value = Environment.GetEnvironmentVariable(name);
            if (value == null)
                Assert.Fail(name + " is not set: these rows run under CTest");
            return value;
        }

        public static string Program
        {
            get { return Path.Combine(Env("QUILLMOOR_WORK"), "program", "quillmoor-checkout.exe"); }
        }

        public static string Bare
        {
            get { return Path.Combine(Env("QUILLMOOR_WORK"), "bare", "quillmoor-checkout.exe"); }
        }

        // The program as a store ships it, with the stand-in as its WebView2Loader.dll, and once with nothing.
        public static void Lay()
        {
            var work = Env("QUILLMOOR_WORK");
            if (Directory.Exists(work))
                Directory.Delete(work, true);
            foreach (var folder in new[] { Path.GetDirectoryName(Program), Path.GetDirectoryName(Bare) })
            {
                Directory.CreateDirectory(folder);
                File.Copy(Env("QUILLMOOR_CHECKOUT"), Path.Combine(folder, "quillmoor-checkout.exe"));
            }
            File.Copy(Env("QUILLMOOR_STANDIN"), Path.Combine(Path.GetDirectoryName(Program), "WebView2Loader.dll"));
        }

        public static string Scenario(string name, string text)
        {
            var file = Path.Combine(Env("QUILLMOOR_WORK"),
                                    new string(name.Select(c => char.IsLetterOrDigit(c) ? c : '-').ToArray()) + ".scn");
            File.WriteAllText(file, text, new UTF8Encoding(false));
            return file;
        }

        public static Dictionary<string, string> EnvironmentWith(string scenario)
        {
            var env = new Dictionary<string, string>();
            foreach (DictionaryEntry variable in System.Environment.GetEnvironmentVariables())
                env[(string)variable.Key] = (string)variable.Value;
            if (scenario != null)
                env["QUILLMOOR_STANDIN_SCENARIO"] = scenario;
            return env;
        }

        // The tests' probe inside Wine; its exit code (the close message: 0 once it reached the window of that
        // title, 2 while there is none).
        public static int Probe(params string[] args)
        {
            var start = new ProcessStartInfo(Env("QUILLMOOR_WINE_RUN"),
                                             CheckoutArguments.CommandLine(new[] { Env("QUILLMOOR_PROBE") }.Concat(args)))
            {
                UseShellExecute = false,
                RedirectStandardOutput = true,
                RedirectStandardError = true,
            };
            using (var probe = Process.Start(start))
            {
                var output = probe.StandardOutput.ReadToEndAsync();
                var errors = probe.StandardError.ReadToEndAsync();
                probe.WaitForExit();
                Task.WaitAll(output, errors);
                return probe.ExitCode;
            }
        }
    }

    // Windows' part as the tests play it: the job and the foreground recorded, the close message by the probe.
    sealed class ProbePlatform : ICheckoutPlatform
    {
        readonly string title;
        readonly int notFoundTimes;
        readonly Func<string[]> linesSoFar;
        public readonly List<int> Kept = new List<int>();
        public readonly List<string[]> Foreground = new List<string[]>();
        public int Attempts;

        public ProbePlatform(string title, int notFoundTimes, Func<string[]> linesSoFar)
        {
            this.title = title;
            this.notFoundTimes = notFoundTimes;
            this.linesSoFar = linesSoFar;
        }

        public bool KeepWithParent(Process checkout)
        {
            lock (Kept)
                Kept.Add(checkout.Id);
            return true;
        }

        public void AllowForeground(Process checkout)
        {
            lock (Foreground)
                Foreground.Add(linesSoFar());
        }

        public bool PostClose(Process checkout)
        {
            if (Interlocked.Increment(ref Attempts) <= notFoundTimes)
                return false;
            return World.Probe("close", title) == 0;
        }
    }

    public sealed class Row
    {
        public string Name;
        public string Scenario = "";
        public string Address = World.Start;
        // When the address is written: with the start, "later" (300 ms after it), "ready" (once READY came),
        // "ended" (once the first process has ended), or "never".
        public string Write = "start";
        public string Program;
        public bool Older; // started through a launcher that plays a checkout without the prepared start
        public string Title;
        public int NotFoundTimes;
        public Action<CheckoutOptions> Options;
        public Action<Checkout, CancellationTokenSource> OnReady;
        public bool CancelOnceEnded; // cancel once the first process has ended

        public string[] Lines;
        public int? Code;
        public CheckoutEnding Ending;
        public string Cancelled;
        public string TimedOut;
        public bool Forced;
        public bool InputError;
        public string[] Events;
        public int Attempts;
        public PreparedFallback Fallback;
        public int Processes = 1;
        public string[][] Foreground; // the lines seen at each AllowForeground, in order

        public override string ToString()
        {
            return Name;
        }
    }

    [TestFixture]
    public class LiveTests
    {
        const string NeverLoads = "web " + World.Start + " pending\n";
        // A start-up that takes its time, as on Windows: READY comes well after the process started.
        const string SlowStart = "delay environment 400\ndelay controller 400\n";
        const string Pays = "on " + World.Start + " after 50 script https://quillmoor.com/thanks?session_id=1\n";

        [TestFixtureSetUp]
        public void Lay()
        {
            World.Lay();
        }

        static readonly string[] none = new string[0];

        public static IEnumerable<TestCaseData> Rows()
        {
            var rows = new[]
            {
                new Row
                {
                    Name = "completed: the thanks page is reached", Scenario = Pays,
                    Lines = new[] { "READY", "LOADED", "COMPLETED" }, Code = 10, Ending = CheckoutEnding.Completed,
                    Events = new[] { "ready", "loaded" }, Foreground = new[] { none },
                },
                new Row
                {
                    Name = "closed: the customer presses Escape",
                    Scenario = "on " + World.Start + " after 50 key keydown 27\n",
                    Lines = new[] { "READY", "LOADED", "CLOSED" }, Code = 0, Ending = CheckoutEnding.Closed,
                },
                new Row
                {
                    Name = "failed: the provider's host does not resolve", Scenario = "web " + World.Start + " fail 13\n",
                    Lines = new[] { "READY", "FAILCODE dns", "LOADFAIL web error 13", "CLOSED" }, Code = 11,
                    Ending = CheckoutEnding.Failed,
                },
                new Row
                {
                    Name = "failed: the store's cancel page answers 404",
                    Scenario = "web https://quillmoor.com/cart http 404\non " + World.Start +
                               " after 50 click https://quillmoor.com/cart\n",
                    Lines = new[] { "READY", "LOADED", "CANCELHINT", "FAILCODE unknown", "LOADFAIL web error 0", "CLOSED" },
                    Code = 11, Ending = CheckoutEnding.Failed, Events = new[] { "ready", "loaded", "cancelhint" },
                },
                new Row
                {
                    // A refused link is no refused start: the checkout goes on, and its 11 is the page failing.
                    Name = "failed: a link to a host not allowed refused after LOADED, then the renderer dies",
                    Scenario = "on " + World.Start + " after 50 click https://evil.example/\non " + World.Start +
                               " after 600 process-failed render-process-exited\n",
                    Lines = new[] { "READY", "LOADED", "BLOCKED evil.example", "FAILCODE unknown", "LOADFAIL web error 0",
                                    "CLOSED" },
                    Code = 11, Ending = CheckoutEnding.Failed,
                },
                new Row
                {
                    Name = "blocked start: an http address, with an empty host",
                    Address = "http://checkout.stripe.com/c/pay/cs_test_dotnet",
                    Lines = new[] { "BLOCKED " }, Code = 11, Ending = CheckoutEnding.BlockedStart,
                },
                new Row
                {
                    // Written as UTF-8 without a byte-order mark (with one the host would be empty) and read back so.
                    Name = "blocked start: a host not ASCII comes back as it was written",
                    Address = "https://b\u00fccher.example/c/pay/cs_test_dotnet",
                    Lines = new[] { "BLOCKED b\u00fccher.example" }, Code = 11, Ending = CheckoutEnding.BlockedStart,
                },
                new Row
                {
                    Name = "bad launch: an option this checkout does not know",
                    Options = o => o.ExtraArguments = new[] { "--no-such-option", "1" },
                    Lines = none, Code = 12, Ending = CheckoutEnding.BadLaunch,
                },
                new Row
                {
                    // More than a pipe holds, so the write is still going on when the checkout ends without reading.
                    Name = "bad launch: writing the address to a checkout that has ended fails, and is told",
                    Options = o => o.ExtraArguments = new[] { "--no-such-option", "1" },
                    Address = World.Start + "?pad=" + new string('x', 512 * 1024),
                    Lines = none, Code = 12, Ending = CheckoutEnding.BadLaunch, InputError = true,
                },
                new Row
                {
                    Name = "no runtime: nothing beside the program and nothing installed", Program = World.Bare,
                    Lines = new[] { "NORUNTIME" }, Code = 14, Ending = CheckoutEnding.NoRuntime,
                },
                new Row
                {
                    // The probe finds the window by this title: it reached the window as it was.
                    Name = "cancelled: Cancel once READY has come sends the close message",
                    Title = ".NET library: Pay \"now\" C:\\x\\ it's", Scenario = NeverLoads,
                    OnReady = (checkout, token) => checkout.Cancel(),
                    Lines = new[] { "READY", "CLOSED" }, Code = 0, Ending = CheckoutEnding.Cancelled,
                    Cancelled = "cancelled", Attempts = 1,
                },
                new Row
                {
                    Name = "cancelled: the cancellation token, once READY has come", Scenario = NeverLoads,
                    OnReady = (checkout, token) => token.Cancel(),
                    Lines = new[] { "READY", "CLOSED" }, Code = 0, Ending = CheckoutEnding.Cancelled,
                    Cancelled = "cancelled",
                },
                new Row
                {
                    Name = "cancelled before the window is found: the close message is tried again until it lands",
                    Scenario = NeverLoads, NotFoundTimes = 2, OnReady = (checkout, token) => checkout.Cancel("parent closing"),
                    Lines = new[] { "READY", "CLOSED" }, Code = 0, Ending = CheckoutEnding.Cancelled,
                    Cancelled = "parent closing", Attempts = 3,
                },
                new Row
                {
                    Name = "forced end: a close message that never lands, then the grace runs out",
                    Scenario = NeverLoads, NotFoundTimes = int.MaxValue,
                    Options = o => o.CloseGrace = TimeSpan.FromMilliseconds(1500),
                    OnReady = (checkout, token) => checkout.Cancel(),
                    Lines = new[] { "READY" }, Ending = CheckoutEnding.Unknown, Cancelled = "cancelled", Forced = true,
                },
                new Row
                {
                    Name = "forced end: Kill is no CLOSED, and any other code", Scenario = NeverLoads,
                    OnReady = (checkout, token) => checkout.Kill(),
                    Lines = new[] { "READY" }, Ending = CheckoutEnding.Unknown, Forced = true,
                },
                new Row
                {
                    Name = "time limit on READY: the runtime never makes the view", Scenario = "environment pending\n",
                    Options = o => o.ReadyTimeout = TimeSpan.FromSeconds(2),
                    Lines = new[] { "CLOSED" }, Code = 0, Ending = CheckoutEnding.Cancelled, Cancelled = "READY",
                    TimedOut = "READY", Events = new[] { "timeout" },
                },
                new Row
                {
                    Name = "time limit on LOADED: the provider's page never answers", Scenario = NeverLoads,
                    Options = o => o.LoadedTimeout = TimeSpan.FromSeconds(2),
                    Lines = new[] { "READY", "CLOSED" }, Code = 0, Ending = CheckoutEnding.Cancelled,
                    Cancelled = "LOADED", TimedOut = "LOADED", Events = new[] { "ready", "timeout" },
                },
                new Row
                {
                    Name = "the address written later, after the process has started",
                    Scenario = "on " + World.Start + " after 50 script https://www.quillmoor.com/checkout/success\n",
                    Write = "later", Lines = new[] { "READY", "LOADED", "COMPLETED" }, Code = 10,
                    Ending = CheckoutEnding.Completed,
                },
                new Row
                {
                    // The foreground is handed over with the address, after READY: not at the start.
                    Name = "prepared: the browser up before the address, the address written after READY, paid",
                    Scenario = SlowStart + Pays, Options = o => o.Prepare = TimeSpan.FromSeconds(20), Write = "ready",
                    Lines = new[] { "READY", "LOADED", "COMPLETED" }, Code = 10, Ending = CheckoutEnding.Completed,
                    Events = new[] { "ready", "loaded" }, Foreground = new[] { new[] { "READY" } },
                },
                new Row
                {
                    Name = "prepared, then not needed: Cancel before the address closes its hidden window",
                    Scenario = SlowStart, Options = o => o.Prepare = TimeSpan.FromSeconds(20), Write = "never",
                    OnReady = (checkout, token) => checkout.Cancel("not needed"),
                    Lines = new[] { "READY", "CLOSED" }, Code = 0, Ending = CheckoutEnding.Cancelled,
                    Cancelled = "not needed", Foreground = new string[0][],
                },
                new Row
                {
                    Name = "prepared, the address written after READY and refused: a blocked start, not a failure",
                    Scenario = SlowStart, Options = o => o.Prepare = TimeSpan.FromSeconds(20), Write = "ready",
                    Address = "https://pay.quillmoor.com/c/pay/cs_test_dotnet",
                    Lines = new[] { "READY", "BLOCKED pay.quillmoor.com" }, Code = 11,
                    Ending = CheckoutEnding.BlockedStart,
                },
                new Row
                {
                    Name = "prepared, an older checkout refuses the option: started again the ordinary way, then paid",
                    Scenario = Pays, Older = true, Options = o => o.Prepare = TimeSpan.FromSeconds(20),
                    Write = "ended",
                    Lines = new[] { "READY", "LOADED", "COMPLETED" }, Code = 10, Ending = CheckoutEnding.Completed,
                    Fallback = PreparedFallback.Refused, Processes = 2, Foreground = new[] { none },
                },
                new Row
                {
                    Name = "prepared with the address at once, an older checkout: the address goes to the ordinary start",
                    Scenario = Pays, Older = true, Options = o => o.Prepare = TimeSpan.FromSeconds(20),
                    Lines = new[] { "READY", "LOADED", "COMPLETED" }, Code = 10, Ending = CheckoutEnding.Completed,
                    Fallback = PreparedFallback.Refused, Processes = 2, Foreground = new[] { none, none },
                },
                new Row
                {
                    Name = "prepared, its wait runs out before the address: started again the ordinary way, then paid",
                    Scenario = Pays, Options = o => o.Prepare = TimeSpan.FromSeconds(10), Write = "ended",
                    Lines = new[] { "READY", "LOADED", "COMPLETED" }, Code = 10, Ending = CheckoutEnding.Completed,
                    Fallback = PreparedFallback.Lapsed, Processes = 2, Foreground = new[] { new[] { "READY" } },
                    Events = new[] { "ready", "ready", "loaded" },
                },
                new Row
                {
                    Name = "prepared, its wait runs out, then not needed: the cancel ends it with nothing running",
                    Scenario = Pays, Options = o => o.Prepare = TimeSpan.FromSeconds(10), Write = "never",
                    CancelOnceEnded = true,
                    Lines = new[] { "READY" }, Code = 12, Ending = CheckoutEnding.Cancelled, Cancelled = "not needed",
                    Fallback = PreparedFallback.Lapsed, Foreground = new string[0][],
                },
            };
            return rows.Select(row => new TestCaseData(row).SetName(row.Name));
        }

        [TestCaseSource("Rows")]
        public void TheProgramUnderWine(Row row)
        {
            var title = row.Title ?? ".NET library: " + row.Name;
            var seen = new List<string>();
            Func<string[]> linesSoFar = () =>
            {
                lock (seen)
                    return seen.ToArray();
            };
            var platform = new ProbePlatform(title, row.NotFoundTimes, linesSoFar);
            var options = new CheckoutOptions
            {
                Program = row.Program ?? World.Program,
                Launcher = row.Older ? new[] { "/bin/sh", Path.Combine(World.Env("QUILLMOOR_SOURCE"), "tests", "dotnet",
                                                                      "older_checkout.sh") }
                                     : new[] { World.Env("QUILLMOOR_WINE_RUN") },
                Address = row.Write == "start" ? row.Address : null,
                Title = title,
                Environment = World.EnvironmentWith(World.Scenario(row.Name, row.Scenario)),
                Platform = platform,
            };
            if (row.Options != null)
                row.Options(options);

            var token = new CancellationTokenSource();
            var checkout = new Checkout(options);
            var events = new List<string>();
            checkout.LineReceived += (sender, e) =>
            {
                lock (seen)
                    seen.Add(e.Line);
            };
            checkout.Ready += (sender, e) =>
            {
                lock (events)
                    events.Add("ready");
                if (row.Write == "ready")
                    checkout.WriteAddress(row.Address);
                if (row.OnReady != null)
                    row.OnReady(checkout, token);
            };
            checkout.Loaded += (sender, e) => Record(events, "loaded");
            checkout.CancelHint += (sender, e) => Record(events, "cancelhint");
            checkout.TimedOut += (sender, e) => Record(events, "timeout");
            checkout.Start(token.Token);
            if (row.Write == "later")
                Task.Delay(300).ContinueWith(t => checkout.WriteAddress(row.Address));
            if (row.Write == "ended")
                FirstEnded(platform, checkout).ContinueWith(t => checkout.WriteAddress(row.Address));
            if (row.CancelOnceEnded)
                FirstEnded(platform, checkout).ContinueWith(t => checkout.Cancel("not needed"));

            Assert.IsTrue(checkout.Outcome.Wait(TimeSpan.FromSeconds(90)), "no outcome after 90 s");
            var outcome = checkout.Outcome.Result;
            var said = string.Format("lines [{0}], code {1}, ending {2}, cancelled {3}, timed out {4}, forced {5}, " +
                                     "fallback {6}, input error {7}, every line [{8}]",
                                     string.Join(", ", outcome.Lines), outcome.ExitCode, outcome.Ending,
                                     outcome.Cancelled, outcome.TimedOut, outcome.Forced, outcome.Fallback,
                                     outcome.InputError, string.Join(", ", linesSoFar()));
            CollectionAssert.AreEqual(row.Lines, outcome.Lines, said);
            Assert.AreEqual(row.Ending, outcome.Ending, said);
            Assert.AreEqual(Endings.ActionOf(row.Ending), outcome.Action, said);
            if (row.Code.HasValue)
                Assert.AreEqual(row.Code, outcome.ExitCode, said);
            Assert.AreEqual(row.Cancelled, outcome.Cancelled, said);
            Assert.AreEqual(row.TimedOut, outcome.TimedOut, said);
            Assert.AreEqual(row.Forced, outcome.Forced, said);
            Assert.AreEqual(row.Fallback, outcome.Fallback, said);
            if (row.InputError)
                Assert.IsInstanceOf<IOException>(outcome.InputError, said);
            else
                Assert.IsNull(outcome.InputError, said);
            if (row.Events != null)
                lock (events)
                    CollectionAssert.AreEqual(row.Events, events.Where(row.Events.Contains).ToArray(), said);
            if (row.Attempts > 0)
                Assert.AreEqual(row.Attempts, platform.Attempts, said);
            lock (platform.Kept)
            {
                Assert.AreEqual(row.Processes, platform.Kept.Count, "every process started is tied to ours: " + said);
                foreach (var id in platform.Kept)
                    Assert.IsFalse(Running(id), "process " + id + " still runs: " + said);
            }
            if (row.Foreground != null)
                lock (platform.Foreground)
                    Assert.AreEqual(Text(row.Foreground), Text(platform.Foreground),
                                    "the lines seen at each AllowForeground: " + said);
            Assert.IsNull(checkout.ProcessId, said);
            // Done with: a late cancel or kill does nothing, and throws nothing.
            checkout.Cancel("late");
            checkout.Kill();
            Assert.AreEqual(row.Cancelled, checkout.Outcome.Result.Cancelled);
        }

        // The first process started has ended (an older checkout refusing --prepare-ms, or a prepared one whose
        // wait ran out), and the library has seen it: no checkout runs. An address written in the moment between
        // goes to the ordinary start all the same, after a foreground handed to the process that was ending.
        static Task FirstEnded(ProbePlatform platform, Checkout checkout)
        {
            return Task.Run(async () =>
            {
                for (var waited = Stopwatch.StartNew(); waited.Elapsed < TimeSpan.FromSeconds(60);)
                {
                    lock (platform.Kept)
                        if (platform.Kept.Count > 0 && !Running(platform.Kept[0]) && checkout.ProcessId == null)
                            return;
                    await Task.Delay(100);
                }
            });
        }

        static void Record(List<string> events, string name)
        {
            lock (events)
                events.Add(name);
        }

        static string Text(IEnumerable<string[]> calls)
        {
            return string.Join(" / ", calls.Select(lines => "[" + string.Join(", ", lines) + "]"));
        }

        static bool Running(int id)
        {
            try
            {
                using (var process = Process.GetProcessById(id))
                    return !process.HasExited;
            }
            catch (ArgumentException)
            {
                return false;
            }
            catch (InvalidOperationException)
            {
                return false;
            }
        }

        // A program that cannot be started is an ending, not an exception; cancelling it after is safe.
        [Test]
        public void AProgramThatCannotBeStartedIsAnEnding()
        {
            var platform = new ProbePlatform("never", 0, () => new string[0]);
            var checkout = Checkout.Start(new CheckoutOptions
            {
                Program = Path.Combine(World.Env("QUILLMOOR_WORK"), "missing", "quillmoor-checkout.exe"),
                Platform = platform,
            });
            checkout.Cancel("window closed");
            Assert.IsTrue(checkout.Outcome.Wait(TimeSpan.FromSeconds(10)));
            var outcome = checkout.Outcome.Result;
            Assert.AreEqual(CheckoutEnding.NotStarted, outcome.Ending);
            Assert.AreEqual(CheckoutAction.CheckInstallation, outcome.Action);
            Assert.IsNotNull(outcome.StartError);
            Assert.IsNull(outcome.ExitCode);
            Assert.IsNull(outcome.Cancelled, "nothing was there to cancel");
            Assert.AreEqual(0, platform.Attempts + platform.Kept.Count + platform.Foreground.Count);
            Assert.DoesNotThrow(() => checkout.WriteAddress(World.Start), "an address for nobody is dropped");
            Assert.Throws<InvalidOperationException>(() => checkout.Start(), "a second start");
            Assert.AreEqual(0, platform.Foreground.Count);
        }

        // The tests' probe in the checkout's place prints the environment it was given.
        [Test]
        public void TheCheckoutGetsOurEnvironmentWithoutTheWebView2Variables()
        {
            var env = World.EnvironmentWith(null);
            env["WEBVIEW2_USER_DATA_FOLDER"] = "C:\\elsewhere";
            env["WebView2_Additional_Browser_Arguments"] = "--remote-debugging-port=9222";
            env["QUILLMOOR_DOTNET_MARK"] = "kept";
            var checkout = Checkout.Start(new CheckoutOptions
            {
                Program = World.Env("QUILLMOOR_PROBE"),
                Launcher = new[] { World.Env("QUILLMOOR_WINE_RUN") },
                ExtraArguments = new[] { "environment" },
                Environment = env,
                Platform = new ProbePlatform("none", 0, () => new string[0]),
            });
            Assert.IsTrue(checkout.Outcome.Wait(TimeSpan.FromSeconds(60)));
            // The probe writes through the C runtime's text mode, which ends each line with CR LF.
            var lines = checkout.Outcome.Result.Lines.Select(line => line.TrimEnd('\r')).ToList();
            var said = string.Join(", ", lines);
            Assert.AreEqual(0, checkout.Outcome.Result.ExitCode, said);
            CollectionAssert.Contains(lines, "QUILLMOOR_DOTNET_MARK=kept", said);
            CollectionAssert.IsEmpty(lines.Where(line => line.StartsWith("WEBVIEW2_", StringComparison.OrdinalIgnoreCase)),
                                     said);
        }
    }
}
