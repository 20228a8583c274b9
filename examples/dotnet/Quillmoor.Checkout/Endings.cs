using System.Collections.Generic;

namespace Quillmoor.Checkout
{
    /// <summary>How a checkout ended: one for each row of the parent's guide's table (docs/parent-guide.md).</summary>
    public enum CheckoutEnding
    {
        /// <summary>10, <c>COMPLETED</c>: the store's success page was reached.</summary>
        Completed,
        /// <summary>0, not cancelled by you: the customer closed the window, the auto-close time, the session's end.</summary>
        Closed,
        /// <summary>0 after <see cref="Checkout.Cancel"/>, the token or a time limit.</summary>
        Cancelled,
        /// <summary>Any other 11: a page or the browser failed.</summary>
        Failed,
        /// <summary>11 with <c>BLOCKED</c> alone (prepared: <c>READY</c> then <c>BLOCKED</c>): the start address was refused.</summary>
        BlockedStart,
        /// <summary>14, <c>NORUNTIME</c>: no usable WebView2 runtime.</summary>
        NoRuntime,
        /// <summary>15: the desktop gave the checkout no window.</summary>
        NoWindow,
        /// <summary>12: a bad command line, or no start address.</summary>
        BadLaunch,
        /// <summary>No process at all: the program is missing, not executable or blocked.</summary>
        NotStarted,
        /// <summary>Any other exit code: a crash or a forced end.</summary>
        Unknown,
    }

    /// <summary>What the store does after an ending, after asking its server what the provider says of the payment.</summary>
    public enum CheckoutAction
    {
        /// <summary>Paid: mark the order paid once the provider confirms.</summary>
        MarkPaidOnceConfirmed,
        /// <summary>Paid: as above. Not paid: the customer left; keep the order open, offer to go back.</summary>
        KeepOrderOpen,
        /// <summary>Paid: as above. Not paid: what you cancelled for decides (after a time limit, a retry).</summary>
        AsYourCancelDecides,
        /// <summary>Not paid: offer a retry (start the checkout again with the same address).</summary>
        OfferRetry,
        /// <summary>A configuration error, not a retry: fix the address or the checkout's hosts.</summary>
        FixStartAddress,
        /// <summary>Offer to install the WebView2 runtime if your check finds none, else a retry.</summary>
        InstallRuntimeOrRetry,
        /// <summary>A retry may work once the desktop has room again.</summary>
        RetryLater,
        /// <summary>A bug in the parent (its command line, or no address written): report it.</summary>
        FixParent,
        /// <summary>Nothing was started, so nothing was paid: the checkout is missing or blocked.</summary>
        CheckInstallation,
    }

    /// <summary>The guide's endings table as this library reads it: exit code and lines to an ending, an ending to
    /// what the store does.</summary>
    public static class Endings
    {
        struct ByCode
        {
            public readonly CheckoutEnding Ending;
            public readonly CheckoutEnding WhenCancelled;

            public ByCode(CheckoutEnding ending, CheckoutEnding whenCancelled)
            {
                Ending = ending;
                WhenCancelled = whenCancelled;
            }
        }

        // Exit code to ending; 11 is a refused start only for the lines RefusedStart names. Any other code is Unknown.
        static readonly Dictionary<int, ByCode> byCode = new Dictionary<int, ByCode>
        {
            { 10, new ByCode(CheckoutEnding.Completed, CheckoutEnding.Completed) },
            { 0, new ByCode(CheckoutEnding.Closed, CheckoutEnding.Cancelled) },
            { 11, new ByCode(CheckoutEnding.Failed, CheckoutEnding.Failed) },
            { 12, new ByCode(CheckoutEnding.BadLaunch, CheckoutEnding.BadLaunch) },
            { 14, new ByCode(CheckoutEnding.NoRuntime, CheckoutEnding.NoRuntime) },
            { 15, new ByCode(CheckoutEnding.NoWindow, CheckoutEnding.NoWindow) },
        };

        static readonly Dictionary<CheckoutEnding, CheckoutAction> actions = new Dictionary<CheckoutEnding, CheckoutAction>
        {
            { CheckoutEnding.Completed, CheckoutAction.MarkPaidOnceConfirmed },
            { CheckoutEnding.Closed, CheckoutAction.KeepOrderOpen },
            { CheckoutEnding.Cancelled, CheckoutAction.AsYourCancelDecides },
            { CheckoutEnding.Failed, CheckoutAction.OfferRetry },
            { CheckoutEnding.BlockedStart, CheckoutAction.FixStartAddress },
            { CheckoutEnding.NoRuntime, CheckoutAction.InstallRuntimeOrRetry },
            { CheckoutEnding.NoWindow, CheckoutAction.RetryLater },
            { CheckoutEnding.BadLaunch, CheckoutAction.FixParent },
            { CheckoutEnding.NotStarted, CheckoutAction.CheckInstallation },
            { CheckoutEnding.Unknown, CheckoutAction.OfferRetry },
        };

        // The status lines a parent acts on; a later checkout may add others, which never decide an ending.
        static readonly HashSet<string> statusWords = new HashSet<string>
        {
            "READY", "LOADED", "POPUP", "BLOCKED", "CANCELHINT", "COMPLETED", "FAILCODE", "LOADFAIL", "NORUNTIME",
            "CLOSED",
        };

        /// <summary>The ending of a process that ended with <paramref name="exitCode"/> (null: no code, a forced end
        /// that left none) after writing <paramref name="lines"/>.</summary>
        public static CheckoutEnding Of(int? exitCode, IList<string> lines, bool cancelled, bool prepared)
        {
            ByCode row;
            if (exitCode == null || !byCode.TryGetValue(exitCode.Value, out row))
                return CheckoutEnding.Unknown;
            if (exitCode.Value == 11 && RefusedStart(lines, prepared))
                return CheckoutEnding.BlockedStart;
            return cancelled ? row.WhenCancelled : row.Ending;
        }

        /// <summary>What the store does after <paramref name="ending"/>.</summary>
        public static CheckoutAction ActionOf(CheckoutEnding ending)
        {
            return actions[ending];
        }

        /// <summary>The first word of a status line: <c>BLOCKED</c> of <c>BLOCKED evil.example</c>.</summary>
        public static string WordOf(string line)
        {
            int space = line.IndexOf(' ');
            return space < 0 ? line : line.Substring(0, space);
        }

        /// <summary>Whether <paramref name="word"/> is one of the status words this library knows.</summary>
        public static bool IsStatusWord(string word)
        {
            return statusWords.Contains(word);
        }

        // BLOCKED after nothing else (or, prepared, after READY alone) is the start address refused. A BLOCKED
        // after more was a navigation refused during the checkout, which went on: its 11 is a failure.
        static bool RefusedStart(IList<string> lines, bool prepared)
        {
            var seen = new List<string>();
            foreach (var line in lines)
            {
                var word = WordOf(line);
                if (statusWords.Contains(word))
                    seen.Add(word);
            }
            if (seen.Count == 1)
                return seen[0] == "BLOCKED";
            return prepared && seen.Count == 2 && seen[0] == "READY" && seen[1] == "BLOCKED";
        }
    }
}
