// The checkout's command line and environment as the library makes them.

using System;
using System.Collections.Generic;
using System.Globalization;
using System.Linq;
using System.Text;
using System.Threading;
using NUnit.Framework;
using Quillmoor.Checkout;

namespace Quillmoor.Checkout.Tests
{
    [TestFixture]
    public class ArgumentsTests
    {
        public static IEnumerable<TestCaseData> OptionRows()
        {
            yield return new TestCaseData(new CheckoutOptions(), new string[0]).SetName("nothing given, no argument");
            yield return new TestCaseData(new CheckoutOptions { Title = "Pay \"now\" C:\\x\\" },
                                          new[] { "--title", "Pay \"now\" C:\\x\\" })
                .SetName("a title with quotes and backslashes is one entry, as it is");
            yield return new TestCaseData(
                new CheckoutOptions
                {
                    Title = "Pay",
                    ParentWindow = new IntPtr(657534),
                    Parent = new ParentRectangle(-1920, -8, 1280, 1000),
                    AutoClose = TimeSpan.FromMilliseconds(1500),
                    Prepare = TimeSpan.FromSeconds(60),
                    Language = "pt-BR",
                    ExtraArguments = new[] { "--later", "7" },
                },
                new[] { "--title", "Pay", "--parent-window", "657534", "--parent", "-1920,-8,1280,1000",
                        "--auto-close-ms", "1500", "--prepare-ms", "60000", "--language", "pt-BR", "--later", "7" })
                .SetName("every option, in order, newer ones last");
            yield return new TestCaseData(new CheckoutOptions { Prepare = TimeSpan.FromTicks(9999) }, new string[0])
                .SetName("a prepared wait under a millisecond is the ordinary start, without --prepare-ms");
            yield return new TestCaseData(new CheckoutOptions { Prepare = TimeSpan.FromSeconds(-1) }, new string[0])
                .SetName("a negative prepared wait is the ordinary start, without --prepare-ms");
            yield return new TestCaseData(new CheckoutOptions { ParentWindow = new IntPtr(0x100000010L) },
                                          new[] { "--parent-window", "4294967312" })
                .SetName("a window handle above 32 bits is written whole");
            yield return new TestCaseData(new CheckoutOptions { AutoClose = TimeSpan.FromTicks(19999) },
                                          new[] { "--auto-close-ms", "1" })
                .SetName("auto-close in whole milliseconds");
        }

        [TestCaseSource("OptionRows")]
        public void TheCheckoutsArguments(CheckoutOptions options, string[] expected)
        {
            CollectionAssert.AreEqual(expected, CheckoutArguments.For(options, CheckoutArguments.Prepared(options)));
        }

        // .NET 5 and later write a negative number in Swedish with U+2212, and many cultures use a decimal comma
        // and group separators; the checkout reads none of them.
        [Test]
        public void NumbersAreTheSameInEveryCulture()
        {
            var culture = (CultureInfo)CultureInfo.GetCultureInfo("sv-SE").Clone();
            culture.NumberFormat.NegativeSign = "\u2212";
            culture.NumberFormat.NumberDecimalSeparator = ",";
            culture.NumberFormat.NumberGroupSeparator = "\u00a0";
            var options = new CheckoutOptions
            {
                ParentWindow = new IntPtr(-42),
                Parent = new ParentRectangle(-2560, -1440, 2560, 1440),
                AutoClose = TimeSpan.FromMilliseconds(1234567),
                Prepare = TimeSpan.FromMilliseconds(60000),
            };
            var saved = Thread.CurrentThread.CurrentCulture;
            Thread.CurrentThread.CurrentCulture = culture;
            try
            {
                Assert.AreEqual((-5).ToString(), "\u22125", "the culture is not in force: the test proves nothing");
                CollectionAssert.AreEqual(
                    new[] { "--parent-window", "-42", "--parent", "-2560,-1440,2560,1440", "--auto-close-ms",
                            "1234567", "--prepare-ms", "60000" },
                    CheckoutArguments.For(options, true));
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = saved;
            }
        }

