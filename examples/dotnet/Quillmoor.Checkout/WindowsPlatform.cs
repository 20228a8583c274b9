using System;
using System.Diagnostics;
using System.Runtime.InteropServices;
using System.Text;
using Microsoft.Win32.SafeHandles;

namespace Quillmoor.Checkout
{
    /// <summary>Windows' own calls: a kill-on-close job, AllowSetForegroundWindow, and WM_CLOSE posted to the
    /// checkout's windows found by EnumWindows. The only class of the library that calls the system.</summary>
    public sealed class WindowsPlatform : ICheckoutPlatform
    {
        public static readonly WindowsPlatform Instance = new WindowsPlatform();

        const uint JobObjectLimitKillOnJobClose = 0x2000;
        const int JobObjectExtendedLimitInformation = 9;
        const uint WmClose = 0x0010;
        const string WindowClass = "QuillmoorCheckout";

        // One job for every checkout of this process, never closed: Windows closes it when the process ends,
        // however it ends, and that ends every checkout in it.
        static readonly object jobGate = new object();
        static JobHandle job;

        WindowsPlatform()
        {
        }

        public static bool IsWindows
        {
            get { return Environment.OSVersion.Platform == PlatformID.Win32NT; }
        }

        public bool KeepWithParent(Process checkout)
        {
            lock (jobGate)
            {
                if (job == null)
                {
                    var created = CreateJobObjectW(IntPtr.Zero, null);
                    if (created.IsInvalid)
                        return false;
                    var limits = new JOBOBJECT_EXTENDED_LIMIT_INFORMATION();
                    limits.BasicLimitInformation.LimitFlags = JobObjectLimitKillOnJobClose;
                    if (!SetInformationJobObject(created, JobObjectExtendedLimitInformation, ref limits,
                                                 (uint)Marshal.SizeOf(typeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION))))
                    {
                        created.Dispose();
                        return false;
                    }
                    job = created;
                }
                // Process.Start starts the child running: it runs a moment outside the job, before it has made
                // anything.
                return AssignProcessToJobObject(job, checkout.Handle);
            }
        }

        public void AllowForeground(Process checkout)
        {
            // Fails when this process may not set the foreground itself any more; the window then opens behind
            // the one in front, its taskbar button flashing.
            AllowSetForegroundWindow(checkout.Id);
        }

        public bool PostClose(Process checkout)
        {
            // EnumWindows lists hidden windows too, where Process.CloseMainWindow looks at visible ones only.
            int posted = 0;
            uint wanted = (uint)checkout.Id;
            var name = new StringBuilder(64);
            EnumWindowsProc visit = (window, unused) =>
            {
                uint owner;
                GetWindowThreadProcessId(window, out owner);
                if (owner != wanted)
                    return true;
                name.Length = 0;
                if (GetClassNameW(window, name, name.Capacity) > 0 && name.ToString() == WindowClass &&
                    PostMessageW(window, WmClose, IntPtr.Zero, IntPtr.Zero))
                    posted++;
                return true;
            };
            EnumWindows(visit, IntPtr.Zero);
            GC.KeepAlive(visit);
            return posted > 0;
        }

        sealed class JobHandle : SafeHandleZeroOrMinusOneIsInvalid
        {
            JobHandle() : base(true)
            {
            }

            protected override bool ReleaseHandle()
            {
                return CloseHandle(handle);
            }
        }

        [StructLayout(LayoutKind.Sequential)]
        struct JOBOBJECT_BASIC_LIMIT_INFORMATION
        {
            public long PerProcessUserTimeLimit;
            public long PerJobUserTimeLimit;
            public uint LimitFlags;
            public UIntPtr MinimumWorkingSetSize;
            public UIntPtr MaximumWorkingSetSize;
            public uint ActiveProcessLimit;
            public UIntPtr Affinity;
            public uint PriorityClass;
            public uint SchedulingClass;
        }

        [StructLayout(LayoutKind.Sequential)]
        struct IO_COUNTERS
        {
            public ulong ReadOperationCount;
            public ulong WriteOperationCount;
            public ulong OtherOperationCount;
            public ulong ReadTransferCount;
            public ulong WriteTransferCount;
            public ulong OtherTransferCount;
        }

        [StructLayout(LayoutKind.Sequential)]
        struct JOBOBJECT_EXTENDED_LIMIT_INFORMATION
        {
            public JOBOBJECT_BASIC_LIMIT_INFORMATION BasicLimitInformation;
            public IO_COUNTERS IoInfo;
            public UIntPtr ProcessMemoryLimit;
            public UIntPtr JobMemoryLimit;
            public UIntPtr PeakProcessMemoryUsed;
            public UIntPtr PeakJobMemoryUsed;
        }

        delegate bool EnumWindowsProc(IntPtr window, IntPtr parameter);

        [DllImport("kernel32.dll", SetLastError = true, CharSet = CharSet.Unicode)]
        static extern JobHandle CreateJobObjectW(IntPtr attributes, string name);

        [DllImport("kernel32.dll", SetLastError = true)]
        static extern bool SetInformationJobObject(JobHandle job, int infoClass,
                                                   ref JOBOBJECT_EXTENDED_LIMIT_INFORMATION info, uint length);

        [DllImport("kernel32.dll", SetLastError = true)]
        static extern bool AssignProcessToJobObject(JobHandle job, IntPtr process);

        [DllImport("kernel32.dll", SetLastError = true)]
        static extern bool CloseHandle(IntPtr handle);

        [DllImport("user32.dll", SetLastError = true)]
        static extern bool AllowSetForegroundWindow(int processId);

        [DllImport("user32.dll")]
        static extern bool EnumWindows(EnumWindowsProc visit, IntPtr parameter);

        [DllImport("user32.dll")]
        static extern uint GetWindowThreadProcessId(IntPtr window, out uint processId);

        [DllImport("user32.dll", CharSet = CharSet.Unicode)]
        static extern int GetClassNameW(IntPtr window, StringBuilder name, int capacity);

        [DllImport("user32.dll", SetLastError = true)]
        static extern bool PostMessageW(IntPtr window, uint message, IntPtr wParam, IntPtr lParam);
    }
}
