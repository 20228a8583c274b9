/*
 * Joins the chosen root and the fixed tail as text.
 */
#include "browser/profile_folder.h"

std::wstring profileFolderFrom(std::wstring_view localAppData, std::wstring_view knownFolder) {
    std::wstring_view root = !localAppData.empty() ? localAppData : knownFolder;
    // The tail alone would resolve against the current drive's root.
    if (root.empty())
        return {};
    std::wstring folder(root);
    folder += profileFolderTail;
    return folder;
}
