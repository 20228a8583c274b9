// An example parent application: starts the checkout window as a child process, hands it the start address,
// prints each status line the moment it arrives, and says what the exit code means.
//
//   parent.exe [--ready-timeout-ms N] [--prepare-ms N] [--address-after-ms N] <checkout.exe> <start-address>
//              [checkout options...]
//
//   --ready-timeout-ms N   close the checkout if READY has not come after N ms (default 30000; 0: never)
//   --prepare-ms N         start the checkout prepared (its --prepare-ms N): its browser comes up hidden
//                          before the address is written, and N ms with no address end it
//   --address-after-ms N   write the address N ms after the start (default 0), standing for the round trip to
//                          the store's server that creates the checkout session
//
// Ctrl+C or Ctrl+Break cancels: the checkout is asked to close, as when the time for READY runs out. It ends
// with the checkout's own exit code; 1 when the checkout could not be started, 2 for a bad command line, 3
// when the checkout did not close within 5 s of being asked and was ended by force. A parent of your own does
// the same with its own reactions: close its payment dialog on COMPLETED, offer a retry on exit code 11, and
// cancel when its own window closes. This one is a console program with no window to place the checkout over;
// a parent with a window passes its handle among the checkout options (--parent-window <HWND>).
//
// What makes it safe to copy:
// - The checkout gets its two pipe ends and NUL as standard error, no other handle of ours: a handle list
//   names exactly those it inherits.
// - It runs in a job that ends it when our last handle to the job goes, so it never outlives us, even when
//   we are killed.
// - Its environment is ours without the variables whose names begin with WEBVIEW2_, which would reach its
//   WebView2 runtime and change it (the profile folder, browser arguments, the release channel).
// - Status lines are read on a thread of their own, and the close message is posted, never sent: the thread
//   that waits (a window's message loop, in a parent with a window) is never held up by the checkout.
//
// Only Windows' own headers: this is what a parent application written from scratch would look like.

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>

namespace {

constexpr DWORD kDefaultReadyTimeoutMs = 30000;
// A checkout asked to close says CLOSED within moments; a browser shutting down may take a little longer.
constexpr DWORD kCloseGraceMs = 5000;
constexpr UINT kEndedByForce = 3;
constexpr DWORD kNoWait = 0;

CRITICAL_SECTION outputLock;

// Whole lines only, from either thread.
void writeOut(const std::string& text) {
    EnterCriticalSection(&outputLock);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
              nullptr);
    LeaveCriticalSection(&outputLock);
}

std::string utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

// Quotes one argument so that the child's CommandLineToArgvW (and the C runtime) read it back unchanged.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

const char* meaningOf(DWORD code) {
    switch (code) {
    case 0:
        return "closed: the customer closed the window, or the auto-close time ran out";
    case kEndedByForce:
        return "ended by force: the checkout did not close when asked";
    case 10:
        return "completed: the store's thanks page was reached (confirm the payment by webhook)";
    case 11:
        return "failed: the start address was refused, a page failed to load, or the browser failed";
    case 12:
        return "bad launch: bad command line, or no start address on standard input";
    case 14:
        return "no runtime: no usable WebView2 runtime";
    case 15:
        return "no window: the desktop would not give the checkout a window";
    default:
        return "unexpected: the checkout ended abnormally";
    }
}

struct Child {
    HANDLE process = nullptr;
    DWORD processId = 0;
    HANDLE job = nullptr;    // closing it ends the checkout and whatever it started
    HANDLE input = nullptr;  // our end of its standard input
    HANDLE output = nullptr; // our end of its standard output
    HANDLE ready = nullptr;  // set when READY arrives
};

void closeAll(std::initializer_list<HANDLE*> handles) {
    for (HANDLE* handle : handles) {
        if (*handle != nullptr && *handle != INVALID_HANDLE_VALUE)
            CloseHandle(*handle);
        *handle = nullptr;
    }
}

// A job that ends every process in it when its last handle closes: ours, or the system's when we die.
HANDLE createJob() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// Our environment block less every WEBVIEW2_ variable (names are case-insensitive), for CreateProcessW with
// CREATE_UNICODE_ENVIRONMENT.
std::wstring checkoutEnvironment() {
    constexpr wchar_t runtimePrefix[] = L"WEBVIEW2_";
    constexpr int prefixLength = static_cast<int>(std::size(runtimePrefix) - 1);
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    if (strings != nullptr) {
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
            bool forRuntime =
                wcslen(entry) >= prefixLength &&
                CompareStringOrdinal(entry, prefixLength, runtimePrefix, prefixLength, TRUE) == CSTR_EQUAL;
            if (!forRuntime)
                block.append(entry).push_back(L'\0');
        }
        FreeEnvironmentStringsW(strings);
    }
    // Ends with an empty entry; an empty block still needs two.
    if (block.empty())
        block.push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// The pipes are created not inheritable; only the child's ends are then made inheritable, and the handle list
