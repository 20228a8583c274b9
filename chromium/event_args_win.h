/*
 * Small COM objects, one class per event, that carry an event's data to the program's handlers.
 * The constructor stores the values and the interface's getters hand them out; where the program
 * may answer, a setter stores a bool that a plain accessor outside the interface gives back.
 * Controller::raiseMoveFocusRequested shows the order: create the object with its first reference,
 * adopt it, run the handlers, then read the answer.
 */
#pragma once
// The arguments of the events the view raises: plain values the bridge reported, and the program's
// answers (cancel, handled) read back after its handlers ran.

#include <cstdint>
#include <string>

#include "chromium/com_object_win.h"

namespace chromium {

class NavigationStartingArgs final
    : public ComObject<NavigationStartingArgs, ICoreWebView2NavigationStartingEventArgs> {
  public:
    NavigationStartingArgs(std::string uri, bool user, bool redirected)
        : uri(std::move(uri)), user(user), redirected(redirected) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) noexcept override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) noexcept override;
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) noexcept override;
    // Methods must stand in the interface's own order. The numbers count its slots from 0, with
    // IUnknown in 0 to 2: get_Uri is 3, get_IsRedirected 5, so the headers are 6. A call to a
    // placeholder gets E_NOTIMPL.
    CHROMIUM_NOT_DONE(6) // get_RequestHeaders
    CHROMIUM_NOT_DONE(7) // get_Cancel
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) noexcept override;
    bool cancelled() const { return cancel; }

  private:
    std::string uri;
    bool user;
    bool redirected;
    // Stays false unless a handler calls put_Cancel. Handlers given the same object share this
    // flag, so the last one to set it decides.
    bool cancel = false;
};

class NavigationCompletedArgs final
    : public ComObject<NavigationCompletedArgs, ICoreWebView2NavigationCompletedEventArgs> {
  public:
    NavigationCompletedArgs(bool success, int32_t status) : success(success), status(status) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) noexcept override;
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) noexcept override;

  private:
    bool success;
    // Kept as a plain number; get_WebErrorStatus casts it to the enumeration on the way out.
    int32_t status;
};

class NewWindowRequestedArgs final
    : public ComObject<NewWindowRequestedArgs, ICoreWebView2NewWindowRequestedEventArgs> {
  public:
    explicit NewWindowRequestedArgs(std::string uri) : uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) noexcept override;
    CHROMIUM_NOT_DONE(4) // put_NewWindow
    CHROMIUM_NOT_DONE(5) // get_NewWindow
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) noexcept override;
    bool handled() const { return isHandled; }

  private:
    std::string uri;
    bool isHandled = false;
};

// Carries no answer: Controller::raiseKey reads nothing back once the handlers have run.
class AcceleratorKeyPressedArgs final
    : public ComObject<AcceleratorKeyPressedArgs, ICoreWebView2AcceleratorKeyPressedEventArgs> {
  public:
    AcceleratorKeyPressedArgs(int32_t kind, uint32_t virtualKey) : kind(kind), virtualKey(virtualKey) {}
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* value) noexcept override;
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* value) noexcept override;

  private:
    int32_t kind;
    uint32_t virtualKey;
};

class MoveFocusRequestedArgs final
    : public ComObject<MoveFocusRequestedArgs, ICoreWebView2MoveFocusRequestedEventArgs> {
  public:
    explicit MoveFocusRequestedArgs(int32_t reason) : reason(reason) {}
    HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_MOVE_FOCUS_REASON* value) noexcept override;
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) noexcept override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) noexcept override;
    bool handled() const { return isHandled; }

  private:
    int32_t reason;
    // Read once, right after the handlers return: TRUE makes the controller send "focusmoved" with
    // "1", otherwise "0". A handler that keeps the object and sets this later changes nothing.
    bool isHandled = false;
};

// Reports only; the program has nothing to answer here.
class ProcessFailedArgs final : public ComObject<ProcessFailedArgs, ICoreWebView2ProcessFailedEventArgs> {
  public:
    explicit ProcessFailedArgs(int32_t kind) : kind(kind) {}
    HRESULT STDMETHODCALLTYPE
    get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) noexcept override;

  private:
    int32_t kind;
};

} // namespace chromium
