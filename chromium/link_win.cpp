/*
 * Keeps one loopback TCP connection to the bridge and trades lines of fields with it. openLink
 * connects and ties the socket to a hidden window, so arriving data shows up as a message in the
 * thread's loop, where receiveAll cuts it into lines for the receiver. sendMessage writes a line
 * directly; askBridge also waits for one reply and leaves the other lines in the shared buffer for
 * the loop. The shared Link has no lock, so calls belong on the thread that called openLink.
 */
#include "chromium/link_win.h"

#include <winsock2.h>

#include <windows.h>

#include "chromium/wire.h"

namespace chromium {

namespace {

// Comes from Winsock when the socket has news, and from askBridge, which posts it by hand for
// lines it left behind.
constexpr UINT socketMessage = WM_APP + 7;
constexpr wchar_t windowClass[] = L"QuillmoorChromiumLink";

struct Link {
    // INVALID_SOCKET means not open; openLink sets this only once everything else has worked, so a
    // failed attempt can be repeated.
    SOCKET socket = INVALID_SOCKET;
    HWND window = nullptr;
    MessageReceiver receiver;
    // Bytes read but not yet handled; the end may be an incomplete line that waits for its
    // newline.
    std::string received;
};

Link& link() {
    // Never deleted, so it stays usable while static objects are destroyed at exit.
    static auto* only = new Link;
    return *only;
}

void receiveAll() {
    Link& state = link();
    char buffer[16384];
    for (;;) {
        int got = recv(state.socket, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        state.received.append(buffer, static_cast<size_t>(got));
    }
    // A handler may end the process or send more; each line is taken off before it is handled.
    for (size_t end = state.received.find('\n'); end != std::string::npos; end = state.received.find('\n')) {
        std::string line = state.received.substr(0, end);
        state.received.erase(0, end + 1);
        state.receiver(decodeLine(line));
    }
}

LRESULT CALLBACK linkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == socketMessage) {
        if (WSAGETSELECTEVENT(lParam) == FD_READ)
            receiveAll();
        // The bridge is gone, and the browser with it; whatever was still awaited will not come.
        if (WSAGETSELECTEVENT(lParam) == FD_CLOSE) {
            // Lines that came in before the connection closed are handled first, so "closed" is
            // the last thing the receiver hears.
            receiveAll();
            link().receiver({"closed"});
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

unsigned short bridgePort() {
    wchar_t value[16] = {};
    DWORD length = GetEnvironmentVariableW(L"QUILLMOOR_CHROMIUM_BRIDGE", value, 16);
    // 0 means the variable is unset or empty; 16 or more means the value did not fit, and the
    // result is then the size needed.
    if (length == 0 || length >= 16)
        return 0;
    unsigned long port = wcstoul(value, nullptr, 10);
    // Text that does not start with a number parses as 0 and is refused, as is 70000, which is
    // beyond a port's 16 bits.
    return port > 0 && port < 65536 ? static_cast<unsigned short>(port) : 0;
}

} // namespace

bool openLink(MessageReceiver receiver) {
    Link& state = link();
    if (state.socket != INVALID_SOCKET)
        return false;
    unsigned short port = bridgePort();
    if (port == 0)
        return false;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    SOCKET connection = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (connection == INVALID_SOCKET)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The socket still blocks here, so this returns with the connection made or refused;
    // WSAAsyncSelect makes it non-blocking later.
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closesocket(connection);
        return false;
    }
    // Sends short lines at once instead of holding them back to be joined with later ones.
    BOOL noDelay = TRUE;
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);

    WNDCLASSW windowClassInfo{};
    windowClassInfo.lpfnWndProc = linkWindowProc;
    windowClassInfo.hInstance = GetModuleHandleW(nullptr);
    windowClassInfo.lpszClassName = windowClass;
    RegisterClassW(&windowClassInfo);
    state.window = CreateWindowExW(0, windowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   windowClassInfo.hInstance, nullptr);
    if (state.window == nullptr ||
        WSAAsyncSelect(connection, state.window, socketMessage, FD_READ | FD_CLOSE)) {
        closesocket(connection);
        return false;
    }
    state.socket = connection;
    // Soon enough although notices are already on: they are posted, and reach linkWindowProc only
    // when the thread's message loop runs again.
    state.receiver = std::move(receiver);
    return true;
}

void sendMessage(const std::vector<std::string>& fields) {
    Link& state = link();
    std::string line = encodeLine(fields);
    size_t sent = 0;
    while (sent < line.size()) {
        // May take only part of the line: if 60 of 100 bytes go, the next round sends the 40 from
        // offset 60.
        int wrote = send(state.socket, line.data() + sent, static_cast<int>(line.size() - sent), 0);
        if (wrote > 0) {
            sent += static_cast<size_t>(wrote);
            continue;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return;
        // The socket is non-blocking since WSAAsyncSelect; wait until the bridge has read some.
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(state.socket, &writable);
        select(0, nullptr, &writable, nullptr, nullptr);
    }
}

// Returns the first line whose first field is `reply`, or an empty list on timeout, error or a
// closed connection. The receiver is not called during the wait.
std::vector<std::string> askBridge(const std::vector<std::string>& fields, const std::string& reply,
                                   unsigned long limitMs) {
    Link& state = link();
    sendMessage(fields);
    ULONGLONG deadline = GetTickCount64() + limitMs;
    std::vector<std::string> answer;
    // Where the search resumes: complete lines before it were looked at and are not the reply, so
    // they stay in place and in order.
    size_t scanned = 0;
    for (;;) {
        for (size_t end = state.received.find('\n', scanned); end != std::string::npos && answer.empty();
             end = state.received.find('\n', scanned)) {
            std::vector<std::string> line = decodeLine(state.received.substr(scanned, end - scanned));
            if (!line.empty() && line[0] == reply) {
                state.received.erase(scanned, end + 1 - scanned);
                answer = std::move(line);
            } else {
                scanned = end + 1;
            }
        }
        ULONGLONG now = GetTickCount64();
        if (!answer.empty() || now >= deadline)
            break;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(state.socket, &readable);
        // Splits the rest into seconds and microseconds: 2500 ms becomes 2 and 500000. The check
        // above ensures now is below deadline, so the unsigned difference cannot wrap.
        timeval wait{static_cast<long>((deadline - now) / 1000),
                     static_cast<long>((deadline - now) % 1000 * 1000)};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
            break;
        char buffer[16384];
        int got = recv(state.socket, buffer, sizeof buffer, 0);
        // Closed: the socket's own notice of it follows from the message loop.
        if (got <= 0)
            break;
        state.received.append(buffer, static_cast<size_t>(got));
    }
    // What was read here is the message loop's to handle, as if it had just arrived.
    if (state.received.find('\n') != std::string::npos)
        PostMessageW(state.window, socketMessage, state.socket, WSAMAKESELECTREPLY(FD_READ, 0));
    return answer;
}

} // namespace chromium
