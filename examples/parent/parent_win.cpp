// An example parent application: starts the checkout window as a child process, hands it the start address,
// prints each status line the moment it arrives, and says what the exit code means.
//
//   parent.exe <checkout.exe> <start-address> [checkout options...]
//
// It ends with the checkout's own exit code (1 when the checkout could not be started). A parent of your own
// does the same with its own reactions: close its payment dialog on COMPLETED, offer a retry on exit code 11.
//
// Only Windows' own headers: this is what a parent application written from scratch would look like.

#include <windows.h>

#include <string>

namespace {

void writeOut(const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
              nullptr);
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
    case 10:
        return "completed: the store's thanks page was reached (confirm the payment by webhook)";
    case 11:
        return "failed: the start address was refused, or a page failed to load";
    case 12:
        return "bad launch: bad command line, or no start address on standard input";
    case 14:
        return "no runtime: no usable WebView2 runtime is installed";
    default:
        return "unexpected: the checkout ended abnormally";
    }
}

struct Child {
    HANDLE process = nullptr;
    HANDLE input = nullptr;  // our end of its standard input
    HANDLE output = nullptr; // our end of its standard output
};

// Both pipes are created inheritable so the child can get its ends; our own ends are then made
// non-inheritable, or the child would hold them too and the pipes would never report their end.
// Answers 0, or the error that stopped it.
DWORD startChild(const std::wstring& commandLine, Child& child) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE childInput = nullptr, childOutput = nullptr;
    if (!CreatePipe(&childInput, &child.input, &inheritable, 0))
        return GetLastError();
    if (!CreatePipe(&child.output, &childOutput, &inheritable, 0)) {
        DWORD error = GetLastError();
        CloseHandle(childInput);
        CloseHandle(child.input);
        return error;
    }
    SetHandleInformation(child.input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(child.output, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    std::wstring mutableLine = commandLine;
    BOOL started = CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &info);
    DWORD error = started ? 0 : GetLastError();
    // The child has its own copies now; ours must go, so that its exit ends our reads.
    CloseHandle(childInput);
    CloseHandle(childOutput);
    if (!started) {
        CloseHandle(child.input);
        CloseHandle(child.output);
        return error;
    }
    CloseHandle(info.hThread);
    child.process = info.hProcess;
    return 0;
}

void sendStartAddress(Child& child, const std::wstring& address) {
    std::string line = utf8(address) + "\n";
    DWORD written = 0;
    WriteFile(child.input, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(child.input);
    child.input = nullptr;
}

// Prints every status line as it comes, until the checkout closes its standard output.
void readStatusLines(Child& child) {
    std::string pending;
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(child.output, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            writeOut("status: " + pending.substr(0, end) + "\n");
    }
    if (!pending.empty())
        writeOut("status (unfinished line): " + pending + "\n");
    CloseHandle(child.output);
    child.output = nullptr;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        writeOut("usage: parent.exe <checkout.exe> <start-address> [checkout options...]\n");
        return 2;
    }
    std::wstring commandLine = quoted(argv[1]);
    for (int i = 3; i < argc; ++i)
        commandLine += L" " + quoted(argv[i]);

    Child child;
    if (DWORD error = startChild(commandLine, child)) {
        writeOut("cannot start " + utf8(argv[1]) + ": error " + std::to_string(error) + "\n");
        return 1;
    }
    sendStartAddress(child, argv[2]);
    readStatusLines(child);
    WaitForSingleObject(child.process, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(child.process, &code);
    CloseHandle(child.process);
    writeOut("exit code " + std::to_string(code) + ": " + meaningOf(code) + "\n");
    return static_cast<int>(code);
}
