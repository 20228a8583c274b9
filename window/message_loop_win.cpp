#include "window/host_window.h"

#include <windows.h>

#include "state/endings.h"
#include "window/host_window_win.h"

void runMessageLoop() {
    MSG message{};
    // GetMessageW gives -1 only for a bad window handle or message pointer, neither of which this loop
    // passes.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Escape closes from whichever of the thread's windows has the focus (the host window or the Close
        // button), so it is taken here, before any window procedure sees it.
        if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE)
            endCheckout({EndCause::closed});
        if (translateFocusKey(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
