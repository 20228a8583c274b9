#pragma once
// The browser view's platform objects, held by the browser code alone: one counted reference each, taken when
// the controller arrives and dropped only when the entry returns normally.

#include "webview2/webview2.h"

struct BrowserViewHandles {
    ICoreWebView2Controller* controller = nullptr;
    ICoreWebView2* webView = nullptr;
};

extern BrowserViewHandles browserView;

// The view's browser or renderer died while the window was still hidden (a prepared start): nobody has seen
// anything yet, so the view is let go and asked for again, counted with the start-up's attempts.
void restartHiddenBrowserView();
