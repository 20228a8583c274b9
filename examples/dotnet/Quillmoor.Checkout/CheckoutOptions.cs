using System;
using System.Collections.Generic;

namespace Quillmoor.Checkout
{
    /// <summary>Your window's rectangle in physical screen pixels, for <c>--parent</c> (the guide, section 9).</summary>
    public struct ParentRectangle
    {
        public int Left;
        public int Top;
        public int Width;
        public int Height;

        public ParentRectangle(int left, int top, int width, int height)
        {
            Left = left;
            Top = top;
            Width = width;
            Height = height;
        }
    }

    /// <summary>How to start a checkout. Only <see cref="Program"/> is required.</summary>
    public sealed class CheckoutOptions
    {
        /// <summary>The path of quillmoor-checkout.exe.</summary>
        public string Program { get; set; }

        /// <summary>The start address, written at once; null to write it later with
        /// <see cref="Checkout.WriteAddress"/> (a prepared start, or a start before your server answered).</summary>
        public string Address { get; set; }

        /// <summary><c>--title</c>: the window's title.</summary>
        public string Title { get; set; }

        /// <summary><c>--parent-window</c>: your window's handle (WPF: <c>new WindowInteropHelper(window).Handle</c>,
        /// WinForms: <c>form.Handle</c>), written as a decimal number.</summary>
        public IntPtr? ParentWindow { get; set; }

        /// <summary><c>--parent</c>: your window's rectangle in physical pixels.</summary>
        public ParentRectangle? Parent { get; set; }

        /// <summary><c>--auto-close-ms</c>: close with <c>CLOSED</c> this long after the window shows.</summary>
        public TimeSpan? AutoClose { get; set; }

        /// <summary><c>--prepare-ms</c>: the prepared start, which makes the browser view before the address is
        /// written and waits this long for it. A checkout that refuses the option (an older one), or whose wait
        /// ran out before the address came, is started again the ordinary way, by itself.</summary>
        public TimeSpan? Prepare { get; set; }

        /// <summary><c>--language</c>: the store's language as a BCP 47 tag, passed as it is.</summary>
        public string Language { get; set; }

        /// <summary>Options of a checkout newer than this library, passed as they are, after the others.</summary>
        public IList<string> ExtraArguments { get; set; }

        /// <summary>Time limit on <c>READY</c>, from each start; <see cref="TimeSpan.Zero"/>: none.</summary>
        public TimeSpan ReadyTimeout { get; set; } = TimeSpan.FromSeconds(30);

        /// <summary>Time limit on <c>LOADED</c>, from the moment <c>READY</c> has come and the address is written;
        /// <see cref="TimeSpan.Zero"/>: none.</summary>
        public TimeSpan LoadedTimeout { get; set; } = TimeSpan.FromSeconds(60);

        /// <summary>After a cancel, how long the checkout may take to close before it is ended by force.</summary>
        public TimeSpan CloseGrace { get; set; } = TimeSpan.FromSeconds(5);

        /// <summary>How often the close message is tried again while the checkout has no window yet.</summary>
        public TimeSpan CloseRetry { get; set; } = TimeSpan.FromMilliseconds(250);

        /// <summary>After the process has ended, how long its last lines may take to arrive.</summary>
        public TimeSpan Drain { get; set; } = TimeSpan.FromSeconds(2);

        /// <summary>The checkout's environment; null: this process's. Its <c>WEBVIEW2_</c> variables are always
        /// left out.</summary>
        public IDictionary<string, string> Environment { get; set; }

        /// <summary>The checkout's working directory; null: this process's.</summary>
        public string WorkingDirectory { get; set; }

        /// <summary>The job, the foreground and the close message; null: Windows' own
        /// (<see cref="WindowsPlatform"/>).</summary>
        public ICheckoutPlatform Platform { get; set; }

        /// <summary>A command to start the program through, its arguments before the program's path (Wine, in this
        /// library's tests); null: the program itself.</summary>
        public IList<string> Launcher { get; set; }

        internal CheckoutOptions Copy()
        {
            var copy = (CheckoutOptions)MemberwiseClone();
            copy.ExtraArguments = ExtraArguments == null ? null : new List<string>(ExtraArguments);
            copy.Launcher = Launcher == null ? null : new List<string>(Launcher);
            copy.Environment = Environment == null ? null : new Dictionary<string, string>(Environment);
            return copy;
        }
    }
}
