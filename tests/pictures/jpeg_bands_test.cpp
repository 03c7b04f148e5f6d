// jpeg_bands_test.cpp: the JPEG writer that keeps an input's blocks, over the host's own picture
// code. The output is coded in bands on several threads, with Huffman tables made for it: the
// file must be the same bytes whatever the number of threads, and whether the reader held its
// coefficients (and made its pixels in bands on several threads) or the writer read them from the
// file again; the pixels read must be libjpeg's own; libjpeg must read it without a
// warning (a restart marker out of turn, a code missing from a table), as a baseline file of one
// scan; the inside must decode as the input's and the frame as the filtered pixels.
#include <gtest/gtest.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pictures/image.h"
#include "pictures/image_write.h"
#include "pictures/output_format.h"
#include "pictures/picture_read.h"
#include "support/libjpeg_encode.h"
#include "support/made_pictures.h"
#include "support/test_files.h"

namespace {

struct Decoded {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels;
    bool progressive = false;
    int scans = 0;
    long warnings = 0;
};

// Decodes a JPEG with libjpeg's accurate transform, as the host does, counting its warnings.
Decoded Decode(const std::vector<unsigned char>& bytes) {
    Decoded d;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    errors.emit_message = [](j_common_ptr c, int level) {
        if (level < 0) ++c->err->num_warnings;
    };
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.buffered_image = TRUE;  // to count the scans
    jpeg_start_decompress(&cinfo);
    while (jpeg_consume_input(&cinfo) != JPEG_REACHED_EOI) {
    }
    d.progressive = cinfo.progressive_mode != FALSE;
    d.scans = cinfo.input_scan_number;
    d.width = static_cast<int>(cinfo.output_width);
    d.height = static_cast<int>(cinfo.output_height);
    d.channels = cinfo.output_components;
    d.pixels.resize(std::size_t(d.width) * d.height * d.channels);
    jpeg_start_output(&cinfo, cinfo.input_scan_number);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &d.pixels[std::size_t(cinfo.output_scanline) * d.width * d.channels];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_output(&cinfo);
    jpeg_finish_decompress(&cinfo);
    d.warnings = errors.num_warnings;
    jpeg_destroy_decompress(&cinfo);
    return d;
}

struct Input {
    int width, height, channels;
    int h, v;  // the first component's sampling; the others 1 x 1
    bool progressive;
    int restartRows;  // the input's own restart interval, in MCU rows; 0 for none
    bool flat;        // one grey level: tables made for it lack nearly every code
};

// A picture with detail the encoder must spend bits on, or flat.
Picture Pixels(const Input& in) {
    return MakeByRule({in.width, in.height, in.channels, false, 777}, [&in](const SamplePlace& p) {
        int grain = static_cast<int>(p.noise % 31) - 15;
        int value = in.flat ? 120 : (p.x * 3 + p.y * 2 + p.channel * 60) % 256 + grain;
        return unsigned(std::clamp(value, 0, 255));
    });
}

// The input file: quality 88, Huffman tables made for the picture.
std::vector<unsigned char> Encode(const Input& in) {
    return LibjpegEncode(Pixels(in), {88, in.h, in.v, true, in.progressive, in.restartRows});
}

constexpr int kFrame = 12;   // the filter's frame, as the bevel's default
constexpr int kInside = 44;  // past the MCUs it touches and their chroma neighbours

bool InFrame(const Decoded& d, int x, int y, int frame) {
    return x < frame || y < frame || x >= d.width - frame || y >= d.height - frame;
}

// Reads the file with the host's reader, changes the frame as a filter would (grain of its own)
// and marks its cells changed, as the filter run marks them.
// The pixels read must be libjpeg's (expected), however the reader made them.
bool ReadAndFilter(const std::string& path, bool held, int threads, const Decoded& expected,
                   Image* image) {
    ReadRequest request;
    request.keepBlocks = held;
    request.threads = threads;
    PictureInput input;
    input.name = path;
    input.file = std::fopen(path.c_str(), "rb");
    std::string error;
    bool read = input.file != nullptr && ReadImage(input, request, image, &error);
    if (input.file != nullptr) std::fclose(input.file);
    if (!read) {
        ADD_FAILURE() << path << ": " << error;
        return false;
    }
    EXPECT_TRUE(image->pixels.size() == expected.pixels.size() &&
                std::equal(image->pixels.begin(), image->pixels.end(), expected.pixels.begin()))
        << "the pixels read " << (held ? "with" : "without") << " the coefficients held, on "
        << threads << " threads";
    KeptSource& kept = image->kept;
    if (!held) {
        // A reader asked for no blocks lets the file go; a writer without held coefficients reads
        // them again from the file, which is given back here as the reader would have kept it.
        EXPECT_EQ(kept.file, nullptr);
        auto bytes = std::make_shared<std::vector<unsigned char>>(ReadFileBytes(path));
        kept.file = bytes->data();
        kept.fileSize = bytes->size();
        kept.owner = std::move(bytes);
    }
    ChangedCells& changed = image->changed;
    changed.columns = (image->width + 7) / 8;
    changed.rows = (image->height + 7) / 8;
    changed.cells.assign(std::size_t(changed.columns) * changed.rows, 0);
    unsigned seed = 4242;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            if (x >= kFrame && y >= kFrame && x < image->width - kFrame &&
                y < image->height - kFrame)
                continue;
            // Grey grain, which subsampled chroma keeps too.
            seed = seed * 1103515245u + 12345u;
            for (int c = 0; c < image->channels; ++c)
                image->pixels[(std::size_t(y) * image->width + x) * image->channels + c] =
                    static_cast<unsigned char>(40 + (seed >> 16) % 160);
            changed.cells[std::size_t(y / 8) * changed.columns + x / 8] = 1;
        }
    return true;
}

