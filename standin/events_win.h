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

// A stand-in object that raises events. Its tokens count up across all of its events; nothing removes a
// handler, so the program never hands one back.
template <class Derived, class Interface> class EventSource : public Object<Derived, Interface> {
  protected:
    using Object<Derived, Interface>::Object;
    ~EventSource() = default;

    template <class Handler>
    HRESULT subscribe(const char* method, Handlers<Handler>& handlers, Handler* handler,
                      EventRegistrationToken* token) {
        this->traceCall(method, "handler=" + traceSet(handler));
        if (HRESULT refused = this->scriptedFailure(method); FAILED(refused))
            return refused;
        if (!handler || !token)
            return E_INVALIDARG;
        handlers.add(handler);
        token->value = static_cast<INT64>(++lastToken_);
        return S_OK;
    }

  private:
    uint64_t lastToken_ = 0;
};

} // namespace standin
