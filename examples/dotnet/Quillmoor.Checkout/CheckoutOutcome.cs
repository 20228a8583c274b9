using System;
using System.Collections.Generic;

namespace Quillmoor.Checkout
{
    /// <summary>Why a prepared start was replaced by an ordinary one.</summary>
    public enum PreparedFallback
    {
        /// <summary>Not replaced.</summary>
        None,
        /// <summary>The checkout refused <c>--prepare-ms</c> (an older one): 12 at once, no <c>READY</c>.</summary>
        Refused,
        /// <summary>The prepared checkout's wait for the address ran out (12 after <c>READY</c>).</summary>
        Lapsed,
    }

    /// <summary>How a checkout ended, and what the store does about it.</summary>
    public sealed class CheckoutOutcome
    {
        internal CheckoutOutcome()
        {
        }

        /// <summary>The row of the guide's endings table.</summary>
        public CheckoutEnding Ending { get; internal set; }

        /// <summary>What the store does, after asking its server what the provider says of the payment.</summary>
        public CheckoutAction Action { get; internal set; }

        /// <summary>The checkout's exit code; null when no process was started or none ended.</summary>
        public int? ExitCode { get; internal set; }

        /// <summary>Every line the checkout that ended wrote, later versions' too.</summary>
        public IReadOnlyList<string> Lines { get; internal set; }

        /// <summary>The reason given to <see cref="Checkout.Cancel"/>, "READY" or "LOADED" for a time limit; null
        /// when you did not cancel.</summary>
        public string Cancelled { get; internal set; }

        /// <summary>"READY" or "LOADED" when that time limit ran out; null otherwise.</summary>
        public string TimedOut { get; internal set; }

        /// <summary>Whether the library ended the checkout by force (<see cref="Checkout.Kill"/>, or a cancel's
        /// grace running out).</summary>
        public bool Forced { get; internal set; }

        /// <summary>Whether a prepared start was replaced by an ordinary one, and why.</summary>
        public PreparedFallback Fallback { get; internal set; }

        /// <summary>Writing the address failed (the checkout had ended already: a bad command line).</summary>
        public Exception InputError { get; internal set; }

        /// <summary>Why the program could not be started (<see cref="CheckoutEnding.NotStarted"/>).</summary>
        public Exception StartError { get; internal set; }
    }

    /// <summary>A line the checkout wrote.</summary>
    public sealed class CheckoutLineEventArgs : EventArgs
    {
        public CheckoutLineEventArgs(string line)
        {
            Line = line;
            Word = Endings.WordOf(line);
            Rest = line.Length > Word.Length ? line.Substring(Word.Length + 1) : "";
        }

        /// <summary>The whole line: <c>BLOCKED evil.example</c>.</summary>
        public string Line { get; private set; }

        /// <summary>Its first word: <c>BLOCKED</c>.</summary>
        public string Word { get; private set; }

        /// <summary>What follows the first space: <c>evil.example</c>; empty when nothing does.</summary>
        public string Rest { get; private set; }
    }

    /// <summary>A time limit that ran out: "READY" or "LOADED".</summary>
    public sealed class CheckoutTimeoutEventArgs : EventArgs
    {
        public CheckoutTimeoutEventArgs(string limit)
        {
            Limit = limit;
        }

        public string Limit { get; private set; }
    }
}
