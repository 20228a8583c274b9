// Starts a program with this process's environment minus LOCALAPPDATA, sharing the standard handles, and
// ends with its exit code. Wine writes LOCALAPPDATA into every process it starts from Linux, so only a
// Windows parent can start the checkout without it.
//
//   start_without_localappdata.exe <program> [arguments...]

#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

namespace {

bool namesLocalAppData(const wchar_t* entry) {
    static const wchar_t name[] = L"LOCALAPPDATA=";
    for (size_t i = 0; name[i] != L'\0'; ++i) {
        if (entry[i] == L'\0' || std::towupper(entry[i]) != name[i])
            return false;
    }
    return true;
}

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

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 99;
    std::wstring commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine.push_back(L' ');
        commandLine += quoted(argv[i]);
    }

    std::vector<wchar_t> block;
    wchar_t* environment = GetEnvironmentStringsW();
    for (const wchar_t* entry = environment; *entry != L'\0'; entry += wcslen(entry) + 1) {
        if (namesLocalAppData(entry))
            continue;
        block.insert(block.end(), entry, entry + wcslen(entry) + 1);
    }
    FreeEnvironmentStringsW(environment);
    block.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                        block.data(), nullptr, &startup, &process))
        return 98;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 98;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<int>(code);
}
