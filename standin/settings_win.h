/*
 * Implements ICoreWebView2Settings on top of Object. The setters for web messages, default context
 * menus and host objects hand their value to accept under their own name and return its result;
 * macros fill the remaining slots.
 */
#pragma once
// The web view's settings: the program switches features off here; the stand-in has none of them to switch,
// so it traces what it is told.

#include "standin/objects_win.h"
#include "webview2/webview2.h"

namespace standin {

// Has no fields of its own: a value set here goes to accept and is not stored in this class.
class Settings final : public Object<Settings, ICoreWebView2Settings> {
  public:
    Settings() : Object("Settings") {}

    // The numbers follow on from the three IUnknown methods, which take slots 0 to 2; the setters
    // written out below fill the gaps at 6, 14 and 16.
    STANDIN_PLACEHOLDER(3, get_IsScriptEnabled)
    STANDIN_PLACEHOLDER(4, put_IsScriptEnabled)
    STANDIN_PLACEHOLDER(5, get_IsWebMessageEnabled)
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) noexcept override {
        return accept("put_IsWebMessageEnabled", value);
    }
    STANDIN_PLACEHOLDER(7, get_AreDefaultScriptDialogsEnabled)
    STANDIN_PLACEHOLDER(8, put_AreDefaultScriptDialogsEnabled)
    STANDIN_PLACEHOLDER(9, get_IsStatusBarEnabled)
    STANDIN_PLACEHOLDER(10, put_IsStatusBarEnabled)
    STANDIN_PLACEHOLDER(11, get_AreDevToolsEnabled)
    STANDIN_PLACEHOLDER(12, put_AreDevToolsEnabled)
    STANDIN_PLACEHOLDER(13, get_AreDefaultContextMenusEnabled)
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) noexcept override {
        return accept("put_AreDefaultContextMenusEnabled", value);
    }
    STANDIN_PLACEHOLDER(15, get_AreHostObjectsAllowed)
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) noexcept override {
        return accept("put_AreHostObjectsAllowed", value);
    }
    STANDIN_EXTRA_SLOT(get_IsZoomControlEnabled)
    STANDIN_EXTRA_SLOT(put_IsZoomControlEnabled)
    STANDIN_EXTRA_SLOT(get_IsBuiltInErrorPageEnabled)
    STANDIN_EXTRA_SLOT(put_IsBuiltInErrorPageEnabled)
};

} // namespace standin