std::vector<unsigned char> Write(const Image& image, const std::string& path, int threads) {
    WriteOptions options;
    options.threads = threads;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    std::string error;
    bool written = WriteImage(image, FormatOfPath(path), options, file, &error);
    std::fclose(file);
    EXPECT_TRUE(written) << error;
    return ReadFileBytes(path);
}

struct BandCase {
    const char* name;
    Input input;
};

void PrintTo(const BandCase& c, std::ostream* os) {
    *os << c.name;
}

class JpegBandsTest : public testing::TestWithParam<BandCase> {};

TEST_P(JpegBandsTest, SameBytesWhateverTheThreadsAndTheInsideKept) {
    const Input& in = GetParam().input;
    TempFolder temp;
    std::vector<unsigned char> input = Encode(in);
    WriteFileBytes(temp.path() + "in.jpg", input);
    Decoded before = Decode(input);
    ASSERT_EQ(before.warnings, 0);

    std::vector<unsigned char> first;
    Image filtered;  // the pixels the filter left, from the last read
    // Held coefficients with their pixels made in bands on several threads, or by one output
    // pass; or read again by the writer.
    struct Read {
        bool held;
        int threads;
    };
    for (Read read : {Read{true, 8}, Read{true, 1}, Read{false, 1}}) {
        Image image;
        ASSERT_TRUE(ReadAndFilter(temp.path() + "in.jpg", read.held, read.threads, before, &image));
        EXPECT_EQ(image.kept.coefficients != nullptr, read.held);
        for (int threads : {1, 2, 8}) {
            std::vector<unsigned char> out = Write(image, temp.path() + "out.jpg", threads);
            ASSERT_FALSE(out.empty());
            if (first.empty()) first = out;
            EXPECT_EQ(out, first) << (read.held ? "held" : "read again") << ", read on "
                                  << read.threads << ", written on " << threads << " threads";
        }
        filtered = std::move(image);
    }
    Decoded after = Decode(first);
    EXPECT_EQ(after.warnings, 0);
    EXPECT_FALSE(after.progressive);
    EXPECT_EQ(after.scans, 1);
    ASSERT_EQ(after.width, in.width);
    ASSERT_EQ(after.height, in.height);
    ASSERT_EQ(after.channels, in.channels);
    int insideDifferences = 0;
    long frameToFiltered = 0, frameToInput = 0;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int c = 0; c < in.channels; ++c) {
                std::size_t at = (std::size_t(y) * in.width + x) * in.channels + c;
                if (!InFrame(after, x, y, kInside) && after.pixels[at] != before.pixels[at])
                    ++insideDifferences;
                if (InFrame(after, x, y, kFrame)) {
                    frameToFiltered += std::abs(after.pixels[at] - filtered.pixels[at]);
                    frameToInput += std::abs(before.pixels[at] - filtered.pixels[at]);
                }
            }
    EXPECT_EQ(insideDifferences, 0);
    // The frame's blocks hold the filtered pixels, as near as the input's quantisation codes them.
    EXPECT_LT(frameToFiltered * 3, frameToInput);
}

