// The keyboard between the page and the footer, by the dialog manager's rules: the Close button is the one
// tab stop between the page's last element and its first, Enter and Space press it, and a window activated
// again gets the focus back where it lost it.

#include <windows.h>

#include "state/checkout_state.h"
#include "state/endings.h"
#include "window/host_window.h"
#include "window/host_window_win.h"

namespace {

// A focus reached by keyboard shows its cue, which the system hides until the keyboard is used.
void showFocusCue() {
    SendMessageW(checkoutWindow.window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

void putFocusBack() {
    if (checkoutState.closeButtonHadFocus)
        SetFocus(checkoutWindow.closeButton);
    else if (checkoutWindow.focusBrowserView != nullptr)
        checkoutWindow.focusBrowserView(ViewFocus::restore);
    else
        SetFocus(checkoutWindow.window);
}

// Tab leaves the Close button for the page's first element, Shift+Tab for its last. Before the page exists,
// the window itself and the Close button are all there is.
void tabFromFooter(bool backwards) {
    if (checkoutWindow.focusBrowserView != nullptr) {
        checkoutState.closeButtonHadFocus = false;
        checkoutWindow.focusBrowserView(backwards ? ViewFocus::last : ViewFocus::first);
    } else {
        focusCloseButton();
    }
}

} // namespace

void onWindowActivated(bool active) {
    // Sent before the focus leaves, so GetFocus still names the control that had it.
    if (!active)
        checkoutState.closeButtonHadFocus = GetFocus() == checkoutWindow.closeButton;
    else
        putFocusBack();
}

void restoreKeyboardFocus() {
    if (GetActiveWindow() == checkoutWindow.window)
        putFocusBack();
}

void focusCloseButton() {
    checkoutState.closeButtonHadFocus = true;
    SetFocus(checkoutWindow.closeButton);
    showFocusCue();
}

bool translateFocusKey(const MSG& message) {
    if (message.message != WM_KEYDOWN ||
        (message.hwnd != checkoutWindow.closeButton && message.hwnd != checkoutWindow.window))
        return false;
    switch (message.wParam) {
    case VK_TAB:
        tabFromFooter(GetKeyState(VK_SHIFT) < 0);
        return true;
    case VK_RETURN:
        if (message.hwnd == checkoutWindow.closeButton)
            endCheckout({EndCause::closed});
        return false;
    default:
        return false;
    }
}
