/*
 * Runs queued functions on the thread that owns a hidden message-only window, through that
 * thread's message loop. Posted items wait in a deque with one window message each; delayed ones
 * sit in a map under their timer id until WM_TIMER arrives. ensureQueue has to succeed, on the
 * thread that will pump messages, before post or postAfter is called, since both address its
 * window.
 */
#include "standin/queue_win.h"

#include <deque>
#include <map>

namespace standin {

HINSTANCE standinModule = nullptr;

namespace {

constexpr UINT runWorkMessage = WM_APP + 1;

struct Queue {
    HWND window = nullptr;
    std::deque<std::function<void()>> work;
    std::map<UINT_PTR, std::function<void()>> timers;
    UINT_PTR nextTimer = 1;
};

Queue& queue() {
    static auto* q = new Queue;
    return *q;
}

// One posted message per queued item, so items run in the order they were posted.
void onRunWork() {
    Queue& q = queue();
    if (q.work.empty())
        return;
    // Taken off the queue before it runs, so an item that pumps messages or posts more work meets
    // a consistent queue.
    std::function<void()> item = std::move(q.work.front());
    q.work.pop_front();
    item();
}

void onTimer(HWND window, UINT_PTR id) {
    // A window timer repeats until it is killed, while each entry here runs once.
    KillTimer(window, id);
    Queue& q = queue();
    auto found = q.timers.find(id);
    if (found == q.timers.end())
        return;
    std::function<void()> item = std::move(found->second);
    q.timers.erase(found);
    item();
}

LRESULT CALLBACK queueWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case runWorkMessage:
        onRunWork();
        return 0;
    case WM_TIMER:
        onTimer(window, wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

bool ensureQueue() {
    Queue& q = queue();
    if (q.window)
        return true;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = queueWindowProc;
    windowClass.hInstance = standinModule;
    windowClass.lpszClassName = L"QuillmoorStandinQueue";
    RegisterClassW(&windowClass);
    q.window = CreateWindowExW(0, L"QuillmoorStandinQueue", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               standinModule, nullptr);
    return q.window != nullptr;
}

void post(std::function<void()> work) {
    Queue& q = queue();
    q.work.push_back(std::move(work));
    PostMessageW(q.window, runWorkMessage, 0, 0);
}

void postAfter(uint32_t delayMs, std::function<void()> work) {
    Queue& q = queue();
    UINT_PTR id = q.nextTimer++;
    q.timers.emplace(id, std::move(work));
    SetTimer(q.window, id, delayMs == 0 ? 1 : delayMs, nullptr);
}

} // namespace standin
