/*
 * Getters and setters of the event argument objects, which the program's handlers call through COM
 * while an event is raised. The getters go through one of the handOut overloads, which refuse a
 * null out pointer with E_POINTER and otherwise write the stored value out. The setters just store
 * an answer, which the raising code reads back through cancelled() or handled().
 */
#include "chromium/event_args_win.h"

#include "chromium/text_win.h"

namespace chromium {

namespace {

// The program gets its own copy of the text and, by WebView2's contract, frees it with
// CoTaskMemFree; a null copy is reported as out of memory.
HRESULT handOut(const std::string& text, LPWSTR* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = toTaskMemText(text);
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
}

// For a bool and a BOOL* the language prefers this plain overload to the template below, which
// would match equally well.
HRESULT handOut(bool flag, BOOL* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = flag ? TRUE : FALSE;
    return S_OK;
}

// A number handed out as the ABI's own type: an enumeration, or UINT.
template <typename Out, typename In> HRESULT handOut(In number, Out* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = static_cast<Out>(number);
    return S_OK;
}

} // namespace

HRESULT NavigationStartingArgs::get_Uri(LPWSTR* value) noexcept { return handOut(uri, value); }
HRESULT NavigationStartingArgs::get_IsUserInitiated(BOOL* value) noexcept { return handOut(user, value); }
HRESULT NavigationStartingArgs::get_IsRedirected(BOOL* value) noexcept { return handOut(redirected, value); }
HRESULT NavigationStartingArgs::put_Cancel(BOOL value) noexcept {
    // A BOOL is an int, so whatever is not zero counts as yes: 2 cancels just as TRUE does.
    cancel = value != FALSE;
    return S_OK;
}

HRESULT NavigationCompletedArgs::get_IsSuccess(BOOL* value) noexcept { return handOut(success, value); }
HRESULT NavigationCompletedArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) noexcept {
    // Naming the type selects the template, which casts the stored int32_t to the enumeration.
    return handOut<COREWEBVIEW2_WEB_ERROR_STATUS>(status, value);
}

HRESULT NewWindowRequestedArgs::get_Uri(LPWSTR* value) noexcept { return handOut(uri, value); }
HRESULT NewWindowRequestedArgs::put_Handled(BOOL value) noexcept {
    isHandled = value != FALSE;
    return S_OK;
}

HRESULT AcceleratorKeyPressedArgs::get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* value) noexcept {
    return handOut<COREWEBVIEW2_KEY_EVENT_KIND>(kind, value);
}
HRESULT AcceleratorKeyPressedArgs::get_VirtualKey(UINT* value) noexcept {
    return handOut<UINT>(virtualKey, value);
}

HRESULT MoveFocusRequestedArgs::get_Reason(COREWEBVIEW2_MOVE_FOCUS_REASON* value) noexcept {
    return handOut<COREWEBVIEW2_MOVE_FOCUS_REASON>(reason, value);
}
HRESULT MoveFocusRequestedArgs::get_Handled(BOOL* value) noexcept { return handOut(isHandled, value); }
HRESULT MoveFocusRequestedArgs::put_Handled(BOOL value) noexcept {
    isHandled = value != FALSE;
    return S_OK;
}

HRESULT ProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) noexcept {
    return handOut<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind, value);
}

} // namespace chromium
