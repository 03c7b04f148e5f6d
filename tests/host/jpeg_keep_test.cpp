// jpeg_keep_test.cpp: a JPEG written from a JPEG keeps the input's coded blocks where the bevel
// left the pixels alone. Input and output are decoded here with libjpeg: the inside must be the
// input's bit for bit, the frame must be the bevel's (as near as a JPEG codes it), the tables and
// sampling the input's; --quality codes the whole picture again.
#include <gtest/gtest.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_process.h"
#include "picture_files.h"
#include "support/libjpeg_encode.h"
#include "support/test_files.h"

namespace {

struct Decoded {
    Picture picture;
    std::vector<int> samplingFactors;      // h and v of each component
    std::vector<std::vector<int>> tables;  // each component's quantisation table
};

// Decodes a JPEG file with libjpeg's accurate transform, as the host does.
bool DecodeFile(const std::string& path, Decoded* decoded) {
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    if (bytes.empty()) return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        decoded->samplingFactors.push_back(comp.h_samp_factor);
        decoded->samplingFactors.push_back(comp.v_samp_factor);
        const JQUANT_TBL* table = cinfo.quant_tbl_ptrs[comp.quant_tbl_no];
        decoded->tables.emplace_back(table->quantval, table->quantval + DCTSIZE2);
    }
    jpeg_start_decompress(&cinfo);
    Picture& p = decoded->picture;
    p.width = static_cast<int>(cinfo.output_width);
    p.height = static_cast<int>(cinfo.output_height);
    p.channels = cinfo.output_components;
    p.pixels.resize(std::size_t(p.width) * p.height * p.channels);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &p.pixels[std::size_t(cinfo.output_scanline) * p.width * p.channels];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Detail the encoder must spend bits on, so that a block coded twice shows.
Picture Textured(int width, int height, int channels) {
    return MakeByRule({width, height, channels, false, 12345}, [](const SamplePlace& p) {
        int grain = static_cast<int>(p.noise % 41) - 20;
        return unsigned(std::clamp(int(SmoothSample(p)) + grain, 0, 255));
    });
}

// The samples that differ between a and b at least margin pixels inside every edge.
int InsideDifferences(const Picture& a, const Picture& b, int margin) {
    int count = 0;
    for (int y = margin; y < a.height - margin; ++y)
        for (int x = margin; x < a.width - margin; ++x)
            for (int c = 0; c < a.channels; ++c) {
                std::size_t at = (std::size_t(y) * a.width + x) * a.channels + c;
                if (a.pixels[at] != b.pixels[at]) ++count;
            }
    return count;
}

int FrameDifferences(const Picture& a, const Picture& b, int frame) {
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            bool inFrame = x < frame || y < frame || x >= a.width - frame || y >= a.height - frame;
            for (int c = 0; inFrame && c < a.channels; ++c) {
                std::size_t at = (std::size_t(y) * a.width + x) * a.channels + c;
                if (a.pixels[at] != b.pixels[at]) ++count;
            }
        }
    return count;
}

HostResult Apply(const std::string& in, const std::string& out, const std::string& folder,
                 std::vector<std::string> more = {}) {
    HostRun run;
    run.args = {"apply",      in,     "-o",       out,
                "--settings", folder, "--module", BinFolder() + "button.so"};
    run.args.insert(run.args.end(), more.begin(), more.end());
    return RunHost(run);
}

struct KeepCase {
    const char* name;
    int channels;
    int h, v;  // the first component's sampling
    // Huffman tables made for the input: they lack codes the new blocks need, so the output's
    // are made anew; the standard tables code any block and are kept.
    bool optimised;
    bool progressive;  // read scan by scan; written back as one sequential scan
};

void PrintTo(const KeepCase& c, std::ostream* os) {
    *os << c.name;
}

class JpegKeepTest : public testing::TestWithParam<KeepCase> {};

// The default bevel is 12 pixels wide. A block the bevel changed is coded again; blocks beside it
// may decode differently where the decoder blends chroma across block edges, so the inside is
// taken two of the largest MCUs (16 pixels) further in.
constexpr int kFrame = 12;
constexpr int kInside = kFrame + 32;

