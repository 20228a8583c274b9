#pragma once
// The IUnknown part of every object of this runtime: one interface besides IUnknown, a plain count (every
// call arrives on the UI thread), deleted through its final class so no virtual destructor adds a slot.

#include <wrl/client.h>

#include "webview2/webview2.h"

namespace chromium {

template <class Derived, class Interface> class ComObject : public Interface {
  public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override {
        if (object == nullptr)
            return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() noexcept override {
        ULONG left = --refs;
        if (left == 0)
            delete static_cast<Derived*>(this);
        return left;
    }

  protected:
    ~ComObject() = default;

  private:
    ULONG refs = 1;
};

// A counted pointer that takes over a reference already counted (mingw-w64's ComPtr::Attach adds one).
template <class T> Microsoft::WRL::ComPtr<T> adopt(T* counted) {
    Microsoft::WRL::ComPtr<T> pointer;
    *pointer.GetAddressOf() = counted;
    return pointer;
}

// What every method of a closed view answers.
inline constexpr HRESULT closedViewResult = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

} // namespace chromium

// A slot the program's declarations hold as a placeholder: there, but not done.
#define CHROMIUM_NOT_DONE(n)                                                                                 \
    HRESULT STDMETHODCALLTYPE unusedSlot##n() noexcept override { return E_NOTIMPL; }
