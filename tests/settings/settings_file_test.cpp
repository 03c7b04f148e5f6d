// Loading and saving the settings record through its 16-byte file, against real files in a
// temporary folder. Every case sets g_settings itself first: what a short file leaves in the record
// is whatever the record held, so no case may depend on another having run.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/file_conditions.h"
#include "support/test_files.h"

// File-local by `static` rather than by the anonymous namespace used elsewhere: GoogleTest finds
// these two by argument-dependent lookup, which searches only FilterSettings' own (global)
// namespace.
static bool operator==(const FilterSettings& a, const FilterSettings& b) {
    return SameSettings(a, b);
}

static void PrintTo(const FilterSettings& s, std::ostream* out) {
    *out << "{" << s.frameWidth << ", " << s.frameHeight << ", " << s.tone << ", " << s.blur << "}";
}

namespace {

using Bytes = std::vector<unsigned char>;

const FilterSettings kZero = {0, 0, 0, 0};
const FilterSettings kDefaults = {12, 12, 50, 1};  // written out, not taken from the code

// The file's layout, spelt out byte by byte: four little-endian two's complement integers.
Bytes FileOf(const FilterSettings& s) {
    Bytes bytes;
    for (std::int32_t value : {s.frameWidth, s.frameHeight, s.tone, s.blur}) {
        auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back((bits >> shift) & 0xFF);
    }
    return bytes;
}

Bytes Joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class SettingsFile : public testing::Test {
  protected:
    void SetUp() override { g_settings = kZero; }
    std::string Folder() const { return folder_.path(); }
    std::string FilePath() const { return folder_.path() + "tavrel.dat"; }
    char Separator() const { return folder_.path().back(); }
    // A folder text of exactly `length` bytes naming a new folder inside the temporary one.
    std::string FolderTextOfLength(std::size_t length) const {
        std::string name(length - Folder().size() - 1, 'n');
        std::string text = Folder() + name + Separator();
        std::filesystem::create_directory(Folder() + name);
        return text;
    }

  private:
    TempFolder folder_;
};

struct LoadCase {
    const char* what;
    FilterSettings before;  // what earlier loads and edits left in the record
    bool fileExists;
    Bytes file;
    FilterSettings after;
};

void PrintTo(const LoadCase& load, std::ostream* out) {
    *out << load.what;
}

const LoadCase kLoads[] = {
    {"no file gives the defaults in every field", {7, 8, 9, 10}, false, {}, kDefaults},
    {"stored values outside the dialog's bounds are taken as they are",
     kZero,
     true,
     FileOf({0, 12, -5, 500}),
     {0, 12, -5, 500}},
    {"extreme values survive",
     kZero,
     true,
     FileOf({std::numeric_limits<std::int32_t>::min(), -1, std::numeric_limits<std::int32_t>::max(),
             0x01020304}),
     {std::numeric_limits<std::int32_t>::min(), -1, std::numeric_limits<std::int32_t>::max(),
      0x01020304}},
    {"a longer file gives only its first 16 bytes",
     kZero,
     true,
     Joined(FileOf({3, 4, 5, 6}), {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}),
     {3, 4, 5, 6}},
    {"an empty file at the first load leaves all zero", kZero, true, {}, kZero},
    {"an empty file leaves the record as it was", {3, 4, 5, 6}, true, {}, {3, 4, 5, 6}},
    {"six bytes at the first load fill the first field and half the second",
     kZero,
     true,
     {0x21, 0, 0, 0, 0x34, 0x12},
     {0x21, 0x1234, 0, 0}},
    {"six bytes keep the high half of the second field and the rest",
     {99, 0x11223344, 60, 4},
     true,
     {5, 0, 0, 0, 0x78, 0x56},
     {5, 0x11225678, 60, 4}},
};

class SettingsLoad : public SettingsFile, public testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoad, FillsTheRecordFromWhatTheFolderHolds) {
    const LoadCase& load = GetParam();
    if (load.fileExists) WriteFileBytes(FilePath(), load.file);
    g_settings = load.before;
    EXPECT_EQ(LoadSettings(Folder().c_str()), 1);
    EXPECT_EQ(g_settings, load.after);
    EXPECT_EQ(FileExists(FilePath()), load.fileExists) << "loading creates no file";
    if (load.fileExists) {
        EXPECT_EQ(ReadFileBytes(FilePath()), load.file) << "loading writes nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsLoad, testing::ValuesIn(kLoads));

TEST_F(SettingsFile, ShortFileKeepsWhatTheLastLoadAndACancelledEditLeft) {
    WriteFileBytes(FilePath(), FileOf({30, 0x00030004, 60, 5}));
    LoadSettings(Folder().c_str());
    ASSERT_EQ(g_settings, (FilterSettings{30, 0x00030004, 60, 5}));
    g_settings.blur = 9;  // as a dialog leaves it when it is cancelled

    WriteFileBytes(FilePath(), {7, 0, 0, 0, 0x01, 0x02});
    LoadSettings(Folder().c_str());
    EXPECT_EQ(g_settings, (FilterSettings{7, 0x00030201, 60, 9}));
}

TEST_F(SettingsFile, SaveWritesTheRecordAsSixteenLittleEndianBytes) {
    g_settings = kDefaultSettings;
    EXPECT_EQ(SaveSettings(Folder().c_str()), 1);
    EXPECT_EQ(ReadFileBytes(FilePath()),
              (Bytes{12, 0, 0, 0, 12, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(g_settings, kDefaults) << "saving leaves the record alone";
}

TEST_F(SettingsFile, SaveThenLoadGivesBackTheSameValues) {
    const FilterSettings saved = {-7, 100000, std::numeric_limits<std::int32_t>::min(), 10};
    g_settings = saved;
    ASSERT_EQ(SaveSettings(Folder().c_str()), 1);
    g_settings = kZero;
    LoadSettings(Folder().c_str());
    EXPECT_EQ(g_settings, saved);
}

TEST_F(SettingsFile, SaveCutsALongerFileToTheRecord) {
    WriteFileBytes(FilePath(), Bytes(40, 0xFF));
    g_settings = {1, 2, 3, 4};
    EXPECT_EQ(SaveSettings(Folder().c_str()), 1);
    EXPECT_EQ(ReadFileBytes(FilePath()), FileOf({1, 2, 3, 4}));
}

TEST_F(SettingsFile, SaveToAReadOnlyFileFailsAndChangesNothing) {
    std::string unenforced = ReadOnlyIsNotEnforcedBecause(Folder());
    if (!unenforced.empty()) GTEST_SKIP() << unenforced;
    WriteFileBytes(FilePath(), {1, 2, 3, 4, 5});
    SetReadOnly(FilePath(), true);
    g_settings = {40, 41, 42, 3};
    EXPECT_EQ(SaveSettings(Folder().c_str()), 0);
    EXPECT_EQ(ReadFileBytes(FilePath()), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(g_settings, (FilterSettings{40, 41, 42, 3}));
    SetReadOnly(FilePath(), false);
}

TEST_F(SettingsFile, MissingFolderFailsToSaveAndLoadsTheDefaults) {
    std::string missing = Folder() + "absent" + Separator();
    g_settings = {40, 41, 42, 3};
    EXPECT_EQ(SaveSettings(missing.c_str()), 0);
    EXPECT_EQ(g_settings, (FilterSettings{40, 41, 42, 3}));
    EXPECT_FALSE(FileExists(missing)) << "no folder is made";
    EXPECT_EQ(LoadSettings(missing.c_str()), 1);
    EXPECT_EQ(g_settings, kDefaults);
}

TEST_F(SettingsFile, SaveThatCannotWriteAllSixteenBytesFails) {
    FullDiskLink link(FilePath());
    ASSERT_EQ(link.problem(), "");
    g_settings = {40, 41, 42, 3};
    EXPECT_EQ(SaveSettings(Folder().c_str()), 0) << "a full disk took none of the record";
    EXPECT_EQ(g_settings, (FilterSettings{40, 41, 42, 3}));
}

TEST_F(SettingsFile, FolderTextWithoutSeparatorNamesAFileBesideTheFolder) {
    std::filesystem::create_directory(Folder() + "host");
    std::string text = Folder() + "host";
    g_settings = {5, 6, 7, 8};
    ASSERT_EQ(SaveSettings(text.c_str()), 1);
    EXPECT_EQ(ReadFileBytes(Folder() + "hosttavrel.dat"), FileOf({5, 6, 7, 8}));
    EXPECT_FALSE(FileExists(Folder() + "host" + Separator() + "tavrel.dat"));
    g_settings = kZero;
    LoadSettings(text.c_str());
    EXPECT_EQ(g_settings, (FilterSettings{5, 6, 7, 8}));
}

TEST_F(SettingsFile, EmptyFolderTextMeansTheCurrentFolder) {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(Folder());
    g_settings = {5, 6, 7, 8};
    int saved = SaveSettings("");
    g_settings = kZero;
    LoadSettings("");
    FilterSettings loaded = g_settings;
    std::filesystem::current_path(previous);

    EXPECT_EQ(saved, 1);
    EXPECT_EQ(ReadFileBytes(FilePath()), FileOf({5, 6, 7, 8}));
    EXPECT_EQ(loaded, (FilterSettings{5, 6, 7, 8}));
}

TEST_F(SettingsFile, FolderTextOfTheLongestLengthSavesAndLoads) {
    std::string text = FolderTextOfLength(kMaxSettingsFolderLength);
    ASSERT_EQ(text.size(), 245u);
    g_settings = {1, 2, 3, 4};
    EXPECT_EQ(SaveSettings(text.c_str()), 1);
    EXPECT_EQ(ReadFileBytes(text + "tavrel.dat"), FileOf({1, 2, 3, 4}));
    g_settings = kZero;
    LoadSettings(text.c_str());
    EXPECT_EQ(g_settings, (FilterSettings{1, 2, 3, 4}));
}

TEST_F(SettingsFile, FolderTextOneByteLongerIsRefusedEvenWhereTheFileExists) {
    std::string text = FolderTextOfLength(kMaxSettingsFolderLength + 1);
    ASSERT_EQ(text.size(), 246u);
    WriteFileBytes(text + "tavrel.dat", FileOf({1, 2, 3, 4}));
    ASSERT_EQ(ReadFileBytes(text + "tavrel.dat").size(), 16u) << "the test's own file is there";

    g_settings = {40, 41, 42, 3};
    EXPECT_EQ(SaveSettings(text.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(text + "tavrel.dat"), FileOf({1, 2, 3, 4})) << "nothing is written";
    EXPECT_EQ(LoadSettings(text.c_str()), 1);
    EXPECT_EQ(g_settings, kDefaults) << "the file is not read";
}

TEST_F(SettingsFile, FarLongerFolderTextIsRefused) {
    std::string text = Folder() + std::string(4000, 'n') + Separator();
    g_settings = {40, 41, 42, 3};
    EXPECT_EQ(SaveSettings(text.c_str()), 0);
    EXPECT_EQ(g_settings, (FilterSettings{40, 41, 42, 3}));
    EXPECT_EQ(LoadSettings(text.c_str()), 1);
    EXPECT_EQ(g_settings, kDefaults);
}

}  // namespace
