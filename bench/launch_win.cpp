// The launcher bench/run measures programs with, from inside Wine so the figures hold no cost of Wine's own
// start-up of the measuring side. It starts each case of a plan in turn, A B C B C A ..., the way a parent
// application does (pipes for standard input and output, the start address written as one line), and prints
// one line per run:
//
//   run <case> <round> <ms to the awaited line, or to the exit> <ms to the exit> <exit code>
//       <peak working set bytes> <status lines joined by '|'> <ms to the address written, or -1>
//       <each line as line=ms, joined by '|'> <ms to the window shown, or -1 when not watched or never>
//       <the start on the performance counter, in s: under Wine the system's raw monotonic clock>
//   sample <case> <round> <line> <working set bytes> <private bytes>
//   held <case> <round> <ms since the awaited line> <working set bytes> <private bytes> <CPU ms>
//
// With --memory the launcher also reads the child's memory counters every millisecond while it runs (the
// counters of a process that has ended cannot be read under Wine), and once more whenever the child writes a
// line that starts with the --sample-on text. Polling costs time, so timed runs go without it. --watch-window
// looks every millisecond for the moment the child's window shows; a run that times it watches every case.
//
// With --close-after-ms N the child is asked to close with the close message N ms after its awaited line, as
// a parent cancels; its memory and CPU time are read when the line comes and before the close, and printed at
// once, so that a caller can read the browser's own processes at the same moments.
//
// Plan file, one case per line, fields separated by tabs:  <name> <awaited line or "exit"> <when the
// address is written> <stdin line> <command line>. The address goes at the start, as an ordinary parent
// writes it; "<line>+<ms>": that many ms after the child wrote that line, as a parent that prepared the
// checkout writes it once its server answers; "never": the input stays open and unwritten.

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Case {
    std::string name;
    std::string awaited;
    std::string writeAfter; // a line, or empty for the start; "never"
    DWORD writeDelayMs = 0;
    std::string input;
    std::wstring commandLine;
};

struct Sample {
    std::string line;
    SIZE_T workingSet = 0;
    SIZE_T privateBytes = 0;
};

struct Run {
    HANDLE process = nullptr;
    DWORD processId = 0;
    HANDLE output = nullptr;
    LARGE_INTEGER started{};
    std::string awaited;
    std::string writeAfter;
    std::string sampleOn;
    double msToAwaited = -1;
    std::string text;
    std::string times;
    std::vector<Sample> samples;
    HANDLE awaitedSeen = nullptr; // set when the awaited line arrives
    HANDLE writeDue = nullptr;    // set when the line the address waits for arrives
    volatile LONG finished = 0;   // the child has ended: the window watch stops
    double msToShown = -1;
};

LARGE_INTEGER frequency;

double msSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

std::wstring widen(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), int(wide.size()));
    wide.resize(length > 0 ? length : 0);
    return wide;
}

bool memoryOf(HANDLE process, PROCESS_MEMORY_COUNTERS_EX& counters) {
    counters = {};
    counters.cb = sizeof counters;
    return K32GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                   sizeof counters);
}

