// wide_paths_test.cpp: the kit's file calls with names in any script, and the settings folder in
// the form the module's narrow interface can open. On Windows the names are UTF-8 inside and must
// reach the file system as the same characters, which is checked through std::filesystem's own wide
// calls, not through the kit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hostkit/file_paths.h"
#include "hostkit/settings_store.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Names as a user in Japan, Russia, France or anywhere with emoji gives them.
const char* const kNames[] = {"写真 テスト", "Фотография", "Été à Noël", "🙂 smile",
                              "mixed 李明 Ёлка é 🙂"};

fs::path OnDisk(const std::string& utf8) {
    return fs::u8path(utf8);
}

int EntriesIn(const std::string& folder) {
    int count = 0;
    for (auto it = fs::directory_iterator(OnDisk(folder)); it != fs::directory_iterator(); ++it)
        ++count;
    return count;
}

std::vector<unsigned char> ReadThroughKit(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* file = OpenFileForReading(path);
    if (file == nullptr) return bytes;
    unsigned char buffer[256];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

// Paths past 260 characters are read, written and made by button-host under Wine in
// scripts/parity/windows_names.sh: std::filesystem, which these checks go through, stops at
// MAX_PATH in the Windows build.
TEST(WidePaths, FilesAndFoldersOfAnyName) {
    TempFolder temp;
    const std::vector<unsigned char> bytes = {'b', 'u', 't', 't', 'o', 'n', 0, 0xFF, '\n'};
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        std::string folder = temp.path() + name + kSeparator + name + kSeparator;
        std::string error;
        ASSERT_TRUE(MakeFolders(folder, &error)) << error;
        EXPECT_TRUE(IsFolder(folder));
        EXPECT_TRUE(fs::is_directory(OnDisk(folder))) << "made under another name";

        std::string file = folder + name + ".png";
        ASSERT_TRUE(ReplaceWholeFile(file, bytes.data(), bytes.size(), &error)) << error;
        EXPECT_TRUE(fs::is_regular_file(OnDisk(file))) << "written under another name";
        EXPECT_EQ(EntriesIn(folder), 1) << "the temporary file stayed";
        EXPECT_TRUE(PathExists(file));
        EXPECT_FALSE(IsFolder(file));
        std::int64_t size = -1;
        EXPECT_TRUE(FileSizeOf(file, &size));
        EXPECT_EQ(size, static_cast<std::int64_t>(bytes.size()));
        EXPECT_FALSE(FileSizeOf(folder, &size)) << "a folder has no file size";
        EXPECT_EQ(ReadThroughKit(file), bytes);

        // Replacing it again, then a write that cannot succeed (its target is a folder), whose
        // temporary file must go.
        ASSERT_TRUE(ReplaceWholeFile(file, "x", 1, &error)) << error;
        EXPECT_EQ(ReadThroughKit(file), std::vector<unsigned char>{'x'});
        std::string blocked = folder + "taken";
        ASSERT_TRUE(MakeFolders(blocked, &error)) << error;
        EXPECT_FALSE(ReplaceWholeFile(blocked, "x", 1, &error));
        EXPECT_EQ(error.rfind("cannot write " + blocked + ": ", 0), 0u) << error;
        EXPECT_EQ(EntriesIn(folder), 2) << "a failed write left its temporary file";

        EXPECT_TRUE(RemoveFileAt(file));
        EXPECT_FALSE(PathExists(file));
        EXPECT_FALSE(fs::exists(OnDisk(file)));
        EXPECT_EQ(OpenFileForReading(file), nullptr);
    }
}

// The module opens its settings file with the narrow C library calls, from the folder text it is
// handed: whatever the folder's name, that text must lead to the file the kit wrote.
TEST(WidePaths, TheModuleIsHandedASettingsFolderItCanOpen) {
    TempFolder temp;
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        std::string folder = temp.path() + name + kSeparator;
        std::string error;
        ASSERT_TRUE(WriteSettingsFile(folder, {17, 9, 70, 2}, &error)) << error;
        std::string text;
        ASSERT_TRUE(FolderForModule(folder, &text, &error)) << error;
        EXPECT_LE(text.size(), static_cast<size_t>(kMaxSettingsFolderLength));
        FILE* file = std::fopen((text + kSettingsFileName).c_str(), "rb");
        ASSERT_NE(file, nullptr) << "the module could not open " << text << kSettingsFileName;
        unsigned char bytes[kSettingsFileBytes] = {};
        EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), sizeof bytes);
        std::fclose(file);
        EXPECT_EQ(bytes[0], 17);
        EXPECT_EQ(bytes[8], 70);
    }
}

// A folder not made yet holds no settings, and the text handed for it must find none, even where
// a folder with a similar name does hold a file (the code page's nearest characters would give
// "Ete" for "Été").
TEST(WidePaths, AFolderNotMadeYetLeadsTheModuleToNoFile) {
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(WriteSettingsFile(temp.path() + "Ete" + kSeparator, kDefaultSettings, &error));
    ASSERT_TRUE(WriteSettingsFile(temp.path() + "_" + kSeparator, kDefaultSettings, &error));
    for (const char* name : {"Ēte", "写真", "Ёлка 🙂"}) {
        SCOPED_TRACE(name);
        std::string folder = temp.path() + name + kSeparator + "Button" + kSeparator;
        std::string text;
        ASSERT_TRUE(FolderForModule(folder, &text, &error)) << error;
        FILE* file = std::fopen((text + kSettingsFileName).c_str(), "rb");
        EXPECT_EQ(file, nullptr) << text << " leads to a settings file";
        if (file != nullptr) std::fclose(file);
        EXPECT_FALSE(fs::exists(OnDisk(temp.path() + name))) << "the folder was made";
    }
}

}  // namespace
