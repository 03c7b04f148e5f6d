// Where the settings file of a folder text is: the text and the file name, joined as they stand,
// in a buffer that a text too long to fit must never overrun.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/settings.h"

namespace {

struct JoinCase {
    const char* folder;
    const char* path;
};

void PrintTo(const JoinCase& join, std::ostream* out) {
    *out << '"' << join.folder << '"';
}

class SettingsPathJoins : public testing::TestWithParam<JoinCase> {};

TEST_P(SettingsPathJoins, TheFolderTextAndTheFileNameUnchanged) {
    char path[kSettingsPathBytes];
    std::memset(path, 'X', sizeof(path));
    ASSERT_EQ(SettingsPath(GetParam().folder, path), 1);
    EXPECT_STREQ(path, GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsPathJoins,
    testing::Values(JoinCase{"C:\\Host\\Plug-ins\\", "C:\\Host\\Plug-ins\\tavrel.dat"},
                    JoinCase{"/home/user/.host/", "/home/user/.host/tavrel.dat"},
                    JoinCase{"C:\\Host", "C:\\Hosttavrel.dat"},
                    JoinCase{" Mixed Case\\ ", " Mixed Case\\ tavrel.dat"},
                    JoinCase{"", "tavrel.dat"}));

TEST(Settings, PathOfTheLongestFolderTextFillsTheBufferExactly) {
    std::string folder(kMaxSettingsFolderLength, 'f');
    char path[kSettingsPathBytes + 1];
    std::memset(path, 'X', sizeof(path));
    ASSERT_EQ(SettingsPath(folder.c_str(), path), 1);
    EXPECT_EQ(std::string(path), folder + "tavrel.dat");
    EXPECT_EQ(path[kSettingsPathBytes - 1], '\0') << "the zero byte is the buffer's last";
    EXPECT_EQ(path[kSettingsPathBytes], 'X') << "nothing is written past the buffer";
}

TEST(Settings, PathOfALongerFolderTextIsRefusedAndNothingCopied) {
    for (std::size_t length : {std::size_t(kMaxSettingsFolderLength) + 1, std::size_t(4000)}) {
        std::string folder(length, 'f');
        char path[kSettingsPathBytes];
        std::memset(path, 'X', sizeof(path));
        EXPECT_EQ(SettingsPath(folder.c_str(), path), 0) << "folder text of " << length;
        EXPECT_EQ(std::string(path, sizeof(path)), std::string(sizeof(path), 'X'))
            << "buffer changed for a folder text of " << length;
    }
}

}  // namespace
