using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;

namespace Quillmoor.Checkout
{
    /// <summary>The checkout's command line and environment.</summary>
    public static class CheckoutArguments
    {
        /// <summary>The checkout's arguments, one entry each. Numbers are written with the invariant culture: a
        /// culture's minus sign (U+2212 in Swedish on .NET 5 and later) or decimal comma would be misread.</summary>
        public static IList<string> For(CheckoutOptions options, bool prepared)
        {
            var args = new List<string>();
            if (options.Title != null)
                args.AddRange(new[] { "--title", options.Title });
            if (options.ParentWindow.HasValue)
                args.AddRange(new[] { "--parent-window", Number(options.ParentWindow.Value.ToInt64()) });
            if (options.Parent.HasValue)
                args.AddRange(new[] { "--parent", ParentArgument(options.Parent.Value) });
            if (options.AutoClose.HasValue)
                args.AddRange(new[] { "--auto-close-ms", Number(Milliseconds(options.AutoClose.Value)) });
            if (prepared)
                args.AddRange(new[] { "--prepare-ms", Number(Milliseconds(options.Prepare.Value)) });
            if (options.Language != null)
                args.AddRange(new[] { "--language", options.Language });
            if (options.ExtraArguments != null)
                args.AddRange(options.ExtraArguments);
            return args;
        }

        /// <summary>Whether these options ask for the prepared start: a wait of a millisecond or more.</summary>
        public static bool Prepared(CheckoutOptions options)
        {
            return options.Prepare.HasValue && Milliseconds(options.Prepare.Value) > 0;
        }

        /// <summary><c>--parent</c>'s value: <c>left,top,width,height</c>.</summary>
        public static string ParentArgument(ParentRectangle rect)
        {
            return Number(rect.Left) + "," + Number(rect.Top) + "," + Number(rect.Width) + "," + Number(rect.Height);
        }

        /// <summary>One command line of <paramref name="args"/>, as Windows' C runtime and
        /// <c>CommandLineToArgvW</c> split it back into the same arguments (for
        /// <see cref="System.Diagnostics.ProcessStartInfo.Arguments"/>, which netstandard2.0 has in place of
        /// ArgumentList).</summary>
        public static string CommandLine(IEnumerable<string> args)
        {
            var line = new StringBuilder();
            foreach (var arg in args)
            {
                if (line.Length > 0)
                    line.Append(' ');
                AppendQuoted(line, arg);
            }
            return line.ToString();
        }

        /// <summary>The checkout's environment: <paramref name="source"/> without the variables whose names begin
        /// with <c>WEBVIEW2_</c>, in any case, which would reach its WebView2 runtime and change it.</summary>
        public static void CopyEnvironment(IDictionary<string, string> source, IDictionary<string, string> target)
        {
            var names = new List<string>(target.Keys);
            foreach (var name in names)
                if (!source.ContainsKey(name) || IsWebView2(name))
                    target.Remove(name);
            foreach (var variable in source)
                if (!IsWebView2(variable.Key))
                    target[variable.Key] = variable.Value;
        }

        static bool IsWebView2(string name)
        {
            return name.StartsWith("WEBVIEW2_", StringComparison.OrdinalIgnoreCase);
        }

        static long Milliseconds(TimeSpan span)
        {
            return span.Ticks / TimeSpan.TicksPerMillisecond;
        }

        static string Number(long value)
        {
            return value.ToString(CultureInfo.InvariantCulture);
        }

        // Backslashes count only before a quote: there they are doubled, and the quote escaped. Anything but a
        // plain word is quoted, which Windows reads the same; it also keeps the line one that a POSIX-style split
        // (Mono's on Linux) reads alike, but for runs of backslashes inside an argument.
        static void AppendQuoted(StringBuilder line, string arg)
        {
            if (arg.Length > 0 && IsPlain(arg))
            {
                line.Append(arg);
                return;
            }
            line.Append('"');
            int backslashes = 0;
            foreach (char c in arg)
            {
                if (c == '\\')
                {
                    backslashes++;
                    continue;
                }
                line.Append('\\', c == '"' ? backslashes * 2 + 1 : backslashes);
                line.Append(c);
                backslashes = 0;
            }
            line.Append('\\', backslashes * 2);
            line.Append('"');
        }

        static bool IsPlain(string arg)
        {
            foreach (char c in arg)
            {
                bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             "-_.,:/=+@%".IndexOf(c) >= 0;
                if (!plain)
                    return false;
            }
            return true;
        }
    }
}
