#pragma once
// The reference counting that every stand-in object shares, and the program's handler objects it holds, both
// kept on lists so the end of the process can report what is still alive; and the traced getters and setters
// the objects answer the program with.

#include "standin/scenario_win.h"
#include "standin/text_win.h"
#include "standin/trace.h"

#include <windows.h>

#include <objbase.h>
#include <wrl/client.h>

#include <string>
#include <vector>

namespace standin {

struct LiveObject {
    const char* name;
    ULONG refs;
};

// The stand-in's own objects not yet finally released.
std::vector<LiveObject*>& liveObjects();

// A program object the stand-in holds a reference on (a handler), with the interface's short name.
struct HeldHandler {
    const char* name;
    IUnknown* object;
};
std::vector<HeldHandler>& heldHandlers();

// Writes "end", then one "alive" line per live object and one "held" line per held handler.
void traceEndOfProcess();
// The same report at any moment, after a "report" line: a program that ends itself with TerminateProcess
// never lets the end's come.
void traceReport();

// A counted pointer that takes over a reference already counted. (mingw-w64's ComPtr::Attach adds one more,
// unlike Microsoft's, so it is not used.)
template <class T> Microsoft::WRL::ComPtr<T> adopt(T* counted) {
    Microsoft::WRL::ComPtr<T> pointer;
    *pointer.GetAddressOf() = counted;
    return pointer;
}

// Takes a reference on a program's handler; the trace shows the count the handler's AddRef reports.
template <class Handler> Microsoft::WRL::ComPtr<Handler> takeHandler(const char* name, Handler* handler) {
    ULONG refs = handler->AddRef();
    Microsoft::WRL::ComPtr<Handler> held = adopt(handler);
    heldHandlers().push_back({name, handler});
    traceLine(std::string("handler ") + name + " taken refs=" + std::to_string(refs));
    return held;
}

// Drops the reference takeHandler took; a count of 0 means the program's object is gone.
template <class Handler> void dropHandler(const char* name, Microsoft::WRL::ComPtr<Handler>& held) {
    Handler* handler = held.Detach();
    if (!handler)
        return;
    auto& list = heldHandlers();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->object == handler) {
            list.erase(it);
            break;
        }
    }
    ULONG refs = handler->Release();
    traceLine(std::string("handler ") + name + " dropped refs=" + std::to_string(refs));
}

// The IUnknown part of every stand-in object. Derived is the final class (deleted through it, so no virtual
// destructor adds slots); Interface the one interface it answers besides IUnknown.
template <class Derived, class Interface> class Object : public Interface {
  public:
    explicit Object(const char* name) : live_{name, 1} { liveObjects().push_back(&live_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override {
        if (!object)
            return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++live_.refs; }
    ULONG STDMETHODCALLTYPE Release() noexcept override {
        ULONG refs = --live_.refs;
        if (refs == 0) {
            traceLine(std::string("final ") + live_.name);
            std::erase(liveObjects(), &live_);
            delete static_cast<Derived*>(this);
        }
        return refs;
    }

  protected:
    ~Object() = default;

    void traceCall(const char* method, const std::string& arguments = {}) const {
        std::string line = std::string("call ") + live_.name + "." + method;
        if (!arguments.empty())
            line += " " + arguments;
        traceLine(line);
    }
    // The failure the scenario makes this call answer with (a view gone under the program), or S_OK.
    HRESULT scriptedFailure(const char* method) const { return scriptedRefusal(live_.name, method); }
    HRESULT notImplemented(const char* method) const {
        traceCall(method, "notimpl=1");
        return E_NOTIMPL;
    }
    // A getter of a number or a BOOL, traced with what it hands out (a bool as 0 or 1).
    template <class Out, class Value> HRESULT answer(const char* method, Out* out, Value value) const {
        traceCall(method, "result=" + std::to_string(value));
        if (!out)
            return E_POINTER;
        *out = static_cast<Out>(value);
        return S_OK;
    }
    // A getter of a text: a copy the caller frees with CoTaskMemFree, as WebView2 hands them out.
    HRESULT answerText(const char* method, LPWSTR* out, const std::string& text) const {
        traceCall(method, "result=" + traceText(text));
        if (!out)
            return E_POINTER;
        *out = toTaskMemText(text);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    // A getter of an object the stand-in holds: the caller gets a reference of its own.
    template <class Out, class Held>
    HRESULT answerObject(const char* method, Out** out, const Microsoft::WRL::ComPtr<Held>& held) const {
        traceCall(method);
        if (!out)
            return E_POINTER;
        return held.CopyTo(out);
    }
    // A setter, traced with the value as the program passed it.
    HRESULT accept(const char* method, BOOL value) const {
        traceCall(method, "value=" + std::to_string(value));
        return S_OK;
    }

  private:
    LiveObject live_;
};

template <class T, class... Args> Microsoft::WRL::ComPtr<T> makeObject(Args&&... args) {
    return adopt(new T(static_cast<Args&&>(args)...));
}

} // namespace standin

// A slot the program's declarations hold as a placeholder: answered, traced under its real name, not done.
#define STANDIN_PLACEHOLDER(n, method)                                                                       \
    HRESULT STDMETHODCALLTYPE unusedSlot##n() noexcept override { return notImplemented(#method); }
// A slot past the program's declarations, kept so the table is as long as the runtime's.
#define STANDIN_EXTRA_SLOT(method)                                                                           \
    virtual HRESULT STDMETHODCALLTYPE method() noexcept { return notImplemented(#method); }