// A file that takes no bytes (opened for reading only) fails the write with the system's cause,
// whether the blocks are kept or the whole picture is coded at a quality, and never as the
// encoder's fault.
TEST(JpegWriteFailureTest, AFailedWriteSaysItCannotWrite) {
    TempFolder temp;
    Input in = {203, 157, 3, 2, 2, false, 0, false};
    WriteFileBytes(temp.path() + "in.jpg", Encode(in));
    Decoded before = Decode(Encode(in));
    for (bool qualityGiven : {false, true}) {
        Image image;
        ASSERT_TRUE(ReadAndFilter(temp.path() + "in.jpg", true, 2, before, &image));
        WriteOptions options;
        options.qualityGiven = qualityGiven;
        FILE* file = std::fopen((temp.path() + "in.jpg").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::string error;
        EXPECT_FALSE(WriteImage(image, FormatOfPath("out.jpg"), options, file, &error))
            << (qualityGiven ? "at a quality" : "keeping blocks");
        std::fclose(file);
        EXPECT_EQ(error.rfind("cannot write: ", 0), 0u) << error;
    }
}

// Sizes that are no whole number of MCUs, and tall ones, cut into many bands with a short last
// band (and a partial last MCU row in it).
INSTANTIATE_TEST_SUITE_P(
    Inputs, JpegBandsTest,
    testing::Values(BandCase{"colour_444", {203, 157, 3, 1, 1, false, 0, false}},
                    BandCase{"colour_420", {203, 157, 3, 2, 2, false, 0, false}},
                    BandCase{"colour_422", {203, 157, 3, 2, 1, false, 0, false}},
                    BandCase{"grey", {203, 157, 1, 1, 1, false, 0, false}},
                    BandCase{"grey_sampled_2x2", {203, 157, 1, 2, 2, false, 0, false}},
                    BandCase{"colour_420_progressive", {203, 157, 3, 2, 2, true, 0, false}},
                    BandCase{"grey_progressive", {203, 157, 1, 1, 1, true, 0, false}},
                    BandCase{"colour_420_restarts", {203, 157, 3, 2, 2, false, 1, false}},
                    BandCase{"grey_restarts", {203, 157, 1, 1, 1, false, 3, false}},
                    BandCase{"colour_444_flat", {203, 157, 3, 1, 1, false, 0, true}},
                    BandCase{"grey_flat", {96, 96, 1, 1, 1, false, 0, true}},
                    BandCase{"one_mcu_row", {90, 6, 3, 1, 1, false, 0, false}},
                    BandCase{"colour_444_short_last_band", {96, 1040, 3, 1, 1, false, 0, false}},
                    BandCase{"colour_420_short_last_band", {101, 2070, 3, 2, 2, false, 0, false}},
                    BandCase{"grey_short_last_band", {77, 1041, 1, 1, 1, false, 0, false}}),
    [](const testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

}  // namespace
