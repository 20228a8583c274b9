/*
 * Small COM objects that carry one event to the program and its answer back. The facts are set in
 * the constructor and have no setter; a handler reads them through the getters, while a put_
 * method records the reply in a plain bool that the raising code reads through a non-virtual
 * accessor. Handlers::raise passes the same object to each handler in turn, so they share that
 * bool and the last put_ call decides. Nothing resets the reply, so an object serves one event.
 */
#pragma once
// The event arguments the stand-in hands to the program's handlers: what happened, and the program's answer
// (cancel, handled) for the web view to read once the handlers have run.

#include "standin/objects_win.h"
#include "webview2/webview2.h"

#include <cstdint>
#include <string>
#include <utility>

namespace standin {

// Besides the reply, it keeps the navigation's id for the raising code, which reads both without a
// COM call.
class NavigationStartingArgs final
    : public Object<NavigationStartingArgs, ICoreWebView2NavigationStartingEventArgs> {
  public:
    NavigationStartingArgs(std::string uri, bool user, bool redirected, uint64_t id)
        : Object("NavigationStartingArgs"), uri_(std::move(uri)), user_(user), redirected_(redirected),
          id_(id) {}

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) noexcept override {
        return answerText("get_Uri", uri, uri_);
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) noexcept override {
        return answer("get_IsUserInitiated", value, user_);
    }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) noexcept override {
        return answer("get_IsRedirected", value, redirected_);
    }
    // The number is the method's place in the interface's table, after IUnknown's 0 to 2: get_Uri
    // is 3, get_IsUserInitiated 4, get_IsRedirected 5, so this is 6. COM callers find a method by
    // its place, so the numbers must keep step with the interface.
    STANDIN_PLACEHOLDER(6, get_RequestHeaders)
    STANDIN_PLACEHOLDER(7, get_Cancel)
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) noexcept override {
        // BOOL is an int, so any nonzero value cancels: 2 is stored as true, and a later FALSE
        // takes it back. It is stored before accept runs, so accept's result does not alter the
        // reply.
        cancel_ = cancel != FALSE;
        return accept("put_Cancel", cancel);
    }
    STANDIN_EXTRA_SLOT(get_NavigationId)

    bool cancelled() const { return cancel_; }
    uint64_t id() const { return id_; }

  private:
    std::string uri_;
    bool user_;
    bool redirected_;
    uint64_t id_;
    bool cancel_ = false;
};

// Success and status are stored as given and not checked against each other, so the caller must
// pass a pair that agrees.
class NavigationCompletedArgs final
    : public Object<NavigationCompletedArgs, ICoreWebView2NavigationCompletedEventArgs> {
  public:
    NavigationCompletedArgs(bool success, int32_t status)
        : Object("NavigationCompletedArgs"), success_(success), status_(status) {}

    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) noexcept override {
        return answer("get_IsSuccess", value, success_);
    }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) noexcept override {
        return answer("get_WebErrorStatus", value, status_);
    }
    STANDIN_EXTRA_SLOT(get_NavigationId)

  private:
    bool success_;
    int32_t status_;
};

class NewWindowRequestedArgs final
    : public Object<NewWindowRequestedArgs, ICoreWebView2NewWindowRequestedEventArgs> {
  public:
    explicit NewWindowRequestedArgs(std::string uri)
        : Object("NewWindowRequestedArgs"), uri_(std::move(uri)) {}

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) noexcept override {
        return answerText("get_Uri", uri, uri_);
    }
    STANDIN_PLACEHOLDER(4, put_NewWindow)
    STANDIN_PLACEHOLDER(5, get_NewWindow)
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) noexcept override {
        handled_ = handled != FALSE;
        return accept("put_Handled", handled);
    }
    STANDIN_EXTRA_SLOT(get_Handled)
    STANDIN_EXTRA_SLOT(get_IsUserInitiated)
    STANDIN_EXTRA_SLOT(GetDeferral)
    STANDIN_EXTRA_SLOT(get_WindowFeatures)

    bool handled() const { return handled_; }

  private:
    std::string uri_;
    // Stays false when no handler answers, so handled() then reports the request as unhandled.
    bool handled_ = false;
};

// Goes one way: with no reply field, the raising code cannot learn from this object whether a
// handler took the key.
class AcceleratorKeyPressedArgs final
    : public Object<AcceleratorKeyPressedArgs, ICoreWebView2AcceleratorKeyPressedEventArgs> {
  public:
    AcceleratorKeyPressedArgs(int32_t kind, uint32_t virtualKey)
        : Object("AcceleratorKeyPressedArgs"), kind_(kind), virtualKey_(virtualKey) {}

    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) noexcept override {
        return answer("get_KeyEventKind", kind, kind_);
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtualKey) noexcept override {
        return answer("get_VirtualKey", virtualKey, virtualKey_);
    }
    STANDIN_EXTRA_SLOT(get_KeyEventLParam)
    STANDIN_EXTRA_SLOT(get_PhysicalKeyStatus)
    STANDIN_EXTRA_SLOT(get_Handled)
    STANDIN_EXTRA_SLOT(put_Handled)

  private:
    int32_t kind_;
    uint32_t virtualKey_;
};

class MoveFocusRequestedArgs final
    : public Object<MoveFocusRequestedArgs, ICoreWebView2MoveFocusRequestedEventArgs> {
  public:
    explicit MoveFocusRequestedArgs(int32_t reason) : Object("MoveFocusRequestedArgs"), reason_(reason) {}

    HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_MOVE_FOCUS_REASON* reason) noexcept override {
        return answer("get_Reason", reason, static_cast<COREWEBVIEW2_MOVE_FOCUS_REASON>(reason_));
    }
    // Shows a later handler an earlier one's reply: after the first puts TRUE, the second reads
    // TRUE here, and if it then puts FALSE, handled() ends up false.
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) noexcept override {
        return answer("get_Handled", handled, handled_ ? TRUE : FALSE);
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) noexcept override {
        handled_ = handled != FALSE;
        return accept("put_Handled", handled);
    }

    bool handled() const { return handled_; }

  private:
    int32_t reason_;
    bool handled_ = false;
};

// A process of the runtime failed. `readable` false: reading the kind fails, and nothing is written.
class ProcessFailedArgs final : public Object<ProcessFailedArgs, ICoreWebView2ProcessFailedEventArgs> {
  public:
    ProcessFailedArgs(int32_t kind, bool readable)
        : Object("ProcessFailedArgs"), kind_(kind), readable_(readable) {}

    HRESULT STDMETHODCALLTYPE
    get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) noexcept override {
        // Traced by hand because this path never reaches answer. The caller's variable keeps its
        // old value, so only the HRESULT tells the program that it got no kind.
        if (!readable_) {
            traceCall("get_ProcessFailedKind", "result=(failed)");
            return E_FAIL;
        }
        return answer("get_ProcessFailedKind", kind, kind_);
    }

  private:
    int32_t kind_;
    bool readable_;
};

} // namespace standin
