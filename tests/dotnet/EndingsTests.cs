// The library's endings against the checkout's own table of endings (state/endings.json) and the parent's guide's
// table of what the store does (docs/parent-guide.md, "How a run ends").

using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Json;
using System.Text;
using System.Text.RegularExpressions;
using NUnit.Framework;
using Quillmoor.Checkout;

namespace Quillmoor.Checkout.Tests
{
    [DataContract]
    public sealed class EndingTable
    {
        [DataMember(Name = "endings")] public List<EndingRow> Endings;
    }

    [DataContract]
    public sealed class EndingRow
    {
        [DataMember(Name = "name")] public string Name;
        [DataMember(Name = "lines")] public List<string> Lines;
        [DataMember(Name = "code")] public int Code;
        [DataMember(Name = "parent")] public string Parent;
        [DataMember(Name = "parentCancelled")] public string ParentCancelled;
    }

    // A row of the guide's table: its exit code (null: "any other, or none"), the status words its "Lines seen"
    // names, whether it says "none", which cancels it admits, and what the store does.
    public sealed class GuideRow
    {
        public string Text;
        public int? Code;
        public HashSet<string> Named;
        public bool None;
        public bool[] Cancels;
        public string Action;
    }

    public static class Sources
    {
        public static string Root
        {
            get
            {
                var root = Environment.GetEnvironmentVariable("QUILLMOOR_SOURCE");
                Assert.IsNotNull(root, "QUILLMOOR_SOURCE: the source tree (set by CTest)");
                return root;
            }
        }

        // Where the endings come from: the checkout's own table, which the program is built from.
        public static EndingTable Endings()
        {
            var path = Path.Combine(Root, "state", "endings.json");
            using (var file = File.OpenRead(path))
                return (EndingTable)new DataContractJsonSerializer(typeof(EndingTable)).ReadObject(file);
        }

        const string Header = "| Exit code | Lines seen | You cancelled? |";
        static readonly Regex named = new Regex(@"(\bno\s+)?`([^`]+)`");

        public static List<GuideRow> Guide()
        {
            var lines = File.ReadAllLines(Path.Combine(Root, "docs", "parent-guide.md"), Encoding.UTF8);
            int start = Array.FindIndex(lines, line => line.StartsWith(Header, StringComparison.Ordinal));
            Assert.That(start, Is.GreaterThanOrEqualTo(0), "the guide has no endings table starting " + Header);
            var header = Cells(lines[start]);
            var rows = new List<GuideRow>();
            for (int i = start + 2; i < lines.Length && lines[i].StartsWith("|", StringComparison.Ordinal); i++)
            {
                var cells = Cells(lines[i]);
                Func<string, string> cell = column => cells[Array.IndexOf(header, column)];
                var code = cell("Exit code");
                var seen = cell("Lines seen");
                var cancel = cell("You cancelled?");
                int number;
                rows.Add(new GuideRow
                {
                    Text = lines[i],
                    Code = int.TryParse(code, out number) ? number : (int?)null,
                    Named = new HashSet<string>(named.Matches(seen).Cast<Match>()
                                                    .Where(m => !m.Groups[1].Success)
                                                    .Select(m => m.Groups[2].Value.Split(' ')[0])),
                    None = Regex.IsMatch(seen, @"\bnone\b"),
                    Cancels = cancel.StartsWith("no") ? new[] { false }
                              : cancel.StartsWith("yes") ? new[] { true } : new[] { false, true },
                    Action = cells[cells.Length - 1],
                });
            }
            return rows;
        }

        static string[] Cells(string line)
        {
            return line.Trim().Trim('|').Split('|').Select(cell => cell.Trim()).ToArray();
        }

        // A row's lines with its fields filled in: a failed page's class and status, a refused host.
        public static List<string> Filled(IEnumerable<string> lines)
        {
            return lines.Select(line => line.Replace("{class}", "dns").Replace("{status}", "13")
                                            .Replace("{host}", "evil.example")).ToList();
        }

