/*
 * Runs profileFolderFrom over pairs of base folders and compares the joined path: LOCALAPPDATA
 * wins when it has text, the known folder stands in when it is empty, and two empty bases give an
 * empty result.
 */
#include <gtest/gtest.h>

#include "browser/profile_folder.h"

namespace {

TEST(ProfileFolderFrom, Table) {
    // clang-format off
    const struct {
        const char* name;
        std::wstring_view localAppData;
        std::wstring_view knownFolder;
        std::wstring folder;
    } rows[] = {
        {"LOCALAPPDATA wins", L"C:\\Users\\ann\\AppData\\Local", L"D:\\elsewhere",
         L"C:\\Users\\ann\\AppData\\Local\\Quillmoor\\checkout-profile"},
        {"the known folder without LOCALAPPDATA", L"", L"C:\\Users\\ann\\AppData\\Local",
         L"C:\\Users\\ann\\AppData\\Local\\Quillmoor\\checkout-profile"},
        {"joined as they are", L"C:\\odd\\", L"", L"C:\\odd\\\\Quillmoor\\checkout-profile"},
        {"neither: no folder, never the drive's root", L"", L"", L""},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(profileFolderFrom(row.localAppData, row.knownFolder), row.folder);
    }
}

} // namespace
