// picture_defects_test.cpp: pictures that earlier readers got wrong, one row each, checked
// against decoders that are not the host's (netpbm's, the format's own library) on files made by
// tools that are not the host's, or shipped by Debian (the Go sources' test pictures).
//
// Rows that need the picture unchanged run the real module at tone 0, where the bevel is mixed in
// with no strength, so the output must equal the decoded input; the others run the fake module,
// which inverts the colour.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host_process.h"
#include "picture_files.h"
#include "support/test_files.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Run {
    HostRun run;
    HostResult result;
};

// Tone 0 in the settings folder: the real module copies the picture.
void WriteToneZero(const std::string& folder) {
    WriteFileBytes(folder + "tavrel.dat", {12, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
}

Run Apply(const std::string& input, const std::string& output, const std::string& folder,
          bool realModule) {
    Run r;
    r.run.args = {"apply",      input,
                  "-o",         output,
                  "--settings", folder,
                  "--module",   BinFolder() + (realModule ? "button.so" : "fake_filter.so")};
    r.result = RunHost(r.run);
    return r;
}

// The bytes of a BMP from netpbm with its rows put top first and its height negated; nothing
// when the file is not a whole bottom-up BMP.
Bytes TopDown(const Bytes& bottomUp) {
    if (bottomUp.size() < 54) return {};
    Bytes out = bottomUp;
    auto le32 = [&](size_t at) {
        return int32_t(uint32_t(out[at]) | uint32_t(out[at + 1]) << 8 |
                       uint32_t(out[at + 2]) << 16 | uint32_t(out[at + 3]) << 24);
    };
    int32_t offset = le32(10), width = le32(18), height = le32(22), bits = out[28];
    size_t stride = (size_t(width) * bits + 31) / 32 * 4;
    if (offset < 54 || width <= 0 || height <= 0 ||
        bottomUp.size() < size_t(offset) + stride * size_t(height)) {
        return {};
    }
    for (int32_t y = 0; y < height; ++y) {
        std::copy_n(&bottomUp[offset + (height - 1 - y) * stride], stride,
                    &out[offset + y * stride]);
    }
    uint32_t negative = uint32_t(-height);
    for (int i = 0; i < 4; ++i)
        out[22 + i] = static_cast<unsigned char>(negative >> (8 * i));
    return out;
}

// A 4 x 2 RLE4 BMP with a 16-colour palette: row 0 (the bottom) a run of indices 1, 2, 1, 2,
// row 1 a literal span 3, 4, 5, 6; then the end marks.
Bytes Rle4Bmp() {
    Bytes palette;
    for (int i = 0; i < 16; ++i)
        palette.insert(palette.end(), {static_cast<unsigned char>(i * 16),  // blue
                                       static_cast<unsigned char>(255 - i * 16), 40, 0});
    Bytes pixels = {4, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 0, 0, 1};
    uint32_t offset = 14 + 40 + uint32_t(palette.size());
    uint32_t size = offset + uint32_t(pixels.size());
    auto le = [](uint32_t v, int n) {
        Bytes b;
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return b;
    };
    Bytes out = {'B', 'M'};
    for (const Bytes& part : {le(size, 4), le(0, 4), le(offset, 4), le(40, 4), le(4, 4), le(2, 4),
                              le(1, 2), le(4, 2), le(2, 4), le(uint32_t(pixels.size()), 4),
                              le(0, 4), le(0, 4), le(16, 4), le(0, 4), palette, pixels}) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

void Append(Bytes* out, const Bytes& more) {
    out->insert(out->end(), more.begin(), more.end());
}

Bytes Be32(uint32_t v) {
    return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

// A PNG made chunk by chunk, for flaws no tool at hand writes on purpose: each chunk with its
// length and checksum, after the signature.
struct PngChunk {
    const char* type;
    Bytes data;
};

Bytes PngOf(const std::vector<PngChunk>& chunks) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const PngChunk& chunk : chunks) {
        Bytes body(chunk.type, chunk.type + 4);
        Append(&body, chunk.data);
        Append(&out, Be32(uint32_t(chunk.data.size())));
        Append(&out, body);
        Append(&out, Be32(uint32_t(crc32(0, body.data(), uInt(body.size())))));
    }
    return out;
}

Bytes Deflated(const Bytes& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

Bytes Ihdr(uint32_t width, uint32_t height, int depth, int colourType) {
    Bytes out = Be32(width);
    Append(&out, Be32(height));
    Append(&out,
           {static_cast<unsigned char>(depth), static_cast<unsigned char>(colourType), 0, 0, 0});
    return out;
}

// The rows of a width x height 8-bit picture of the given bytes a pixel, each with filter 0, and
// the same picture as the suite's Picture.
Bytes RawRows(const Picture& picture) {
    Bytes raw;
    size_t stride = size_t(picture.width) * picture.channels;
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), picture.pixels.begin() + y * stride,
                   picture.pixels.begin() + (y + 1) * stride);
    }
    return raw;
}