// lets exactly those reach it. Without the list, CreateProcess would hand it every inheritable handle this
// process holds, another thread's included. Answers 0, or the error that stopped it.
DWORD startChild(const std::wstring& commandLine, Child& child) {
    HANDLE childInput = nullptr, childOutput = nullptr, childError = nullptr;
    PPROC_THREAD_ATTRIBUTE_LIST attributes = nullptr;
    bool listReady = false;
    PROCESS_INFORMATION info{};
    DWORD error = 0;
    auto fail = [&] {
        error = GetLastError();
        return false;
    };
    auto start = [&] {
        if (!CreatePipe(&childInput, &child.input, nullptr, 0) ||
            !CreatePipe(&child.output, &childOutput, nullptr, 0))
            return fail();
        // The checkout writes nothing to standard error; NUL keeps it from holding anything of ours.
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        childError = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                 OPEN_EXISTING, 0, nullptr);
        if (childError == INVALID_HANDLE_VALUE || !SetHandleInformation(childInput, HANDLE_FLAG_INHERIT, 1) ||
            !SetHandleInformation(childOutput, HANDLE_FLAG_INHERIT, 1))
            return fail();
        HANDLE inherited[] = {childInput, childOutput, childError};

        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributes = static_cast<PPROC_THREAD_ATTRIBUTE_LIST>(HeapAlloc(GetProcessHeap(), 0, size));
        if (attributes == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return fail();
        }
        if (!(listReady = InitializeProcThreadAttributeList(attributes, 1, 0, &size)))
            return fail();
        if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                       sizeof inherited, nullptr, nullptr))
            return fail();

        child.job = createJob();
        if (child.job == nullptr)
            return fail();

        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = childInput;
        startup.StartupInfo.hStdOutput = childOutput;
        startup.StartupInfo.hStdError = childError;
        startup.lpAttributeList = attributes;
        std::wstring mutableLine = commandLine;
        std::wstring environment = checkoutEnvironment();
        // Suspended until it is in the job, so nothing it starts can escape it.
        if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, TRUE,
                            CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                            environment.data(), nullptr, &startup.StartupInfo, &info))
            return fail();
        if (!AssignProcessToJobObject(child.job, info.hProcess)) {
            fail();
            TerminateProcess(info.hProcess, kEndedByForce);
            return false;
        }
        ResumeThread(info.hThread);
        return true;
    };
    bool started = start();
    if (listReady)
        DeleteProcThreadAttributeList(attributes);
    if (attributes != nullptr)
        HeapFree(GetProcessHeap(), 0, attributes);
    // The child has its own copies now; ours must go, so that its exit ends our reads.
    closeAll({&childInput, &childOutput, &childError, &info.hThread});
    if (!started) {
        closeAll({&info.hProcess, &child.input, &child.output, &child.job});
        return error ? error : ERROR_GEN_FAILURE;
    }
    child.process = info.hProcess;
    child.processId = info.dwProcessId;
    return 0;
}

void sendStartAddress(Child& child, const std::wstring& address) {
    // The window takes the foreground when it shows, which for a prepared checkout is now: Windows lets it
    // only while we may set the foreground ourselves (the customer's click), so the right is handed over now,
    // not when the checkout was started.
    AllowSetForegroundWindow(child.processId);
    std::string line = utf8(address) + "\n";
    DWORD written = 0;
    WriteFile(child.input, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    closeAll({&child.input});
}

// Prints every status line as it comes, until the checkout closes its standard output.
DWORD WINAPI readStatusLines(void* context) {
    Child& child = *static_cast<Child*>(context);
    std::string pending;
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(child.output, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string line = pending.substr(0, end);
            writeOut("status: " + line + "\n");
            if (line == "READY")
                SetEvent(child.ready);
        }
    }
    if (!pending.empty())
        writeOut("status (unfinished line): " + pending + "\n");
    return 0;
}

HANDLE cancelRequested = nullptr;

BOOL WINAPI onConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE; // the console closing ends us, and the job ends the checkout
    SetEvent(cancelRequested);
    return TRUE;
}

struct WindowSearch {
    DWORD processId;
    int found;
};

// Posted, never sent: a checkout that does not answer cannot hold us up.
BOOL CALLBACK postCloseToCheckout(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[32] = {};
    if (owner == search.processId && GetClassNameW(window, name, 32) &&
        lstrcmpW(name, L"QuillmoorCheckout") == 0 && PostMessageW(window, WM_CLOSE, 0, 0))
        ++search.found;
    return TRUE;
}

// The close message gives the customer's own ending (CLOSED, exit code 0). The window may not exist yet when
// we start asking, so it is looked for until it does; the job ends a checkout that still has not gone.
void closeCheckout(Child& child) {
    WindowSearch search{child.processId, 0};
    ULONGLONG deadline = GetTickCount64() + kCloseGraceMs;
    for (;;) {
        if (search.found == 0)
            EnumWindows(postCloseToCheckout, reinterpret_cast<LPARAM>(&search));
        if (WaitForSingleObject(child.process, 100) == WAIT_OBJECT_0)
            return;
        if (GetTickCount64() >= deadline)
            break;
    }
    writeOut("the checkout did not close within " + std::to_string(kCloseGraceMs) + " ms: ending it\n");
    TerminateJobObject(child.job, kEndedByForce);
    WaitForSingleObject(child.process, INFINITE);
}