        // Arguments Windows' C runtime must split back exactly as they were.
        public static IEnumerable<TestCaseData> HostileArguments()
        {
            var rows = new Dictionary<string, string[]>
            {
                { "an empty argument", new[] { "" } },
                { "spaces and tabs", new[] { "Pay Quillmoor", "a\tb", " lead", "trail " } },
                { "quotes", new[] { "Pay \"now\"", "\"", "\"\"", "a\"b\"c" } },
                { "a trailing backslash, as a folder", new[] { "C:\\Program Files\\Quillmoor\\" } },
                { "backslashes before a quote", new[] { "a\\\"b", "a\\\\\"b", "\\\"" } },
                { "runs of backslashes inside", new[] { "\\\\server\\share", "a\\\\\\b" } },
                { "backslashes only", new[] { "\\", "\\\\", "\\\\\\" } },
                { "a shell's characters, which Windows does not treat", new[] { "it's", "$HOME", "`x`", "a;b&c|d" } },
                { "text not ASCII", new[] { "Betala nu – 5\u00a0kr", "支付", "\u05e9\u05dc\u05dd" } },
                { "a newline inside", new[] { "two\nlines" } },
                { "plain words stay as they are", new[] { "--title", "checkout.stripe.com", "-1920,-8,1280,1000" } },
            };
            return rows.Select(row => new TestCaseData(new object[] { row.Value }).SetName("command line: " + row.Key));
        }

        [TestCaseSource("HostileArguments")]
        public void TheCommandLineSplitsBackIntoTheSameArguments(string[] args)
        {
            var line = CheckoutArguments.CommandLine(args);
            CollectionAssert.AreEqual(args, WindowsSplit(line), "the command line: " + line);
        }

        [Test]
        public void PlainWordsAreNotQuoted()
        {
            Assert.AreEqual("--title Pay --parent -1920,-8,1280,1000",
                            CheckoutArguments.CommandLine(new[] { "--title", "Pay", "--parent", "-1920,-8,1280,1000" }));
        }

        // How the C runtime splits the arguments after the program's name ("Parsing C++ command-line arguments"):
        // whitespace separates outside quotes; backslashes are literal unless they come before a quote, where each
        // pair gives one and an odd one escapes the quote; "" inside quotes is a quote.
        static List<string> WindowsSplit(string line)
        {
            var args = new List<string>();
            var arg = new StringBuilder();
            bool quoted = false;
            bool any = false;
            for (int i = 0; i < line.Length;)
            {
                char c = line[i];
                if (c == '\\')
                {
                    int run = 0;
                    while (i < line.Length && line[i] == '\\')
                    {
                        run++;
                        i++;
                    }
                    if (i < line.Length && line[i] == '"')
                    {
                        arg.Append('\\', run / 2);
                        if (run % 2 == 1)
                        {
                            arg.Append('"');
                            i++;
                        }
                    }
                    else
                    {
                        arg.Append('\\', run);
                    }
                    any = true;
                }
                else if (c == '"')
                {
                    if (quoted && i + 1 < line.Length && line[i + 1] == '"')
                    {
                        arg.Append('"');
                        i += 2;
                    }
                    else
                    {
                        quoted = !quoted;
                        i++;
                    }
                    any = true;
                }
                else if ((c == ' ' || c == '\t') && !quoted)
                {
                    if (any)
                        args.Add(arg.ToString());
                    arg.Length = 0;
                    any = false;
                    i++;
                }
                else
                {
                    arg.Append(c);
                    any = true;
                    i++;
                }
            }
            if (any)
                args.Add(arg.ToString());
            return args;
        }

        [Test]
        public void TheWebView2VariablesAreLeftOutWhateverTheirCase()
        {
            var source = new Dictionary<string, string>
            {
                { "PATH", "p" },
                { "WEBVIEW2_USER_DATA_FOLDER", "u" },
                { "WebView2_Release_Channel_Preference", "1" },
                { "webview2_additional_browser_arguments", "--remote-debugging-port=9222" },
                { "NOT_WEBVIEW2_X", "k" },
            };
            // What ProcessStartInfo.Environment holds before: this process's own.
            var target = new Dictionary<string, string>
            {
                { "PATH", "old" },
                { "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "b" },
                { "ONLY_OURS", "o" },
            };
            CheckoutArguments.CopyEnvironment(source, target);
            CollectionAssert.AreEquivalent(new Dictionary<string, string> { { "PATH", "p" }, { "NOT_WEBVIEW2_X", "k" } },
                                           target);
        }
    }
}