        // "blocked-start", as the table names a parent's ending, is CheckoutEnding.BlockedStart.
        public static CheckoutEnding EndingNamed(string name)
        {
            var pascal = string.Concat(name.Split('-').Select(part => char.ToUpperInvariant(part[0]) + part.Substring(1)));
            CheckoutEnding ending;
            Assert.IsTrue(Enum.TryParse(pascal, out ending), "the library has no ending '" + name + "'");
            return ending;
        }
    }

    [TestFixture]
    public class EndingsTests
    {
        // Each ending of the checkout's table, in an ordinary and a prepared start, cancelled or not.
        public static IEnumerable<TestCaseData> TableRows()
        {
            foreach (var row in Sources.Endings().Endings)
                foreach (var prepared in new[] { false, true })
                    foreach (var cancelled in new[] { false, true })
                    {
                        var lines = Sources.Filled(row.Lines);
                        var expected = cancelled && row.ParentCancelled != null ? row.ParentCancelled : row.Parent;
                        yield return new TestCaseData(row.Code, lines, cancelled, prepared, expected)
                            .SetName(string.Format("table: {0} ({1}; {2}), {3} start, {4}cancelled", row.Name,
                                                   lines.Count == 0 ? "no line" : string.Join(", ", lines), row.Code,
                                                   prepared ? "prepared" : "ordinary", cancelled ? "" : "not "));
                    }
        }

        [TestCaseSource("TableRows")]
        public void EveryEndingOfTheCheckoutsTable(int code, List<string> lines, bool cancelled, bool prepared,
                                                    string expected)
        {
            Assert.AreEqual(Sources.EndingNamed(expected), Endings.Of(code, lines, cancelled, prepared));
        }

        // What the library tells the store to do, as the words of the guide's row for that ending.
        static readonly Dictionary<CheckoutAction, string> guideWords = new Dictionary<CheckoutAction, string>
        {
            { CheckoutAction.MarkPaidOnceConfirmed, "mark the order paid once the provider confirms" },
            { CheckoutAction.KeepOrderOpen, "keep the order open" },
            { CheckoutAction.AsYourCancelDecides, "what you cancelled for decides" },
            { CheckoutAction.OfferRetry, "offer a retry" },
            { CheckoutAction.FixStartAddress, "fix the address" },
            { CheckoutAction.InstallRuntimeOrRetry, "offer to install the runtime" },
            { CheckoutAction.RetryLater, "a retry may work" },
            { CheckoutAction.FixParent, "a bug in the parent" },
        };

        public static IEnumerable<TestCaseData> ActionRows()
        {
            foreach (var row in Sources.Endings().Endings)
                foreach (var cancelled in new[] { false, true })
                    yield return new TestCaseData((int?)row.Code, Sources.Filled(row.Lines), cancelled)
                        .SetName(string.Format("guide's action: {0}, {1}cancelled", row.Name, cancelled ? "" : "not "));
            // The guide's last row: any other code, or none.
            foreach (var code in new int?[] { 3, -1, null })
                yield return new TestCaseData(code, new List<string> { "READY" }, false)
                    .SetName("guide's action: exit code " + (code == null ? "none" : code.ToString()));
        }

        [TestCaseSource("ActionRows")]
        public void WhatTheStoreDoesIsTheGuidesRow(int? code, List<string> lines, bool cancelled)
        {
            var action = Endings.ActionOf(Endings.Of(code, lines, cancelled, false));
            var guide = Sources.Guide();
            var words = new HashSet<string>(lines.Select(Endings.WordOf).Where(w => w != "READY"));
            // A code of no row is the last row's, "any other, or none", whatever came.
            bool known = code != null && guide.Any(row => row.Code == code);
            var fitting = guide.Where(row => known ? row.Code == code && row.Cancels.Contains(cancelled) &&
                                                         (words.Count > 0 ? words.IsSubsetOf(row.Named) : row.None)
                                                   : row.Code == null).ToList();
            Assert.IsNotEmpty(fitting, "no row of the guide's table for this ending");
            var said = string.Join(" / ", fitting.Select(row => Resolved(guide, row, cancelled)));
            StringAssert.Contains(guideWords[action], said, "the library says " + action);
        }

