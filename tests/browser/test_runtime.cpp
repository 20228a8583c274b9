// A runtime library of the tests' own, copied under the names the checkout looks for (WebView2Loader.dll
// beside the program, EmbeddedBrowserWebView.dll in a registered runtime folder). Each entry point writes one
// line naming itself and what it was given to the file in QUILLMOOR_TEST_RUNTIME_LOG, then refuses, so the
// checkout ends with "NORUNTIME" and the test reads who was asked.

#include <unknwn.h>
#include <windows.h>

#include <string>

struct ICoreWebView2EnvironmentOptions;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

namespace {

// Not a value any real runtime returns, so nothing else can be mistaken for this library's answer.
constexpr HRESULT refusal = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x5157);

std::string utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

// The folder this library was loaded from, so a test can tell two registered copies apart.
std::wstring ownFolder() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ownFolder), &self);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(self, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring textOrNull(PCWSTR text) {
    return text == nullptr ? std::wstring(L"(null)") : std::wstring(text);
}

void record(const std::wstring& line) {
    wchar_t logPath[1024] = {};
    if (GetEnvironmentVariableW(L"QUILLMOOR_TEST_RUNTIME_LOG", logPath, 1024) == 0)
        return;
    HANDLE log = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return;
    std::string bytes = utf8(line) + "\n";
    DWORD written = 0;
    WriteFile(log, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(log);
}

} // namespace

extern "C" __declspec(dllexport) HRESULT __stdcall CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    record(L"loader browser=" + textOrNull(browserExecutableFolder) + L" profile=" +
           textOrNull(userDataFolder) + L" options=" + (options ? L"set" : L"null") + L" handler=" +
           (handler ? L"set" : L"null") + L" from=" + ownFolder());
    return refusal;
}

extern "C" __declspec(dllexport) HRESULT __stdcall CreateWebViewEnvironmentWithOptionsInternal(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    record(L"installed check=" + std::to_wstring(checkRunningInstance ? 1 : 0) + L" type=" +
           std::to_wstring(runtimeType) + L" profile=" + textOrNull(userDataFolder) + L" options=" +
           (options ? L"set" : L"null") + L" handler=" + (handler ? L"set" : L"null") + L" from=" +
           ownFolder());
    return refusal;
}
