#pragma once
// Finding the WebView2 runtime the way a shipped Windows program does, with nothing that can be planted in
// the current directory or on the search path: Microsoft's WebView2Loader.dll from the program's own folder,
// otherwise an installed Evergreen runtime named in the registry (the WebView2 Runtime, else an Edge preview
// channel's).

#include "webview2/webview2.h"

// Same contract as the loader's CreateCoreWebView2EnvironmentWithOptions: negative when no runtime could be
// asked (HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when none was found), else the handler runs later.
HRESULT createWebViewEnvironment(PCWSTR browserFolder, PCWSTR userDataFolder,
                                 ICoreWebView2EnvironmentOptions* options,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