// Reads the child's standard output line by line; times the awaited line and samples memory on marked ones.
DWORD WINAPI readOutput(void* parameter) {
    Run& run = *static_cast<Run*>(parameter);
    char buffer[4096];
    std::string line;
    DWORD got = 0;
    while (ReadFile(run.output, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        for (DWORD i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            double at = msSince(run.started);
            if (run.msToAwaited < 0 && line == run.awaited) {
                run.msToAwaited = at;
                SetEvent(run.awaitedSeen);
            }
            if (line == run.writeAfter)
                SetEvent(run.writeDue);
            if (!run.times.empty())
                run.times += '|';
            run.times += line + "=" + std::to_string(at);
            if (!run.sampleOn.empty() && line.rfind(run.sampleOn, 0) == 0) {
                PROCESS_MEMORY_COUNTERS_EX counters;
                memoryOf(run.process, counters);
                // PagefileUsage is the commit charge (private bytes); Wine fills it, but not PrivateUsage.
                run.samples.push_back({line, counters.WorkingSetSize, counters.PagefileUsage});
            }
            if (!run.text.empty())
                run.text += '|';
            run.text += line;
            line.clear();
        }
    }
    return 0;
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK findCheckoutWindow(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[32] = {};
    if (owner != search.processId || !GetClassNameW(window, name, 32) ||
        lstrcmpW(name, L"QuillmoorCheckout") != 0)
        return TRUE;
    search.found = window;
    return FALSE;
}

HWND checkoutWindowOf(DWORD processId) {
    WindowSearch search{processId, nullptr};
    EnumWindows(findCheckoutWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The moment the child's window becomes visible, to the millisecond: a timeline's "window shown".
DWORD WINAPI watchWindow(void* parameter) {
    Run& run = *static_cast<Run*>(parameter);
    HWND window = nullptr;
    while (!run.finished) {
        if (window == nullptr)
            window = checkoutWindowOf(run.processId);
        if (window != nullptr && IsWindowVisible(window)) {
            run.msToShown = msSince(run.started);
            return 0;
        }
        Sleep(1);
    }
    return 0;
}

double cpuMsOf(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return -1;
    auto ticks = [](const FILETIME& time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return double(ticks(kernel) + ticks(user)) / 10000.0;
}

void printHeld(const std::string& name, int round, double ms, HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX counters;
    memoryOf(process, counters);
    std::printf("held\t%s\t%d\t%.3f\t%llu\t%llu\t%.1f\n", name.c_str(), round, ms,
                static_cast<unsigned long long>(counters.WorkingSetSize),
                static_cast<unsigned long long>(counters.PagefileUsage), cpuMsOf(process));
    std::fflush(stdout);
}

bool readPlan(const wchar_t* path, std::vector<Case>& plan) {
    FILE* file = _wfopen(path, L"rb");
    if (!file)
        return false;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, file)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        std::vector<std::string> fields;
        size_t at = 0;
        for (size_t tab; fields.size() < 4 && (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            fields.push_back(line.substr(at, tab - at));
        fields.push_back(line.substr(at));
        if (fields.size() != 5)
            continue;
        Case which{fields[0], fields[1], "", 0, fields[3], widen(fields[4])};
        size_t plus = fields[2].rfind('+');
        if (fields[2] == "never") {
            which.writeAfter = "never";
        } else if (fields[2] != "start" && plus != std::string::npos) {
            which.writeAfter = fields[2].substr(0, plus);
            which.writeDelayMs = static_cast<DWORD>(std::atoi(fields[2].c_str() + plus + 1));
        }
        plan.push_back(which);
    }
    std::fclose(file);
    return !plan.empty();
}

struct Options {
    bool pollMemory = false;
    bool watchWindow = false;
    DWORD closeAfterMs = 0;
    std::string sampleOn;
};

void runOnce(const Case& which, int round, const Options& options) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE inputRead, inputWrite, outputRead, outputWrite;
    CreatePipe(&inputRead, &inputWrite, &inheritable, 0);
    CreatePipe(&outputRead, &outputWrite, &inheritable, 0);
    SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead;
    startup.hStdOutput = outputWrite;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    std::wstring commandLine = which.commandLine;

    Run run;
    run.output = outputRead;
    run.awaited = which.awaited;
    run.writeAfter = which.writeAfter;
    run.sampleOn = options.sampleOn;
    run.awaitedSeen = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    run.writeDue = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Wine's CreateProcess fails with ERROR_INTERNAL_ERROR when the new process ended before it finished
    // starting, before any of the program's code ran (NtCreateUserProcess in Wine's ntdll: the child never
    // reached init_process_done); a busy machine meets it now and then. Only that is tried again, twice at
    // most, and said on standard error; the time counts from the start that worked.
    for (int attempt = 0;; ++attempt) {
        QueryPerformanceCounter(&run.started);
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                           &child))
            break;
        DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == 2) {
            std::printf("error %s cannot start: %lu\n", which.name.c_str(), error);
            std::exit(2);
        }
        std::fprintf(stderr, "note %s did not start (error %lu), started again\n", which.name.c_str(), error);
        commandLine = which.commandLine;
    }
    run.process = child.hProcess;
    run.processId = child.dwProcessId;
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    HANDLE reader = CreateThread(nullptr, 0, readOutput, &run, 0, nullptr);
    HANDLE watcher = options.watchWindow ? CreateThread(nullptr, 0, watchWindow, &run, 0, nullptr) : nullptr;
    double msToWritten = -1;
    auto writeAddress = [&] {
        std::string line = which.input + "\n";
        DWORD written = 0;
        msToWritten = msSince(run.started);
        WriteFile(inputWrite, line.data(), DWORD(line.size()), &written, nullptr);
        CloseHandle(inputWrite);
        inputWrite = nullptr;
    };
    if (which.writeAfter.empty()) {
        writeAddress();
    } else if (which.writeAfter != "never") {
        HANDLE waits[] = {run.writeDue, child.hProcess};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
            Sleep(which.writeDelayMs);
            writeAddress();
        }
    }
    if (options.closeAfterMs > 0) {
        HANDLE waits[] = {run.awaitedSeen, child.hProcess};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
            LARGE_INTEGER held;
            QueryPerformanceCounter(&held);
            printHeld(which.name, round, 0, child.hProcess);
            if (WaitForSingleObject(child.hProcess, options.closeAfterMs) == WAIT_TIMEOUT) {
                printHeld(which.name, round, msSince(held), child.hProcess);
                if (HWND window = checkoutWindowOf(child.dwProcessId))
                    PostMessageW(window, WM_CLOSE, 0, 0);
            }
        }
    }

    SIZE_T peak = 0;
    PROCESS_MEMORY_COUNTERS_EX counters;
    if (options.pollMemory) {
        while (WaitForSingleObject(child.hProcess, 1) == WAIT_TIMEOUT) {
            if (memoryOf(child.hProcess, counters) && counters.PeakWorkingSetSize > peak)
                peak = counters.PeakWorkingSetSize;
        }
    } else {
        WaitForSingleObject(child.hProcess, INFINITE);
    }
    double msToExit = msSince(run.started);
    run.finished = 1;
    if (inputWrite != nullptr)
        CloseHandle(inputWrite);
    // Where the system keeps the counters of an ended process, they are the truth.
    if (memoryOf(child.hProcess, counters) && counters.PeakWorkingSetSize > peak)
        peak = counters.PeakWorkingSetSize;
    // A helper that inherited the pipe could keep it open past the exit; the lines are in by now regardless.
    WaitForSingleObject(reader, 2000);
    DWORD exitCode = 0;
    GetExitCodeProcess(child.hProcess, &exitCode);
    if (which.awaited == "exit")
        run.msToAwaited = msToExit;

    if (watcher != nullptr) {
        WaitForSingleObject(watcher, INFINITE);
        CloseHandle(watcher);
    }
    std::printf("run\t%s\t%d\t%.3f\t%.3f\t%lu\t%llu\t%s\t%.3f\t%s\t%.3f\t%.6f\n", which.name.c_str(), round,
                run.msToAwaited, msToExit, exitCode, static_cast<unsigned long long>(peak), run.text.c_str(),
                msToWritten, run.times.c_str(), run.msToShown,
                double(run.started.QuadPart) / double(frequency.QuadPart));
    for (const Sample& sample : run.samples)
        std::printf("sample\t%s\t%d\t%s\t%llu\t%llu\n", which.name.c_str(), round, sample.line.c_str(),
                    static_cast<unsigned long long>(sample.workingSet),
                    static_cast<unsigned long long>(sample.privateBytes));
    std::fflush(stdout);
    CloseHandle(reader);
    CloseHandle(run.awaitedSeen);
    CloseHandle(run.writeDue);
    CloseHandle(outputRead);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    QueryPerformanceFrequency(&frequency);
    int rounds = 1;
    Options options;
    const wchar_t* planPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::wstring option = argv[i];
        if (option == L"--rounds" && i + 1 < argc) {
            rounds = _wtoi(argv[++i]);
        } else if (option == L"--memory") {
            options.pollMemory = true;
        } else if (option == L"--watch-window") {
            options.watchWindow = true;
        } else if (option == L"--close-after-ms" && i + 1 < argc) {
            options.closeAfterMs = static_cast<DWORD>(_wtoi(argv[++i]));
        } else if (option == L"--sample-on" && i + 1 < argc) {
            std::wstring text = argv[++i];
            options.sampleOn.assign(text.begin(), text.end());
        } else {
            planPath = argv[i];
        }
    }
    std::vector<Case> plan;
    if (!planPath || !readPlan(planPath, plan)) {
        std::printf("usage: bench-launch [--rounds N] [--memory] [--watch-window] [--close-after-ms N] "
                    "[--sample-on TEXT] "
                    "PLAN\n");
        return 2;
    }
    // A process that has just ended is still being taken down by Wine's server and the X server, and a run
    // started at once pays for that (about 5 % here). So every run starts after a pause, from the same quiet
    // state; and each round starts one case further along (A B C, B C A, C A B, ...), so whatever is left
    // weighs on every case alike rather than always on the one after it.
    constexpr DWORD settleMs = 250;
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < plan.size(); ++i) {
            Sleep(settleMs);
            runOnce(plan[(i + static_cast<size_t>(round)) % plan.size()], round, options);
        }
    }
    return 0;
}
