#pragma once
// The base of the checkout's WebView2 callbacks: a heap object implementing exactly one handler interface,
// whose Invoke forwards to a plain function. It lives as long as someone holds a reference: it starts with
// the creator's one, which the creator drops right after handing the object to the platform, so from then on
// the platform alone keeps it alive. Invoke comes on the UI thread, but the platform promises nothing about
// the thread that adds or drops a reference, so the count is interlocked, as every COM object's is.

#include "webview2/webview2.h"

template <typename Interface, typename Derived> class ComHandler : public Interface {
  public:
    ComHandler(const ComHandler&) = delete;
    ComHandler& operator=(const ComHandler&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override {
        if (object == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(Interface))) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() noexcept override {
        return static_cast<ULONG>(InterlockedIncrement(&references));
    }

    ULONG STDMETHODCALLTYPE Release() noexcept override {
        LONG left = InterlockedDecrement(&references);
        if (left == 0)
            delete static_cast<Derived*>(this);
        return static_cast<ULONG>(left);
    }

  protected:
    ComHandler() = default;
    // Not virtual: that would add a slot to the interface's vtable. Release deletes through Derived.
    ~ComHandler() = default;

  private:
    LONG volatile references = 1;
};

// A handler that owns nothing: Invoke(first, second) calls `handle(first, second)`.
template <typename Interface, typename First, typename Second, HRESULT (*handle)(First, Second)>
class ForwardingHandler final
    : public ComHandler<Interface, ForwardingHandler<Interface, First, Second, handle>> {
  public:
    ForwardingHandler() = default;
    HRESULT STDMETHODCALLTYPE Invoke(First first, Second second) noexcept override {
        return handle(first, second);
    }
};