// Sizes that are no multiple of the MCU, so that the last tiles are partial ones.
TEST_P(JpegKeepTest, TheInsideDecodesAsTheInputAndTheFrameAsTheBevel) {
    const KeepCase& c = GetParam();
    TempFolder temp;
    Picture picture = Textured(203, 157, c.channels);
    WriteFileBytes(temp.path() + "in.jpg",
                   LibjpegEncode(picture, {88, c.h, c.v, c.optimised, c.progressive}));
    HostResult kept = Apply(temp.path() + "in.jpg", temp.path() + "kept.jpg", temp.path());
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    HostResult coded =
        Apply(temp.path() + "in.jpg", temp.path() + "coded.jpg", temp.path(), {"--quality", "88"});
    ASSERT_EQ(coded.exitCode, 0) << coded.err;

    Decoded in, out, again;
    ASSERT_TRUE(DecodeFile(temp.path() + "in.jpg", &in));
    ASSERT_TRUE(DecodeFile(temp.path() + "kept.jpg", &out));
    ASSERT_TRUE(DecodeFile(temp.path() + "coded.jpg", &again));
    ASSERT_EQ(out.picture.channels, c.channels);
    EXPECT_EQ(out.samplingFactors, in.samplingFactors);
    EXPECT_EQ(out.tables, in.tables);
    EXPECT_EQ(InsideDifferences(in.picture, out.picture, kInside), 0);
    EXPECT_GT(FrameDifferences(in.picture, out.picture, kFrame), 0) << "the bevel is written";
    // Coded again from the pixels, even at the input's quality, the inside takes a second loss.
    EXPECT_GT(InsideDifferences(in.picture, again.picture, kInside), 0);
}

// The largest difference of a sample in the frame, frame pixels wide.
int FrameLargest(const Picture& a, const Picture& b, int frame) {
    int largest = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            bool inFrame = x < frame || y < frame || x >= a.width - frame || y >= a.height - frame;
            for (int c = 0; inFrame && c < a.channels; ++c) {
                std::size_t at = (std::size_t(y) * a.width + x) * a.channels + c;
                largest = std::max(largest, std::abs(a.pixels[at] - b.pixels[at]));
            }
        }
    return largest;
}

// The frame's blocks are coded from the bevelled pixels, in their places. The host's own encoder
// at quality 95 uses libjpeg's tables of that quality and 4:2:0 sampling, so for an input made
// the same way it codes the frame's blocks exactly as they must come out; for other samplings the
// kept file, which keeps the input's finer chroma, is no further from the bevel than that.
TEST_P(JpegKeepTest, TheBlocksCodedAgainHoldTheBevelledPixels) {
    const KeepCase& c = GetParam();
    TempFolder temp;
    Picture picture = MakeSmoothPicture(203, 157, c.channels);
    WriteFileBytes(temp.path() + "in.jpg",
                   LibjpegEncode(picture, {95, c.h, c.v, c.optimised, c.progressive}));
    for (const char* out : {"kept.pam", "kept.jpg"}) {
        HostResult kept = Apply(temp.path() + "in.jpg", temp.path() + out, temp.path());
        ASSERT_EQ(kept.exitCode, 0) << kept.err;
    }
    HostResult coded =
        Apply(temp.path() + "in.jpg", temp.path() + "coded.jpg", temp.path(), {"--quality", "95"});
    ASSERT_EQ(coded.exitCode, 0) << coded.err;
    Picture bevelled;
    ASSERT_TRUE(ReadPicture(temp.path() + "kept.pam", &bevelled));
    Decoded out, again;
    ASSERT_TRUE(DecodeFile(temp.path() + "kept.jpg", &out));
    ASSERT_TRUE(DecodeFile(temp.path() + "coded.jpg", &again));
    if (c.h == 2 && c.v == 2) {
        EXPECT_EQ(FrameLargest(out.picture, again.picture, kFrame), 0);
    }
    EXPECT_LE(FrameLargest(out.picture, bevelled, kFrame),
              FrameLargest(again.picture, bevelled, kFrame));
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegKeepTest,
                         testing::Values(KeepCase{"colour_420", 3, 2, 2, false, false},
                                         KeepCase{"colour_420_optimised", 3, 2, 2, true, false},
                                         KeepCase{"colour_420_progressive", 3, 2, 2, false, true},
                                         KeepCase{"colour_422", 3, 2, 1, false, false},
                                         KeepCase{"colour_444", 3, 1, 1, false, false},
                                         KeepCase{"colour_444_optimised", 3, 1, 1, true, false},
                                         KeepCase{"grey_progressive", 1, 1, 1, false, true},
                                         KeepCase{"grey", 1, 1, 1, false, false},
                                         KeepCase{"grey_optimised", 1, 1, 1, true, false}),
                         [](const testing::TestParamInfo<KeepCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