// A big-endian EXIF block of one tag, the orientation.
Bytes ExifWithOrientation(int orientation) {
    return {'M',  'M',  0, 42, 0, 0, 0, 8, 0, 1,
            0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, static_cast<unsigned char>(orientation),
            0,    0,    0, 0,  0, 0};
}

// A run of the fake module with a note expected on standard error.
void ExpectReadWithNote(const std::string& folder, const std::string& input,
                        const std::string& note) {
    Run r = Apply(input, folder + "out.png", folder, false);
    ASSERT_EQ(r.result.exitCode, 0) << Describe(r.run, r.result);
    EXPECT_NE(r.result.err.find("note: " + input + ": " + note), std::string::npos) << r.result.err;
}

struct Defect {
    const char* name;
    std::function<void(const std::string& folder)> check;
};

void PrintTo(const Defect& d, std::ostream* os) {
    *os << d.name;
}

// The host's output of input, through the module, against what an oracle decodes from
// expectedFrom (the input itself unless given), inverted when the fake module ran.
void ExpectSamePicture(const std::string& folder, const std::string& input, bool realModule,
                       const std::string& extension = "png", std::string expectedFrom = "") {
    if (expectedFrom.empty()) expectedFrom = input;
    Picture expected;
    ASSERT_TRUE(ReadPicture(expectedFrom, &expected)) << expectedFrom;
    std::string output = folder + "out." + extension;
    Run r = Apply(input, output, folder, realModule);
    ASSERT_EQ(r.result.exitCode, 0) << Describe(r.run, r.result);
    Picture written;
    ASSERT_TRUE(ReadPicture(output, &written)) << output;
    EXPECT_EQ(LargestDifference(written, realModule ? expected : Inverted(expected)), 0)
        << written.width << " x " << written.height << " x " << written.channels << ", expected "
        << expected.width << " x " << expected.height << " x " << expected.channels;
    if (realModule && !expected.wide.empty()) {
        EXPECT_EQ(written.wide, expected.wide) << "16-bit samples";
    }
}

// A damaged file: exit 1, the file's name and the fault, and no output.
void ExpectRefused(const std::string& folder, const std::string& input, const std::string& said) {
    std::string output = folder + "out.png";
    Run r = Apply(input, output, folder, false);
    EXPECT_EQ(r.result.exitCode, 1) << Describe(r.run, r.result);
    EXPECT_NE(r.result.err.find(input + ": " + said), std::string::npos) << r.result.err;
    EXPECT_FALSE(FileExists(output));
}