struct Timing {
    DWORD readyTimeoutMs = kDefaultReadyTimeoutMs;
    DWORD addressAfterMs = 0;
};

// Until the checkout ends: writes the address when it is due, and closes the checkout when READY takes too
// long or when we are told to cancel. A checkout closed before its address was due never gets one.
void superviseChild(Child& child, const Timing& timing, const std::wstring& address) {
    ULONGLONG started = GetTickCount64();
    auto msUntil = [&](DWORD ms) {
        ULONGLONG now = GetTickCount64();
        return started + ms > now ? static_cast<DWORD>(started + ms - now) : kNoWait;
    };
    bool ready = false;
    bool written = false;
    for (;;) {
        DWORD wait = INFINITE;
        if (!written)
            wait = msUntil(timing.addressAfterMs);
        if (!ready && timing.readyTimeoutMs)
            wait = (std::min)(wait, msUntil(timing.readyTimeoutMs));
        HANDLE events[] = {child.process, cancelRequested, child.ready};
        DWORD waited = WaitForMultipleObjects(ready ? 2 : 3, events, FALSE, wait);
        if (waited == WAIT_OBJECT_0)
            return;
        if (waited == WAIT_OBJECT_0 + 1) {
            writeOut("cancelled: closing the checkout\n");
            break;
        }
        if (waited == WAIT_OBJECT_0 + 2) { // READY: from now on the customer takes the time they need
            ready = true;
        } else if (!written && msUntil(timing.addressAfterMs) == kNoWait) {
            if (timing.addressAfterMs)
                writeOut("writing the start address\n");
            sendStartAddress(child, address);
            written = true;
        } else if (!ready && timing.readyTimeoutMs && msUntil(timing.readyTimeoutMs) == kNoWait) {
            writeOut("no READY within " + std::to_string(timing.readyTimeoutMs) +
                     " ms: closing the checkout\n");
            break;
        }
    }
    closeCheckout(child);
}

bool readNumber(const wchar_t* text, DWORD& value) {
    wchar_t* end = nullptr;
    unsigned long number = wcstoul(text, &end, 10);
    if (*text < L'0' || *text > L'9' || *end != L'\0' || number > MAXDWORD)
        return false;
    value = static_cast<DWORD>(number);
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    InitializeCriticalSection(&outputLock);
    int first = 1;
    Timing timing;
    DWORD prepareMs = 0;
    bool usable = true;
    for (; usable && argc > first + 1; first += 2) {
        std::wstring option = argv[first];
        DWORD* value = option == L"--ready-timeout-ms"   ? &timing.readyTimeoutMs
                       : option == L"--prepare-ms"       ? &prepareMs
                       : option == L"--address-after-ms" ? &timing.addressAfterMs
                                                         : nullptr;
        if (value == nullptr)
            break;
        usable = readNumber(argv[first + 1], *value);
    }
    if (!usable || argc < first + 2) {
        writeOut(
            "usage: parent.exe [--ready-timeout-ms N] [--prepare-ms N] [--address-after-ms N] <checkout.exe> "
            "<start-address> [checkout options...]\n");
        return 2;
    }
    std::wstring commandLine = quoted(argv[first]);
    if (prepareMs > 0)
        commandLine += L" --prepare-ms " + std::to_wstring(prepareMs);
    for (int i = first + 2; i < argc; ++i)
        commandLine += L" " + quoted(argv[i]);

    cancelRequested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    Child child;
    child.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (DWORD error = startChild(commandLine, child)) {
        writeOut("cannot start " + utf8(argv[first]) + ": error " + std::to_string(error) + "\n");
        return 1;
    }
    HANDLE reader = CreateThread(nullptr, 0, readStatusLines, &child, 0, nullptr);
    if (reader == nullptr) {
        TerminateJobObject(child.job, kEndedByForce);
        writeOut("cannot read the checkout's status lines: error " + std::to_string(GetLastError()) + "\n");
        return 1;
    }
    superviseChild(child, timing, argv[first + 1]);
    // Its last lines are still in the pipe; the pipe ends when the checkout has gone, unless something it
    // started holds it, which the job's end then takes with it.
    if (WaitForSingleObject(reader, kCloseGraceMs) == WAIT_TIMEOUT) {
        closeAll({&child.job});
        WaitForSingleObject(reader, kCloseGraceMs);
    }
    DWORD code = 1;
    GetExitCodeProcess(child.process, &code);
    writeOut("exit code " + std::to_string(code) + ": " + meaningOf(code) + "\n");
    closeAll({&child.process, &child.input, &child.output, &child.job, &child.ready, &reader});
    return static_cast<int>(code);
}
