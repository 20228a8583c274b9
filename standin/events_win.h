#pragma once
// The program's handlers for the stand-in's events: held from the add_ call until the object raising the
// event goes, and called in the order they were added.

#include "standin/objects_win.h"
#include "standin/trace.h"

#include <windows.h>

#include <eventtoken.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// The handlers of one event; `name` is the handler interface's short name in the trace.
template <class Handler> class Handlers {
  public:
    explicit Handlers(const char* name) : name_(name) {}

    void add(Handler* handler) { list_.push_back(takeHandler(name_, handler)); }

    // A handler added by another handler meanwhile is called from the next event on.
    template <class Sender, class Args> void raise(Sender* sender, Args* args) {
        auto round = list_;
        for (auto& handler : round)
            handler->Invoke(sender, args);
    }

    // Called by the owner as it goes, so the trace shows the drops where they happen.
    void dropAll() {
        for (auto& handler : list_)
            dropHandler(name_, handler);
        list_.clear();
    }

  private:
    const char* name_;
    std::vector<Microsoft::WRL::ComPtr<Handler>> list_;
};

// What every call of a closed view answers: "all methods fail" once Close has run or the view's browser
// process has exited.
inline constexpr HRESULT closedViewResult = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// A stand-in object that raises events. Its tokens count up across all of its events; nothing removes a
// handler, so the program never hands one back.
template <class Derived, class Interface> class EventSource : public Object<Derived, Interface> {
  public:
    // Closed by the program, or by its browser's exit: every call answers closedViewResult.
    bool closed() const { return closed_; }
    void markClosed() { closed_ = true; }

  protected:
    using Object<Derived, Interface>::Object;
    ~EventSource() = default;

    // S_OK, or the answer of a closed view.
    HRESULT whenClosed() const { return closed_ ? closedViewResult : S_OK; }

    // The scenario's refusal of this call. A view refuses a call so when its browser has died under it: from
    // then on it is closed, and its ProcessFailed comes later.
    HRESULT scriptedFailure(const char* method) {
        HRESULT refused = Object<Derived, Interface>::scriptedFailure(method);
        if (refused == closedViewResult && !closed_)
            static_cast<Derived*>(this)->browserExited();
        return refused;
    }

    template <class Handler>
    HRESULT subscribe(const char* method, Handlers<Handler>& handlers, Handler* handler,
                      EventRegistrationToken* token) {
        this->traceCall(method, "handler=" + traceSet(handler));
        if (HRESULT refused = scriptedFailure(method); FAILED(refused))
            return refused;
        if (closed_)
            return closedViewResult;
        if (!handler || !token)
            return E_INVALIDARG;
        handlers.add(handler);
        token->value = static_cast<INT64>(++lastToken_);
        return S_OK;
    }

  private:
    uint64_t lastToken_ = 0;
    bool closed_ = false;
};

} // namespace standin
