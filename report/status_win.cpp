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
    endProcessNow(code);
}

// ExitProcess would stop the other threads wherever they are, perhaps holding a lock, and then unload every
// library, the runtime's included, which may wait on them for ever; Microsoft advises TerminateProcess when
// the threads' state is unknown.
void endProcessNow(ExitCode code) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    // Terminating itself does not return; should it fail, the ordinary way out is better than none.
    ExitProcess(static_cast<UINT>(code));
}
