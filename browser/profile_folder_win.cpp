#include "browser/profile_folder.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

namespace {

constexpr DWORD localAppDataUnits = 260;

// A value that does not fit the buffer is not copied, and counts as none.
std::wstring localAppDataVariable() {
    wchar_t value[localAppDataUnits] = {};
    GetEnvironmentVariableW(L"LOCALAPPDATA", value, localAppDataUnits);
    value[localAppDataUnits - 1] = L'\0';
    return value;
}

// The shell is loaded only on this path (a parent that passes an environment of its own), so an ordinary
// start-up never pays for it.
std::wstring knownLocalAppDataFolder() {
    HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (shell == nullptr)
        return {};
    auto getKnownFolderPath = reinterpret_cast<decltype(&SHGetKnownFolderPath)>(
        reinterpret_cast<void*>(GetProcAddress(shell, "SHGetKnownFolderPath")));
    std::wstring folder;
    PWSTR path = nullptr;
    if (getKnownFolderPath != nullptr &&
        SUCCEEDED(getKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path)) && path != nullptr)
        folder = path;
    CoTaskMemFree(path);
    return folder;
}

} // namespace

std::wstring profileFolder() {
    std::wstring variable = localAppDataVariable();
    if (!variable.empty())
        return profileFolderFrom(variable, {});
    return profileFolderFrom({}, knownLocalAppDataFolder());
}
