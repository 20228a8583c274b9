/*
 * Keeps the one scenario of the process and answers from it. loadScenario replaces the default
 * object behind current() with the parsed file, and scriptedRefusal asks that object whether a
 * numbered call is to fail. Calls made before loadScenario are therefore answered from a
 * default-constructed Scenario.
 */
#include "standin/scenario_win.h"

#include "standin/text_win.h"
#include "standin/trace.h"

#include <windows.h>

#include <map>
#include <string>

namespace standin {

namespace {

// Allocated at first use and never deleted, so the reference stays valid for code that still runs
// while the process shuts down.
Scenario& current() {
    static auto* scenario = new Scenario;
    return *scenario;
}

} // namespace

const Scenario& scenario() { return current(); }

long scriptedRefusal(const char* object, const char* method) {
    static auto* calls = new std::map<std::string, int>;
    // Counted from 1 by method name alone: the same method called on two different objects gets
    // the numbers 1 and 2. `object` only reaches the trace line.
    int number = ++(*calls)[method];
    int32_t result = scenario().refusalOf(method, number);
    if (result != 0)
        traceLine(std::string("refuse ") + object + "." + method + " number=" + std::to_string(number) +
                  " result=" + traceHex(static_cast<unsigned long>(static_cast<uint32_t>(result))));
    return result;
}

// A scenario that cannot be read is a broken test: it stops the process loudly rather than run some other
// web.
void loadScenario() {
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    std::wstring path = environmentPath(L"QUILLMOOR_STANDIN_SCENARIO");
    if (path.empty()) {
        traceLine("scenario (default)");
        return;
    }
    std::string text;
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    bool read = file != INVALID_HANDLE_VALUE;
    while (read) {
        char buffer[4096];
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr) || got == 0)
            break;
        text.append(buffer, got);
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    std::string name = traceText(toUtf8(path.c_str()));
    ParsedScenario parsed = parseScenario(text);
    // The failure to open the file takes precedence: parseScenario has then run on an empty text,
    // and its verdict is not looked at.
    std::string error = !read              ? "scenario " + name + " cannot be read"
                        : parsed.errorLine ? "scenario " + name + " line " +
                                                 std::to_string(parsed.errorLine) + ": " + parsed.error
                                           : std::string();
    if (!error.empty()) {
        traceLine("error " + error);
        std::string message = "WebView2 stand-in: " + error + "\n";
        DWORD written = 0;
        // Repeated on stderr because traceLine writes nothing when no trace file is set.
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.data(), static_cast<DWORD>(message.size()),
                  &written, nullptr);
        ExitProcess(99);
    }
    current() = parsed.scenario;
    traceLine("scenario " + name);
}

} // namespace standin
