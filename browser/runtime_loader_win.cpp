#include "browser/runtime_loader_win.h"

#include <string>

namespace {

constexpr wchar_t loaderFileName[] = L"WebView2Loader.dll";
constexpr char loaderEntryPoint[] = "CreateCoreWebView2EnvironmentWithOptions";

// Where each installed channel names its version folder, most stable first, which is the order Microsoft's
// loader prefers them in: the WebView2 Runtime, then Edge Beta, Dev and Canary, which carry the same runtime.
constexpr const wchar_t* runtimeClientStateKeys[] = {
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};
constexpr wchar_t runtimeVersionFolderValue[] = L"EBWebView";
constexpr char runtimeEntryPoint[] = "CreateWebViewEnvironmentWithOptionsInternal";
constexpr int evergreenRuntime = 0;

#if defined(__aarch64__) || defined(_M_ARM64)
constexpr wchar_t runtimeLibraryTail[] = L"\\EBWebView\\arm64\\EmbeddedBrowserWebView.dll";
#elif defined(__x86_64__) || defined(_M_X64)
constexpr wchar_t runtimeLibraryTail[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
#else
constexpr wchar_t runtimeLibraryTail[] = L"\\EBWebView\\x86\\EmbeddedBrowserWebView.dll";
#endif

// The folder this program was started from, with its trailing backslash; empty when it cannot be had.
std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
    std::wstring::size_type slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return {};
    path.resize(slash + 1);
    return path;
}

// Only a full path is ever handed to LoadLibraryExW: a relative one would be tried against search folders.
bool isFullPath(const std::wstring& path) {
    bool drive = path.size() >= 3 &&
                 ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                 path[1] == L':' && path[2] == L'\\';
    bool share = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\';
    return drive || share;
}

FARPROC findEntryPoint(const std::wstring& library, DWORD searchFlags, const char* name) {
    HMODULE module = LoadLibraryExW(library.c_str(), nullptr, searchFlags);
    if (module == nullptr)
        return nullptr;
    FARPROC entry = GetProcAddress(module, name);
    // On success the library stays loaded for the life of the process: the environment lives in it.
    if (entry == nullptr)
        FreeLibrary(module);
    return entry;
}

// The loader's entry point from WebView2Loader.dll beside the program. Its own dependencies come from the
// same folder or System32, never from the current directory or PATH.
CreateCoreWebView2EnvironmentWithOptionsFn findLoader() {
    std::wstring folder = programFolder();
    if (folder.empty() || !isFullPath(folder))
        return nullptr;
    FARPROC entry =
        findEntryPoint(folder + loaderFileName,
                       LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32, loaderEntryPoint);
    return reinterpret_cast<CreateCoreWebView2EnvironmentWithOptionsFn>(reinterpret_cast<void*>(entry));
}

// One channel's version folder from one registry root; empty when it is not there or not text.
std::wstring runtimeVersionFolder(HKEY root, const wchar_t* clientStateKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, clientStateKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return {};
    std::wstring folder;
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, runtimeVersionFolderValue, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        type == REG_SZ && bytes >= sizeof(wchar_t)) {
        folder.assign(bytes / sizeof(wchar_t), L'\0');
        DWORD read = bytes;
        if (RegQueryValueExW(key, runtimeVersionFolderValue, nullptr, &type,
                             reinterpret_cast<BYTE*>(folder.data()), &read) == ERROR_SUCCESS &&
            type == REG_SZ && read <= bytes) {
            // A registry string need not end in NUL, and may hold several; the text is up to the first.
            folder.resize(read / sizeof(wchar_t));
            folder.resize(folder.find(L'\0') == std::wstring::npos ? folder.size() : folder.find(L'\0'));
        } else {
            folder.clear();
        }
    }
    RegCloseKey(key);
    return folder;
}

// The installed runtime's own entry point. The channel decides first, so a stable runtime installed per user
// wins over a preview channel installed machine-wide; within a channel the machine-wide installation comes
// first. An entry whose folder holds no usable runtime (an uninstall leaves them behind) is passed over.
CreateWebViewEnvironmentWithOptionsInternalFn findInstalledRuntime() {
    for (const wchar_t* clientStateKey : runtimeClientStateKeys) {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            std::wstring folder = runtimeVersionFolder(root, clientStateKey);
            if (folder.empty() || !isFullPath(folder))
                continue;
            // The runtime's own dependencies sit beside it.
            FARPROC entry = findEntryPoint(folder + runtimeLibraryTail,
                                           LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32,
                                           runtimeEntryPoint);
            if (entry != nullptr)
                return reinterpret_cast<CreateWebViewEnvironmentWithOptionsInternalFn>(
                    reinterpret_cast<void*>(entry));
        }
    }
    return nullptr;
}

} // namespace

HRESULT createWebViewEnvironment(PCWSTR browserFolder, PCWSTR userDataFolder,
                                 ICoreWebView2EnvironmentOptions* options,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // When the loader is there, it decides: it knows every way a runtime can be installed, and a failure it
    // reports is the answer rather than a reason to look elsewhere.
    if (CreateCoreWebView2EnvironmentWithOptionsFn loader = findLoader())
        return loader(browserFolder, userDataFolder, options, handler);

    // The runtime's own entry point has no place for a browser folder: it always means the installed one.
    if (browserFolder == nullptr) {
        if (CreateWebViewEnvironmentWithOptionsInternalFn runtime = findInstalledRuntime()) {
            // Every COM interface pointer is an IUnknown pointer.
            return runtime(true, evergreenRuntime, userDataFolder, reinterpret_cast<IUnknown*>(options),
                           handler);
        }
    }
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}
