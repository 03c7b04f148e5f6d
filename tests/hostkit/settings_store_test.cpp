// settings_store_test.cpp: the settings file as the kit writes and reads it, byte for byte, and the
// folder and bound rules every host applies.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "hostkit/file_paths.h"
#include "hostkit/settings_store.h"
#include "support/test_files.h"

namespace {

// Argument-dependent lookup does not reach into an unnamed namespace, so EXPECT_EQ would not find
// this operator. The tests therefore write EXPECT_TRUE(a == b).
bool operator==(const FilterSettings& a, const FilterSettings& b) {
    return SameSettings(a, b);
}

// Spells out the values for failure messages, since EXPECT_TRUE by itself would report only that
// the comparison was false.
std::string Text(const FilterSettings& s) {
    return std::to_string(s.frameWidth) + " " + std::to_string(s.frameHeight) + " " +
           std::to_string(s.tone) + " " + std::to_string(s.blur);
}

TEST(SettingsStore, WritesTheFourValuesLittleEndianAndNothingElse) {
    TempFolder folder;
    std::string error;
    // Each value shows something about the byte order: -2 becomes FE FF FF FF, 0x01020304 comes
    // out reversed as 04 03 02 01, and 300, which is 0x12C, becomes 2C 01 00 00. The third is far
    // above the dialog's limit for tone, so writing does not apply those bounds.
    ASSERT_TRUE(WriteSettingsFile(folder.path(), {1, -2, 0x01020304, 300}, &error)) << error;
    std::vector<unsigned char> expected = {1,    0,    0,    0,    0xFE, 0xFF, 0xFF, 0xFF,
                                           0x04, 0x03, 0x02, 0x01, 0x2C, 0x01, 0,    0};
    EXPECT_EQ(ReadFileBytes(folder.path() + kSettingsFileName), expected);
    // Only the file itself is left in the folder: the temporary file it came through is gone.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        EXPECT_EQ(entry.path().filename().string(), kSettingsFileName);
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(SettingsStore, ReadsAsAFreshlyLoadedModuleDoes) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;  // empty: no file at all
        bool found;
        FilterSettings values;
    };
    // In the short file the first four bytes make 5 and the lone fifth byte is the low byte of the
    // second value, giving 6; everything after it reads as zero. In the long file the seventeenth
    // byte, 99, is ignored.
    const Case cases[] = {
        {"no file: the defaults", {}, false, kDefaultSettings},
        {"a whole file", {7, 0, 0, 0, 9, 0, 0, 0, 30, 0, 0, 0, 4, 0, 0, 0}, true, {7, 9, 30, 4}},
        {"a short file: zeros after it", {5, 0, 0, 0, 6}, true, {5, 6, 0, 0}},
        {"a long file: its first sixteen bytes",
         {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 99},
         true,
         {1, 2, 3, 4}},
        {"a negative value",
         {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
         true,
         {-1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        if (c.found) WriteFileBytes(folder.path() + kSettingsFileName, c.bytes);
        // Starts as the opposite of the expected answer, so the check passes only if
        // ReadSettingsFile really sets it.
        bool found = !c.found;
        FilterSettings values = ReadSettingsFile(folder.path(), &found);
        EXPECT_EQ(found, c.found);
        EXPECT_TRUE(values == c.values) << Text(values);
    }
}

// What is at the file's place, as the kit tells it: a file that cannot be read is never taken as no
// file, and its length is the file's own.
TEST(SettingsStore, InspectingTellsMissingShortWholeAndUnreadableApart) {
    TempFolder temp;
    std::string folder = temp.path() + "set" + kSeparator;
    // The folder itself does not exist yet. Once it is made but still empty, the answer is the
    // same: both count as missing, not as unreadable.
    EXPECT_EQ(InspectSettingsFile(folder).state, SettingsFileState::kMissing);
    std::filesystem::create_directory(folder);
    EXPECT_EQ(InspectSettingsFile(folder).state, SettingsFileState::kMissing);
    WriteFileBytes(folder + kSettingsFileName, {7, 0, 0, 0, 8});
    SettingsFileRead read = InspectSettingsFile(folder);
    EXPECT_EQ(read.state, SettingsFileState::kShort);
    EXPECT_EQ(read.length, 5);
    EXPECT_TRUE(read.values == (FilterSettings{7, 8, 0, 0})) << Text(read.values);

    // The flags go by field order, so only tone is taken from wanted and its zeros elsewhere are
    // ignored. The other fields come out as 12, 12 and 1, not as the 7, 8 and 0 read from the
    // short file, because a file of the wrong length is taken as no file. The caller learns of
    // that through the warning, while the call still succeeds.
    bool given[4] = {false, false, true, false};
    FilterSettings written = {}, wanted = {0, 0, 33, 0};
    std::string warning, error;
    ASSERT_TRUE(ChangeSettingsFile(folder, given, wanted, &written, &warning, &error)) << error;
    EXPECT_TRUE(written == (FilterSettings{12, 12, 33, 1})) << Text(written);
    EXPECT_NE(warning.find("5 bytes long, not 16: taken as no file"), std::string::npos) << warning;
    read = InspectSettingsFile(folder);
    EXPECT_EQ(read.state, SettingsFileState::kWhole);
    EXPECT_EQ(read.length, 16);
    EXPECT_TRUE(read.values == (FilterSettings{12, 12, 33, 1})) << Text(read.values);

    // The file has to go first, as a folder cannot be made under a name already in use. A folder
    // at the file's place must make both the reading and the change fail, and the last check makes
    // sure that the failed change did not remove or replace it.
    std::filesystem::remove(folder + kSettingsFileName);
    std::filesystem::create_directory(folder + kSettingsFileName);
    read = InspectSettingsFile(folder);
    EXPECT_EQ(read.state, SettingsFileState::kUnreadable);
    EXPECT_NE(read.error.find(std::string(kSettingsFileName) + ": is a folder, not a file"),
              std::string::npos)
        << read.error;
    EXPECT_FALSE(ChangeSettingsFile(folder, given, wanted, &written, &warning, &error));
    EXPECT_NE(error.find("is a folder, not a file; not changed"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(folder + kSettingsFileName));

    // Here the fault is one level up: the settings folder's own path names a plain file. That must
    // be reported as unreadable, with the path in the message, and not as a missing file.
    std::string blocker = temp.path() + "file";
    WriteFileBytes(blocker, {1});
    read = InspectSettingsFile(blocker + kSeparator);
    EXPECT_EQ(read.state, SettingsFileState::kUnreadable);
    EXPECT_NE(read.error.find(blocker + ": is a file, not a folder"), std::string::npos)
        << read.error;
}

TEST(SettingsStore, MakesTheFolderAndItsParentsWhenMissing) {
    TempFolder folder;
    // Neither level exists, and nothing but the write itself makes them.
    std::string nested = folder.path() + "a" + kSeparator + "b" + kSeparator;
    std::string error;
    ASSERT_TRUE(WriteSettingsFile(nested, {12, 12, 50, 1}, &error)) << error;
    EXPECT_TRUE(ReadSettingsFile(nested) == (FilterSettings{12, 12, 50, 1}));
}

TEST(SettingsStore, AFolderThatIsAFileFailsWithAMessageNamingIt) {
    TempFolder folder;
    std::string blocker = folder.path() + "file";
    WriteFileBytes(blocker, {1});
    std::string error;
    EXPECT_FALSE(WriteSettingsFile(blocker + kSeparator, {12, 12, 50, 1}, &error));
    EXPECT_NE(error.find(blocker), std::string::npos) << error;
}

TEST(SettingsStore, FolderTextsTheModuleCannotTakeAreNamed) {
    // One less than the limit, plus the separator, is exactly the longest text allowed, so the
    // separator counts towards the length. An empty answer means no problem; one more character in
    // front goes over the limit.
    std::string longest(kMaxSettingsFolderLength - 1, 'x');
    longest += kSeparator;
    EXPECT_EQ(SettingsFolderProblem(longest), "");
    EXPECT_NE(SettingsFolderProblem("x" + longest)
                  .find("bytes long; the module takes at most " +
                        std::to_string(kMaxSettingsFolderLength)),
              std::string::npos);
    EXPECT_NE(SettingsFolderProblem("folder").find("does not end with a separator"),
              std::string::npos);
}

TEST(SettingsStore, TheFirstValueOutsideTheDialogsBoundsIsNamed) {
    struct Case {
        FilterSettings values;
        const char* message;
    };
    // The first case sits on the bounds themselves, which are allowed. The fourth has both tone
    // and blur out of range, yet only tone is named, because the fields are checked in order.
    const Case cases[] = {
        {{1, 100, 0, 10}, ""},
        {{0, 12, 50, 1}, "width must be 1 to 100, not 0"},
        {{12, 101, 50, 1}, "height must be 1 to 100, not 101"},
        {{12, 12, -1, 11}, "tone must be 0 to 100, not -1"},
        {{12, 12, 50, 11}, "blur must be 0 to 10, not 11"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstOutOfBounds(c.values), c.message) << Text(c.values);
}

// The settings' table is read row by row as the record's fields and the file's words (the page's
// build reads its rows that way too), and its keys are names scripts call the settings by.
TEST(SettingsStore, TheTablesRowsAreTheRecordsFieldsInFileOrder) {
    const char* const keys[] = {"width", "height", "tone", "blur"};
    for (int i = 0; i < 4; ++i) {
        FilterSettings values = {};
        // The values 1000 to 1003 differ by row, so a value stored in the wrong field can be told
        // from the right one. For row 2 the four words must be 0, 0, 1002, 0.
        SetSettingValue(&values, i, 1000 + i);
        std::int32_t words[4];
        // Looks at the record as raw memory, which works only while it is four 32-bit integers in
        // file order with no padding between them.
        std::memcpy(words, &values, sizeof words);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(words[k], k == i ? 1000 + i : 0) << "row " << i << ", word " << k;
        EXPECT_EQ(SettingValue(values, i), 1000 + i);
        EXPECT_STREQ(kSettingFields[i].key, keys[i]);
    }
}

TEST(SettingsStore, AScratchFolderHoldsTheValuesAndGoesAwayWhole) {
    TempFolder parent;
    std::string folder, error;
    // The call chooses the folder's name and returns it through the pointer, already ending in a
    // separator, so it can be passed on as a settings folder as it is. Whoever makes the folder
    // must also remove it, and only after the last read from it.
    ASSERT_TRUE(MakeScratchFolder(parent.path(), {3, 4, 5, 6}, &folder, &error)) << error;
    EXPECT_TRUE(IsSeparator(folder.back()));
    EXPECT_TRUE(ReadSettingsFile(folder) == (FilterSettings{3, 4, 5, 6}));
    RemoveScratchFolder(folder);
    EXPECT_FALSE(PathExists(folder));
}

}  // namespace
