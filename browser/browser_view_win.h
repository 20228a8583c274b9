#pragma once
// The browser view's platform objects, held by the browser code alone: one counted reference each, taken when
// the controller arrives and dropped only when the entry returns normally.

#include "browser/webview2.h"

struct BrowserViewHandles {
    ICoreWebView2Controller* controller = nullptr;
    ICoreWebView2* webView = nullptr;
};

extern BrowserViewHandles browserView;
