// damaged_picture_test.cpp: files that lie to the decoder are refused with the file's name and the
// lie; files close to them that tell the truth still go through.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_process.h"
#include "picture_files.h"
#include "support/test_files.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The length comes from the std::string, which a literal fills only up to its first zero byte, so
// text passed here must hold none.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The first part is taken by value so that calls can nest: an inner result becomes the buffer the
// outer call extends, and constants such as kStart stay unchanged.
Bytes Joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A Huffman table segment whose 16 code counts are 17 each: 272 codes, 16 more than a table holds.
Bytes OversizedHuffmanTable() {
    // FF C4 is the marker and 0x0123 (291) the segment's length: 2 for the length itself, 1 for
    // the table's number, 16 counts and 272 symbols. The length agrees with the content, so the
    // code counts are the segment's one lie.
    Bytes segment = {0xFF, 0xC4, 0x01, 0x23, 0x00};
    segment.insert(segment.end(), 16, 17);
    segment.insert(segment.end(), 272, 0);
    return segment;
}

// The frame of a 1 x 1 grey picture.
const Bytes kFrame = {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x11, 0x00};
// Each JPEG case among the lies holds this start marker and closes with kEnd, so a missing start
// or end can't be what gets it refused.
const Bytes kStart = {0xFF, 0xD8};
const Bytes kEnd = {0xFF, 0xD9};

struct Damaged {
    const char* name;
    Bytes bytes;
    const char* said;  // what follows the file's name and ": "
};

// gtest finds this through the type's namespace and prints the name in its messages; without it
// the struct's raw bytes would be dumped.
void PrintTo(const Damaged& c, std::ostream* os) {
    *os << c.name;
}

class DamagedPictureTest : public testing::TestWithParam<Damaged> {};

TEST_P(DamagedPictureTest, IsRefusedWithItsNameAndLeavesNoOutput) {
    TempFolder temp;
    std::string input = temp.path() + GetParam().name;
    std::string output = temp.path() + "out.png";
    WriteFileBytes(input, GetParam().bytes);
    HostRun run;
    run.args = {"apply",      input,       "-o",       output,
                "--settings", temp.path(), "--module", BinFolder() + "fake_filter.so"};
    HostResult result = RunHost(run);
    // A crash or a kill by signal leaves exitCode at -1 and fails here, so it can't pass for a
    // refusal.
    EXPECT_EQ(result.exitCode, 1) << Describe(run, result);
    std::string said = input + ": " + GetParam().said;
    EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
    EXPECT_FALSE(FileExists(output));
}

// short_grey.pgm owes 40 x 30 = 1200 bytes and has 50: one row of 40 and 10 bytes of the second.
// short_by_a_byte.ppm owes 2 x 2 pixels x 3 samples x 2 bytes = 24 and has 23, so row 2 is a byte
// short. sample_above_its_maximum.pgm allows 15 and holds 3, then 16. The three Huffman cases
// place the same bad table before any frame, after one, and behind two fill bytes.
INSTANTIATE_TEST_SUITE_P(
    Lies, DamagedPictureTest,
    testing::Values(
        Damaged{"huffman_table_before_the_frame.jpg",
                Joined(Joined(kStart, OversizedHuffmanTable()), kEnd),
                "damaged JPEG: Bogus Huffman table definition"},
        Damaged{"huffman_table_after_the_frame.jpg",
                Joined(Joined(Joined(kStart, kFrame), OversizedHuffmanTable()), kEnd),
                "damaged JPEG: Bogus Huffman table definition"},
        Damaged{"fill_bytes_before_the_start.jpg",
                Joined(Joined(Bytes{0xFF, 0xFF}, Joined(kStart, OversizedHuffmanTable())), kEnd),
                "damaged JPEG: Bogus Huffman table definition"},
        Damaged{"short_grey.pgm", Joined(Text("P5 40 30 255\n"), Bytes(50, 7)),
                "damaged PNM: ends early after row 1 of 30"},
        Damaged{"short_by_a_byte.ppm", Joined(Text("P6 2 2 65535\n"), Bytes(23, 7)),
                "damaged PNM: ends early after row 1 of 2"},
        Damaged{"long_side.pgm", Joined(Text("P5 99999999999 1 255\n"), Bytes(1, 7)),
                "damaged PNM: a width too large"},
        Damaged{"long_maximum.pgm", Joined(Text("P5 1 1 99999999999\n"), Bytes(2, 7)),
                "damaged PNM: a maximum value too large"},
        Damaged{"maximum_above_65535.pgm", Joined(Text("P5 1 1 65536\n"), Bytes(2, 7)),
                "damaged PNM: a maximum value of 65536 (1 to 65535)"},
        Damaged{"sample_above_its_maximum.pgm", Text("P5 2 1 15\n\x03\x10"),
                "damaged PNM: a sample above its maximum value in row 1"},
        Damaged{"no_rows.pgm", Text("P5 525 0 255\n"), "it has no pixels"},
        // A PNM header behind 128 JPEG fill bytes is not taken for the file's own.
        Damaged{"pnm_after_fill_bytes.pgm",
                Joined(Bytes(128, 0xFF), Joined(Text("P5 99999999999 1 255\n"), Bytes(1, 7))),
                "not a picture this program reads: starts with ff ff ff ff ff ff ff ff"},
        Damaged{"text.png", Text("<html>hello</html>"),
                "not a picture this program reads: starts with 3c 68 74 6d 6c 3e 68 65 "
                "(\"<html>he\")"},
        Damaged{"empty.png", Bytes{}, "not a picture this program reads: the file is empty"}));