// The first bytes of a file made by a tool.
Bytes Cut(const std::string& path, size_t keep) {
    Bytes bytes = ReadFileBytes(path);
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

// The Go sources' image folder (Debian: golang-src), found when the build was configured; empty
// when it was not found.
const std::string kGoImageDir = BUTTON_GO_IMAGE_DIR;
const std::string kGoMissing =
    "the Go sources' test pictures were not found when the build was configured (Debian package "
    "golang-src; or set BUTTON_GO_IMAGE_DIR to the folder holding src/image/testdata/)";

const Defect kDefects[] = {
    {"SecondExifChunkIsDroppedWithANote",
     [](const std::string& folder) {
         // As vips writes them, but with the copies differing, to show which one is used: the
         // first says the rows lie a quarter turn anticlockwise.
         Picture picture = MakePicture(4, 2, 3);
         WriteFileBytes(folder + "in.png", PngOf({{"IHDR", Ihdr(4, 2, 8, 2)},
                                                  {"eXIf", ExifWithOrientation(6)},
                                                  {"IDAT", Deflated(RawRows(picture))},
                                                  {"eXIf", ExifWithOrientation(1)},
                                                  {"IEND", {}}}));
         ExpectReadWithNote(folder, folder + "in.png",
                            "holds 2 eXIf chunks where PNG allows one; the first is used");
         Picture written;
         ASSERT_TRUE(ReadPicture(folder + "out.png", &written));
         EXPECT_EQ(written.width, 2) << "turned by the first chunk's orientation";
     }},
    {"RenderingIntentPastTheFourIsRead",
     [](const std::string& folder) {
         // scikit-image's page.png has such a profile; libpng's lenient path and ImageMagick
         // read it.
         // The intent is the big-endian number at bytes 64 to 67. Just past the four, libpng
         // keeps the profile; with the high byte set (page.png's) it drops it, as ImageMagick's
         // output does too.
         struct Intent {
             int at, value;
             const char* note;
             bool kept;
         };
         for (const Intent& intent :
              {Intent{67, 9, "gives a rendering intent past the four", true},
               Intent{64, 1, "gives an invalid rendering intent; the profile is left out",
                      false}}) {
             SCOPED_TRACE("intent byte " + std::to_string(intent.at));
             Bytes profile = ReadFileBytes("/usr/share/color/icc/ghostscript/srgb.icc");
             ASSERT_GT(profile.size(), 128u);
             profile[intent.at] = static_cast<unsigned char>(intent.value);
             Bytes iccp = {'s', 'R', 'G', 'B', 0, 0};
             Append(&iccp, Deflated(profile));
             Picture picture = MakePicture(5, 3, 3);
             WriteFileBytes(folder + "in.png", PngOf({{"IHDR", Ihdr(5, 3, 8, 2)},
                                                      {"iCCP", iccp},
                                                      {"IDAT", Deflated(RawRows(picture))},
                                                      {"IEND", {}}}));
             ExpectReadWithNote(folder, folder + "in.png",
                                std::string("its colour profile (iCCP) ") + intent.note);
             Picture written;
             ASSERT_TRUE(ReadPicture(folder + "out.png", &written));
             EXPECT_EQ(LargestDifference(written, Inverted(picture)), 0);
             ASSERT_TRUE(Shell("exiftool -q -b -icc_profile '" + folder + "out.png' >'" + folder +
                               "out.icc'"));
             EXPECT_EQ(ReadFileBytes(folder + "out.icc"), intent.kept ? profile : Bytes());
             std::remove((folder + "out.png").c_str());
         }
     }},
    {"PaletteIndexPastThePaletteIsBlackWithANote",
     [](const std::string& folder) {
         // 255 colours, with indices 254 and 255 used: libpng's own check misses the last.
         Bytes palette;
         for (int i = 0; i < 255; ++i)
             Append(&palette,
                    {static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i), 100});
         Picture indices{4, 1, 1, {0, 254, 255, 7}, {}};
         WriteFileBytes(folder + "in.png", PngOf({{"IHDR", Ihdr(4, 1, 8, 3)},
                                                  {"PLTE", palette},
                                                  {"IDAT", Deflated(RawRows(indices))},
                                                  {"IEND", {}}}));
         ExpectReadWithNote(folder, folder + "in.png",
                            "uses palette indices past the palette's 255 colours; those pixels "
                            "are black");
         Picture written;
         ASSERT_TRUE(ReadPicture(folder + "out.png", &written));
         Picture expected{4, 1, 3, {0, 255, 100, 254, 1, 100, 0, 0, 0, 7, 248, 100}, {}};
         EXPECT_EQ(LargestDifference(written, Inverted(expected)), 0);
     }},
    {"ThirtyTwoBitTiffSamplesAreReadAtSixteenBits",
     [](const std::string& folder) {
         // ImageMagick's 32-bit samples of a 16-bit picture: floats v / 65535 and integers
         // v x 65537, which come back to the 16-bit values exactly.
         WriteToneZero(folder);
         WritePicture(folder + "in16.png", MakeWidePicture(21, 13, 3), FileKind::kPng);
         for (const char* kind : {"-define quantum:format=floating-point", ""}) {
             SCOPED_TRACE(kind);
             ASSERT_TRUE(Shell("convert '" + folder + "in16.png' -depth 32 " + kind + " '" +
                               folder + "in32.tif'"));
             ExpectSamePicture(folder, folder + "in32.tif", true, "png", folder + "in16.png");
             std::remove((folder + "out.png").c_str());
         }
     }},
    {"SixtyFourBitTiffIsUnsupportedNotDamaged",
     [](const std::string& folder) {
         WritePicture(folder + "in.png", MakePicture(8, 6, 3), FileKind::kPng);
         ASSERT_TRUE(Shell("convert '" + folder +
                           "in.png' -depth 64 -define quantum:format=floating-point '" + folder +
                           "in64.tif'"));
         ExpectRefused(folder, folder + "in64.tif",
                       "unsupported TIFF: 64-bit samples (up to 32 bits a sample are read)");
     }},
    {"JpegProcessLibjpegDoesNotReadIsUnsupportedNotDamaged",
     [](const std::string& folder) {
         // A baseline JPEG whose frame marker is turned into the lossless process's.
         WritePicture(folder + "in.jpg", MakeSmoothPicture(16, 16, 3), FileKind::kJpeg);
         Bytes bytes = ReadFileBytes(folder + "in.jpg");
         bool found = false;
         for (size_t i = 2; i + 1 < bytes.size() && !found; ++i) {
             if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
                 bytes[i + 1] = 0xC3;
                 found = true;
             }
         }
         ASSERT_TRUE(found);
         WriteFileBytes(folder + "lossless.jpg", bytes);
         ExpectRefused(folder, folder + "lossless.jpg",
                       "unsupported JPEG: Unsupported JPEG process: SOF type 0xc3");
     }},
    {"OnlyTheFirstFrameOrPageIsUsedWithANote",
     [](const std::string& folder) {
         WritePicture(folder + "a.png", MakePicture(10, 6, 3), FileKind::kPng);
         WritePicture(folder + "b.png", MakeSmoothPicture(10, 6, 3), FileKind::kPng);
         struct Kind {
             const char* name;
             const char* note;
         };
         for (Kind kind : {Kind{"anim.gif", "only the first of its 3 frames is used"},
                           Kind{"anim.webp", "only the first of its 3 frames is used"},
                           Kind{"pages.tif", "only the first of its 3 pages is used"}}) {
             SCOPED_TRACE(kind.name);
             std::string input = folder + kind.name;
             ASSERT_TRUE(Shell("convert '" + folder + "a.png' '" + folder + "b.png' '" + folder +
                               "a.png' '" + input + "'"));
             ExpectReadWithNote(folder, input, kind.note);
             std::remove((folder + "out.png").c_str());
         }
         // One frame, no note.
         Run r = Apply(folder + "a.png", folder + "out.png", folder, false);
         EXPECT_EQ(r.result.err.find("note:"), std::string::npos) << r.result.err;
     }},
    {"ValidGifFromTheGoSourcesIsRead",
     [](const std::string& folder) {
         ASSERT_FALSE(kGoImageDir.empty()) << kGoMissing;
         ExpectSamePicture(folder, kGoImageDir + "testdata/triangle-001.gif", false);
     }},
    {"SixteenBitPpmKeepsItsSamples",
     [](const std::string& folder) {
         WriteToneZero(folder);
         WriteNetpbm(folder + "in.ppm", MakeWidePicture(21, 13, 3));
         ExpectSamePicture(folder, folder + "in.ppm", true, "ppm");
         ExpectSamePicture(folder, folder + "in.ppm", true, "png");
     }},
    {"SixteenBitPgmKeepsItsSamples",
     [](const std::string& folder) {
         WriteToneZero(folder);
         WriteNetpbm(folder + "in.pgm", MakeWidePicture(21, 13, 1));
         ExpectSamePicture(folder, folder + "in.pgm", true, "pgm");
     }},
    {"MaximumValue15IsScaledWithRounding",
     [](const std::string& folder) {
         WriteToneZero(folder);
         Bytes file = {'P', '5', ' ', '1', '6', ' ', '1', ' ', '1', '5', '\n'};
         for (unsigned char v = 0; v < 16; ++v)
             file.push_back(v);
         WriteFileBytes(folder + "in.pgm", file);
         // netpbm's own rescaling is the oracle.
         ASSERT_TRUE(Shell("pamdepth 255 '" + folder + "in.pgm' >'" + folder + "scaled.pgm'"));
         ExpectSamePicture(folder, folder + "in.pgm", true, "pgm", folder + "scaled.pgm");
     }},
    {"TopDownBmpIsRead",
     [](const std::string& folder) {
         WritePicture(folder + "bottom-up.bmp", MakePicture(17, 9, 3), FileKind::kBmp);
         Bytes topDown = TopDown(ReadFileBytes(folder + "bottom-up.bmp"));
         ASSERT_FALSE(topDown.empty()) << "netpbm wrote no whole BMP";
         WriteFileBytes(folder + "top-down.bmp", topDown);
         ExpectSamePicture(folder, folder + "top-down.bmp", false, "png", folder + "bottom-up.bmp");
     }},
    {"Rle8BmpAsImageMagickWritesItIsRead",
     [](const std::string& folder) {
         WritePicture(folder + "in.ppm", MakeSmoothPicture(30, 20, 3), FileKind::kPpm);
         ASSERT_TRUE(
             Shell("convert '" + folder + "in.ppm' -colors 100 BMP3:'" + folder + "rle8.bmp'"));
         ASSERT_EQ(ReadFileBytes(folder + "rle8.bmp").at(30), 1) << "RLE8";
         ExpectSamePicture(folder, folder + "rle8.bmp", false);
     }},
    {"Rle4BmpIsRead",
     [](const std::string& folder) {
         WriteFileBytes(folder + "rle4.bmp", Rle4Bmp());
         ExpectSamePicture(folder, folder + "rle4.bmp", false);
     }},
    {"BmpCutShortIsRefused",
     [](const std::string& folder) {
         // Colours enough for netpbm to write 24 bits: 54 bytes of headers, rows of 120 bytes.
         WritePicture(folder + "whole.bmp", MakePicture(40, 30, 3), FileKind::kBmp);
         ASSERT_EQ(ReadFileBytes(folder + "whole.bmp").at(28), 24);
         WriteFileBytes(folder + "cut.bmp", Cut(folder + "whole.bmp", 54 + 120 * 3 + 60));
         ExpectRefused(folder, folder + "cut.bmp", "damaged BMP: ends early after row 3 of 30");
     }},
    {"TgaCutShortIsRefused",
     [](const std::string& folder) {
         WritePicture(folder + "whole.tga", MakePicture(40, 30, 3), FileKind::kTga);
         WriteFileBytes(folder + "cut.tga", Cut(folder + "whole.tga", 1000));
         ExpectRefused(folder, folder + "cut.tga", "damaged TGA: ends early after row ");
     }},
    {"TruncatedJpegSaysItEndsEarly",
     [](const std::string& folder) {
         WritePicture(folder + "whole.jpg", MakeSmoothPicture(64, 64, 3), FileKind::kJpeg);
         Bytes bytes = ReadFileBytes(folder + "whole.jpg");
         WriteFileBytes(folder + "cut.jpg", Cut(folder + "whole.jpg", bytes.size() * 2 / 3));
         ExpectRefused(folder, folder + "cut.jpg", "damaged JPEG: ends early after row ");
     }},
    {"ShortPngSaysItEndsEarly",
     [](const std::string& folder) {
         WritePicture(folder + "whole.png", MakePicture(40, 30, 3), FileKind::kPng);
         WriteFileBytes(folder + "cut.png", Cut(folder + "whole.png", 60));
         ExpectRefused(folder, folder + "cut.png", "damaged PNG: ends early");
     }},
    {"PngWithABadChecksumIsRefused",
     [](const std::string& folder) {
         WritePicture(folder + "whole.png", MakePicture(40, 30, 3), FileKind::kPng);
         Bytes bytes = ReadFileBytes(folder + "whole.png");
         ASSERT_GT(bytes.size(), 60u);
         bytes[bytes.size() - 20] ^= 0x55;  // inside the last data chunk
         WriteFileBytes(folder + "bad.png", bytes);
         ExpectRefused(folder, folder + "bad.png", "damaged PNG: ");
     }},
    {"OpaqueGifIsColourAlone",
     [](const std::string& folder) {
         WritePicture(folder + "in.gif", MakePicture(12, 8, 3), FileKind::kGif);
         Run r = Apply(folder + "in.gif", folder + "out.png", folder, false);
         ASSERT_EQ(r.result.exitCode, 0) << Describe(r.run, r.result);
         Picture written;
         ASSERT_TRUE(ReadPicture(folder + "out.png", &written));
         EXPECT_EQ(written.channels, 3);
     }},
    {"GreyToJpegStaysGrey",
     [](const std::string& folder) {
         WritePicture(folder + "in.pgm", MakeSmoothPicture(16, 16, 1), FileKind::kPgm);
         Run r = Apply(folder + "in.pgm", folder + "out.jpg", folder, false);
         ASSERT_EQ(r.result.exitCode, 0) << Describe(r.run, r.result);
         Picture written;
         ASSERT_TRUE(ReadPicture(folder + "out.jpg", &written));
         EXPECT_EQ(written.channels, 1);
     }},
};

