// The whole-file handle functions, as the settings code relies on them, against real files. The
// same cases run over the platform under Wine and over the native layer, which must refuse what
// the platform refuses even when run by root.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/file_conditions.h"
#include "support/test_files.h"

namespace {

using Bytes = std::vector<unsigned char>;

const UINT kReadWriteError = static_cast<UINT>(HFILE_ERROR);

struct RefusedPath {
    const char* what;
    std::string (*pathIn)(const std::string& folder);  // folder ends with a separator
};

void PrintTo(const RefusedPath& path, std::ostream* out) {
    *out << path.what;
}

const RefusedPath kNotAFile[] = {
    {"a missing file", [](const std::string& folder) { return folder + "absent.dat"; }},
    {"a file in a missing folder",
     [](const std::string& folder) { return folder + "absent" + folder.back() + "file.dat"; }},
    {"a folder", [](const std::string& folder) { return folder.substr(0, folder.size() - 1); }},
    {"a folder with its separator", [](const std::string& folder) { return folder; }},
};

class OpenRefuses : public testing::TestWithParam<RefusedPath> {};

TEST_P(OpenRefuses, WhatIsNotAnExistingFile) {
    TempFolder folder;
    std::string path = GetParam().pathIn(folder.path());
    HFILE file = _lopen(path.c_str(), OF_READ | OF_SHARE_DENY_WRITE);
    EXPECT_EQ(file, HFILE_ERROR) << "path " << path;
    if (file != HFILE_ERROR) _lclose(file);
}

INSTANTIATE_TEST_SUITE_P(WholeFiles, OpenRefuses, testing::ValuesIn(kNotAFile));

class CreateRefuses : public testing::TestWithParam<RefusedPath> {};

// A missing file is the one path here that _lcreat accepts.
const RefusedPath kNotCreatable[] = {kNotAFile[1], kNotAFile[2], kNotAFile[3]};

TEST_P(CreateRefuses, WhatCannotBecomeAFile) {
    TempFolder folder;
    std::string path = GetParam().pathIn(folder.path());
    HFILE file = _lcreat(path.c_str(), 0);
    EXPECT_EQ(file, HFILE_ERROR) << "path " << path;
    if (file != HFILE_ERROR) _lclose(file);
}

INSTANTIATE_TEST_SUITE_P(WholeFiles, CreateRefuses, testing::ValuesIn(kNotCreatable));

TEST(WholeFiles, CreateRefusesAReadOnlyFileAndLeavesItsBytes) {
    TempFolder folder;
    std::string unenforced = ReadOnlyIsNotEnforcedBecause(folder.path());
    if (!unenforced.empty()) GTEST_SKIP() << unenforced;
    std::string path = folder.path() + "locked.dat";
    WriteFileBytes(path, {1, 2, 3, 4, 5});
    SetReadOnly(path, true);
    HFILE file = _lcreat(path.c_str(), 0);
    EXPECT_EQ(file, HFILE_ERROR);
    if (file != HFILE_ERROR) _lclose(file);
    EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3, 4, 5}));
    SetReadOnly(path, false);
}

TEST(WholeFiles, CreateMakesANewFileAndWritesGiveTheCountMoved) {
    TempFolder folder;
    std::string path = folder.path() + "new.dat";
    HFILE file = _lcreat(path.c_str(), 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "abcdefgh", 8), 8u);
    EXPECT_EQ(_lwrite(file, "ij", 2), 2u) << "a write goes on where the last one ended";
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadFileBytes(path), (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}));
}

TEST(WholeFiles, CreateCutsAnExistingFileToNothing) {
    TempFolder folder;
    std::string path = folder.path() + "old.dat";
    WriteFileBytes(path, Bytes(100, 0xAB));
    HFILE file = _lcreat(path.c_str(), 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadFileBytes(path).size(), 0u);

    file = _lcreat(path.c_str(), 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "xyz", 3), 3u);
    _lclose(file);
    EXPECT_EQ(ReadFileBytes(path), (Bytes{'x', 'y', 'z'})) << "nothing of the old bytes is left";
}

TEST(WholeFiles, ReadOnlyAttributeBindsLaterOpenersNotTheCreatingHandle) {
    TempFolder folder;
    std::string unenforced = ReadOnlyIsNotEnforcedBecause(folder.path());
    if (!unenforced.empty()) GTEST_SKIP() << unenforced;
    std::string path = folder.path() + "sealed.dat";
    HFILE file = _lcreat(path.c_str(), 1);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "seal", 4), 4u);
    _lclose(file);
    EXPECT_EQ(ReadFileBytes(path), (Bytes{'s', 'e', 'a', 'l'}));
    file = _lcreat(path.c_str(), 0);
    EXPECT_EQ(file, HFILE_ERROR) << "the new file is read-only";
    if (file != HFILE_ERROR) _lclose(file);
    SetReadOnly(path, false);
}

TEST(WholeFiles, ReadGivesWhatTheFileHoldsThenNothing) {
    TempFolder folder;
    std::string path = folder.path() + "six.dat";
    WriteFileBytes(path, {10, 20, 30, 40, 50, 60});
    HFILE file = _lopen(path.c_str(), OF_READ | OF_SHARE_DENY_WRITE);
    ASSERT_NE(file, HFILE_ERROR);
    unsigned char buffer[16];
    std::fill(buffer, buffer + 16, 0xEE);
    EXPECT_EQ(_lread(file, buffer, 16), 6u);
    EXPECT_EQ(Bytes(buffer, buffer + 8), (Bytes{10, 20, 30, 40, 50, 60, 0xEE, 0xEE}))
        << "bytes past the file's end are left alone";
    EXPECT_EQ(_lread(file, buffer, 16), 0u) << "at the end of the file";
    EXPECT_EQ(_lclose(file), 0);
}

TEST(WholeFiles, WriteThroughAHandleOpenedForReadingFails) {
    TempFolder folder;
    std::string path = folder.path() + "read.dat";
    WriteFileBytes(path, {1, 2, 3});
    HFILE file = _lopen(path.c_str(), OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "zz", 2), kReadWriteError);
    _lclose(file);
    EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3}));
}

TEST(WholeFiles, WriteToAFullDiskFails) {
    TempFolder folder;
    std::string path = folder.path() + "full.dat";
    FullDiskLink link(path);
    ASSERT_EQ(link.problem(), "");
    HFILE file = _lcreat(path.c_str(), 0);
    EXPECT_NE(file, HFILE_ERROR) << "a device opens through the link";
    if (file != HFILE_ERROR) {
        EXPECT_EQ(_lwrite(file, "0123456789abcdef", 16), kReadWriteError);
        _lclose(file);
    }
}

}  // namespace
