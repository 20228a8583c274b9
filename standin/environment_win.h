#pragma once
// The environment: the first start-up hop, created by the DLL's exports, and the one that creates
// controllers.

#include "webview2/webview2.h"

namespace standin {

// Answers the program as the scenario's environment hop says: at once when it refuses, else later, from the
// message loop. `handler` is called once, then released.
HRESULT createEnvironment(const wchar_t* userDataFolder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

} // namespace standin