class PictureDefectTest : public testing::TestWithParam<Defect> {};

TEST_P(PictureDefectTest, IsMended) {
    TempFolder temp;
    GetParam().check(temp.path());
}

INSTANTIATE_TEST_SUITE_P(Host, PictureDefectTest, testing::ValuesIn(kDefects),
                         [](const testing::TestParamInfo<Defect>& info) {
                             return std::string(info.param.name);
                         });

// Part of the PNG conformance suite, as the Go sources ship it: every picture the host reads
// must equal libpng's own decode of it (inverted by the fake module), in its own channels and
// depth where they are 8 or 16 bits. gAMA-only files count too: the host does not apply gamma.
// Every one of them is expected: one missing fails the case by name, since a suite found in part
// would pass without checking what it leaves out.
TEST(PngSuiteTest, EveryPictureEqualsLibpngsDecode) {
    ASSERT_FALSE(kGoImageDir.empty()) << kGoMissing;
    const std::string suite = kGoImageDir + "png/testdata/pngsuite/";
    std::string missing;
    for (const char* name :
         {"basn0g01",      "basn0g02",  "basn0g04",  "basn0g08", "basn0g16",     "basn2c08",
          "basn2c16",      "basn3p01",  "basn3p02",  "basn3p04", "basn3p04-31i", "basn3p08",
          "basn3p08-trns", "ftbbn3p08", "ftp1n3p08", "basn4a08", "basn4a16",     "basn6a08",
          "basn6a16",      "ftbbn0g04", "ftbwn0g16", "ftp0n3p08"}) {
        std::string input = suite + name + ".png";
        if (!FileExists(input)) {
            missing += std::string(missing.empty() ? "" : ", ") + name + ".png";
            continue;
        }
        TempFolder temp;
        SCOPED_TRACE(name);
        ExpectSamePicture(temp.path(), input, false, "png");
    }
    EXPECT_EQ(missing, "") << "pictures of the PNG suite missing from " << suite
                           << " (Debian package golang-src)";
}

}  // namespace
