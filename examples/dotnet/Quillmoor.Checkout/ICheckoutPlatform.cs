using System.Diagnostics;

namespace Quillmoor.Checkout
{
    /// <summary>What only the system can do for a parent: <see cref="WindowsPlatform"/> on Windows.</summary>
    public interface ICheckoutPlatform
    {
        /// <summary>Ties the started checkout to this process, so that it ends when this process ends, crashed or
        /// killed included. False when the system refused.</summary>
        bool KeepWithParent(Process checkout);

        /// <summary>Lets the checkout's window take the foreground; called right before the address is written,
        /// while this process may still set the foreground itself.</summary>
        void AllowForeground(Process checkout);

        /// <summary>Posts the close message to the checkout's top-level windows, hidden ones included (a prepared
        /// checkout's window is hidden until its address). False while it has none yet. Called on a thread of
        /// the pool, never the caller's.</summary>
        bool PostClose(Process checkout);
    }
}
