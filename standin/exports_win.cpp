// The DLL's entry points: the loader's export, so the DLL can sit beside a program as WebView2Loader.dll, and
// the installed runtime's, so a Wine prefix can hold it as the Evergreen runtime.

#include "standin/environment_win.h"
#include "standin/objects_win.h"
#include "standin/queue_win.h"
#include "standin/scenario_win.h"
#include "standin/text_win.h"
#include "standin/trace.h"
#include "webview2/webview2.h"

#include <objbase.h>

#include <string>

using namespace standin;

namespace {

const char* apartmentName() {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    if (FAILED(CoGetApartmentType(&type, &qualifier)))
        return "none";
    switch (type) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA:
        return "sta";
    case APTTYPE_MTA:
        return "mta";
    default:
        return "other";
    }
}

// Both entry points do the same; `given` is what only this one is passed, traced before the rest.
HRESULT createTraced(const char* name, const std::string& given, PCWSTR userDataFolder, const void* options,
                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    loadScenario();
    traceLine(std::string("call ") + name + " " + given + " userDataFolder=" + traceWide(userDataFolder) +
              " options=" + traceSet(options) + " handler=" + traceSet(handler) +
              " apartment=" + apartmentName());
    HRESULT result = createEnvironment(userDataFolder, handler);
    traceLine(std::string("return ") + name + " result=" + traceHex(static_cast<unsigned long>(result)));
    return result;
}

} // namespace

extern "C" HRESULT STDMETHODCALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    return createTraced("Loader.CreateCoreWebView2EnvironmentWithOptions",
                        "browserFolder=" + traceWide(browserExecutableFolder), userDataFolder, options,
                        handler);
}

extern "C" HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    return createTraced("Runtime.CreateWebViewEnvironmentWithOptionsInternal",
                        "checkRunningInstance=" + traceFlag(checkRunningInstance) +
                            " runtimeType=" + std::to_string(runtimeType),
                        userDataFolder, options, handler);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        standinModule = module;
        DisableThreadLibraryCalls(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        // Runs on ExitProcess as well as on unloading; TerminateProcess skips it.
        traceEndOfProcess();
        if (scenario().hangsWhenUnloaded) {
            traceLine("unload hangs");
            Sleep(INFINITE);
        }
    }
    return TRUE;
}
