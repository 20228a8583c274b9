#include "report/status.h"

#include <windows.h>

void writeStatusLine(std::string_view text) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE)
        return;
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    DWORD written = 0;
    WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void reportAndExit(ExitCode code, std::string_view text) {
    writeStatusLine(text);
    ExitProcess(static_cast<UINT>(code));
}