        // "as for `CLOSED` and 0" is the action of the rows of that exit code naming that line.
        static string Resolved(List<GuideRow> guide, GuideRow row, bool cancelled)
        {
            var reference = Regex.Match(row.Action, @"^as for `(\w+)` and (\d+)");
            if (!reference.Success)
                return row.Action;
            int code = int.Parse(reference.Groups[2].Value);
            return string.Join(" / ", guide.Where(other => other != row && other.Code == code &&
                                                           other.Named.Contains(reference.Groups[1].Value) &&
                                                           other.Cancels.Contains(cancelled))
                                           .Select(other => other.Action));
        }

        // The lines decide 11, and only a refused start is told from a failure.
        [TestCase(11, new[] { "READY", "LOADED", "BLOCKED evil.test", "FAILCODE unknown", "LOADFAIL web error 0", "CLOSED" },
                  false, CheckoutEnding.Failed, TestName = "a refused click, then the page failed, 11")]
        [TestCase(11, new[] { "BLOCKED " }, false, CheckoutEnding.BlockedStart,
                  TestName = "the start address refused, with no host, 11")]
        [TestCase(11, new[] { "READY", "BLOCKED evil.test" }, true, CheckoutEnding.BlockedStart,
                  TestName = "a prepared start refused after READY, 11")]
        [TestCase(11, new[] { "BLOCKED evil.test" }, true, CheckoutEnding.BlockedStart,
                  TestName = "a prepared start refused before READY, 11")]
        [TestCase(11, new[] { "READY", "LOADED", "BLOCKED evil.test" }, false, CheckoutEnding.Failed,
                  TestName = "a refused click after LOADED, then 11 with no FAILCODE")]
        [TestCase(11, new[] { "READY", "LOADED", "BLOCKED evil.test" }, true, CheckoutEnding.Failed,
                  TestName = "a prepared start: a refused click after LOADED, then 11 with no FAILCODE")]
        [TestCase(11, new[] { "READY", "BLOCKED scheme" }, false, CheckoutEnding.Failed,
                  TestName = "an ordinary start: READY then BLOCKED (refused on the loading page), 11")]
        [TestCase(11, new[] { "VERSION 2.0.0", "BLOCKED evil.test" }, false, CheckoutEnding.BlockedStart,
                  TestName = "a line of a later checkout before the refused start address, 11")]
        [TestCase(11, new string[0], false, CheckoutEnding.Failed, TestName = "11 with no line")]
        [TestCase(3, new[] { "READY" }, false, CheckoutEnding.Unknown, TestName = "a code of no row")]
        [TestCase(-1, new[] { "READY" }, false, CheckoutEnding.Unknown,
                  TestName = "TerminateProcess's code, a forced end")]
        [TestCase(137, new string[0], false, CheckoutEnding.Unknown,
                  TestName = "a forced end as a Linux parent sees it (SIGKILL)")]
        public void EndingFromTheCodeAndTheLines(int code, string[] lines, bool prepared, CheckoutEnding expected)
        {
            Assert.AreEqual(expected, Endings.Of(code, lines, false, prepared));
        }

        [Test]
        public void NoExitCodeAtAllIsUnknownEvenAfterACancel()
        {
            Assert.AreEqual(CheckoutEnding.Unknown, Endings.Of(null, new[] { "READY" }, true, false));
        }

        [Test]
        public void EveryEndingHasAnAction()
        {
            foreach (CheckoutEnding ending in Enum.GetValues(typeof(CheckoutEnding)))
                Assert.DoesNotThrow(() => Endings.ActionOf(ending), ending.ToString());
        }
    }
}