struct Sound {
    const char* name;
    Bytes bytes;
};

void PrintTo(const Sound& c, std::ostream* os) {
    *os << c.name;
}

class SoundPictureTest : public testing::TestWithParam<Sound> {};

TEST_P(SoundPictureTest, StillGoesThrough) {
    TempFolder temp;
    std::string input = temp.path() + GetParam().name;
    std::string output = temp.path() + "out.pgm";
    WriteFileBytes(input, GetParam().bytes);
    HostRun run;
    run.args = {"apply",      input,       "-o",       output,
                "--settings", temp.path(), "--module", BinFolder() + "fake_filter.so"};
    HostResult result = RunHost(run);
    EXPECT_EQ(result.exitCode, 0) << Describe(run, result);
    EXPECT_TRUE(FileExists(output));
}

// The 4 x 2 picture needs 8 one-byte samples. The 2 x 1 picture of two-byte samples needs 4 bytes,
// each sample being 0x0707 = 1799 and so within 65535. In the middle case a and b are the two
// samples, and the five bytes of "extra" are a surplus that must not lead to a refusal.
INSTANTIATE_TEST_SUITE_P(Truths, SoundPictureTest,
                         testing::Values(Sound{"comment_and_exact_length.pgm",
                                               Joined(Text("P5\n# made by hand\n4 2\n255\n"),
                                                      Bytes(8, 7))},
                                         Sound{"bytes_after_the_pixels.pgm",
                                               Joined(Text("P5 2 1 255\n"), Text("abextra"))},
                                         Sound{"sixteen_bits_exact_length.pgm",
                                               Joined(Text("P5 2 1 65535\n"), Bytes(4, 7))}));

// A JPEG as a common encoder writes it, with fill bytes before its start, as the decoder allows.
TEST(SoundJpegTest, FillBytesBeforeItsStartAreAllowed) {
    TempFolder temp;
    std::string plain = temp.path() + "plain.jpg";
    WritePicture(plain, MakeSmoothPicture(16, 8, 3), FileKind::kJpeg);
    std::string input = temp.path() + "filled.jpg";
    // The same two FF bytes as in fill_bytes_before_the_start.jpg, here before a sound file:
    // together the tests show that the table, not the prefix, gets that one refused.
    WriteFileBytes(input, Joined(Bytes{0xFF, 0xFF}, ReadFileBytes(plain)));
    std::string output = temp.path() + "out.png";
    HostRun run;
    run.args = {"apply",      input,       "-o",       output,
                "--settings", temp.path(), "--module", BinFolder() + "fake_filter.so"};
    HostResult result = RunHost(run);
    EXPECT_EQ(result.exitCode, 0) << Describe(run, result);
    EXPECT_TRUE(FileExists(output));
}

}  // namespace
