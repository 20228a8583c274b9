// A WebView2Loader.dll of the window tests' own: it takes the checkout's request for a browser environment
// and never answers, so the window stays up with its footer and message loop and no browser view, whatever
// runtime the machine has or lacks.
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR, void*, void*) {
    return S_OK;
}
