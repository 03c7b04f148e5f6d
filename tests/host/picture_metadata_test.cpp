// picture_metadata_test.cpp: what photographers keep goes along with the picture: the colour
// profile, EXIF, XMP, resolution and comments, and PNG's colour chunks; and the EXIF orientation
// turns the picture upright before the bevel, unless --keep-orientation. Checked with exiftool,
// which reads every format's metadata, on inputs it tagged.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host_process.h"
#include "picture_files.h"
#include "support/test_files.h"

namespace {

const std::string kProfile = "/usr/share/color/icc/ghostscript/a98.icc";

// Writes a colour PNG tagged with gAMA 1/2.2 and the sRGB primaries in cHRM, the chunks a
// converter may write for an sRGB picture (ImageMagick 6 does, 7 does not): written here through
// libpng so that the case has them whichever converter is installed. False when it fails.
bool WritePngWithColourChunks(const std::string& path, const Picture& picture) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    std::vector<png_bytep> rows;
    for (int y = 0; y < picture.height; ++y) {
        rows.push_back(const_cast<png_bytep>(&picture.pixels[size_t(y) * picture.width * 3]));
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_gAMA_fixed(png, info, 45455);
    png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

HostResult Apply(const std::vector<std::string>& args, const std::string& folder,
                 const std::string& module) {
    HostRun run;
    run.args = {"apply"};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.args.insert(run.args.end(), {"--settings", folder, "--module", BinFolder() + module, "-q"});
    HostResult result = RunHost(run);
    EXPECT_EQ(result.exitCode, 0) << Describe(run, result);
    return result;
}

// A JPEG photo with an Adobe RGB profile, camera EXIF, an XMP title, IPTC keywords and caption,
// a comment and 300 dpi.
std::string TaggedJpeg(const std::string& folder) {
    std::string path = folder + "photo.jpg";
    EXPECT_TRUE(FileExists(kProfile))
        << "the Adobe RGB profile " << kProfile << " is missing (Debian package libgs-common)";
    WritePicture(path, MakeSmoothPicture(40, 24, 3), FileKind::kJpeg);
    EXPECT_TRUE(
        Shell("exiftool -q -overwrite_original -Make=Tester -Model='Model 7' "
              "'-DateTimeOriginal=2024:05:06 07:08:09' -XMP-dc:Title=Harbour "
              "-IPTC:Keywords=harbour -IPTC:Keywords=dawn '-IPTC:Caption-Abstract=Boats at dawn' "
              "-Comment='Taken at dawn' -JFIF:XResolution=300 -JFIF:YResolution=300 "
              "-JFIF:ResolutionUnit=inches '-icc_profile<=" +
              kProfile + "' " + Quoted(path)));
    return path;
}

struct Carried {
    const char* extension;
    std::vector<std::pair<const char*, const char*>> tags;  // tag, value exiftool must read
    bool profile;
};

class MetadataTest : public testing::TestWithParam<Carried> {};

TEST_P(MetadataTest, GoesFromAJpegPhotoToTheOutput) {
    TempFolder temp;
    std::string input = TaggedJpeg(temp.path());
    std::string output = temp.path() + "out." + GetParam().extension;
    Apply({input, "-o", output}, temp.path(), "fake_filter.so");
    for (const auto& tag : GetParam().tags) {
        EXPECT_EQ(ExifTag(output, tag.first), tag.second) << tag.first << " in " << output;
    }
    if (GetParam().profile) {
        // The profile byte for byte: an Adobe RGB photo keeps its colours.
        ASSERT_TRUE(Shell("exiftool -q -b -icc_profile " + Quoted(output) + " >" +
                          Quoted(output + ".icc")));
        EXPECT_EQ(ReadFileBytes(output + ".icc"), ReadFileBytes(kProfile));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Host, MetadataTest,
    testing::Values(Carried{"jpg",
                            {{"Make", "Tester"},
                             {"Model", "Model 7"},
                             {"DateTimeOriginal", "2024:05:06 07:08:09"},
                             {"Title", "Harbour"},
                             {"Comment", "Taken at dawn"},
                             {"Keywords", "harbour, dawn"},
                             {"Caption-Abstract", "Boats at dawn"},
                             {"JFIF:XResolution", "300"}},
                            true},
                    Carried{"png",
                            {{"Make", "Tester"},
                             {"DateTimeOriginal", "2024:05:06 07:08:09"},
                             {"Title", "Harbour"},
                             {"Comment", "Taken at dawn"},
                             {"PixelsPerUnitX", "11811"}},
                            true},
                    Carried{"webp", {{"Make", "Tester"}, {"Title", "Harbour"}}, true},
                    Carried{"tif",
                            {{"Title", "Harbour"},
                             {"XResolution", "300"},
                             {"Keywords", "harbour, dawn"},
                             {"Caption-Abstract", "Boats at dawn"},
                             {"ImageDescription", "Taken at dawn"}},
                            true},
                    Carried{"bmp", {{"PixelsPerMeterX", "11811"}}, true}),
    [](const testing::TestParamInfo<Carried>& info) { return std::string(info.param.extension); });

// Through a second format and back, IPTC and the comment come back as they were: the comment as
// the same text, not prefixed with the key a format gave it.
TEST(MetadataTest, IptcAndTheCommentComeBackThroughOtherFormats) {
    TempFolder temp;
    std::string input = TaggedJpeg(temp.path());
    for (const char* via : {"tif", "png", "gif"}) {
        SCOPED_TRACE(via);
        std::string middle = temp.path() + "middle." + via, back = temp.path() + "back.jpg";
        Apply({input, "-o", middle}, temp.path(), "fake_filter.so");
        Apply({middle, "-o", back, "--force"}, temp.path(), "fake_filter.so");
        EXPECT_EQ(ExifTag(back, "Comment"), "Taken at dawn");
        if (std::string(via) == "tif") {
            EXPECT_EQ(ExifTag(back, "Keywords"), "harbour, dawn");
            EXPECT_EQ(ExifTag(back, "Caption-Abstract"), "Boats at dawn");
        }
    }
}

TEST(MetadataTest, PngColourChunksGoToPng) {
    TempFolder temp;
    std::string input = temp.path() + "in.png";
    ASSERT_TRUE(WritePngWithColourChunks(input, MakePicture(8, 8, 3)));
    ASSERT_EQ(ExifTag(input, "Gamma"), "2.2");
    ASSERT_EQ(ExifTag(input, "WhitePointX"), "0.3127");
    std::string output = temp.path() + "out.png";
    Apply({input, "-o", output}, temp.path(), "fake_filter.so");
    for (const char* tag : {"Gamma", "WhitePointX", "RedX", "BlueY"}) {
        EXPECT_EQ(ExifTag(output, tag), ExifTag(input, tag)) << tag;
        EXPECT_NE(ExifTag(output, tag), "") << tag;
    }
}

// A PNG whose stored pixels lie a quarter turn anticlockwise, EXIF orientation 6, and the same
// picture stored upright without the tag (turned by netpbm's pamflip).
struct Turned {
    std::string stored, upright, plainStored;
};

Turned MakeTurned(const std::string& folder) {
    Turned t{folder + "stored.png", folder + "upright.png", folder + "plain.png"};
    WritePicture(t.plainStored, MakePicture(30, 18, 3), FileKind::kPng);
    EXPECT_TRUE(Shell("cp " + Quoted(t.plainStored) + " " + Quoted(t.stored) +
                      " && exiftool -q -overwrite_original -Orientation=6 -n " + Quoted(t.stored)));
    EXPECT_TRUE(Shell("pngtopam " + Quoted(t.plainStored) + " | pamflip -cw | pamtopng >" +
                      Quoted(t.upright)));
    EXPECT_EQ(ExifTag(t.stored, "Orientation"), "6");
    return t;
}

TEST(OrientationTest, ThePictureIsTurnedUprightBeforeTheBevel) {
    TempFolder temp;
    Turned t = MakeTurned(temp.path());
    std::string out = temp.path() + "out.png", expected = temp.path() + "expected.png";
    Apply({t.stored, "-o", out}, temp.path(), "button.so");
    Apply({t.upright, "-o", expected}, temp.path(), "button.so");
    Picture written, bevelledUpright;
    ASSERT_TRUE(ReadPicture(out, &written));
    ASSERT_TRUE(ReadPicture(expected, &bevelledUpright));
    EXPECT_EQ(written.width, 18);
    EXPECT_EQ(LargestDifference(written, bevelledUpright), 0)
        << "the light edge must be top left as the viewer sees the picture";
    EXPECT_EQ(ExifTag(out, "Orientation"), "1");
}

TEST(OrientationTest, KeepOrientationBevelsTheStoredPixelsAndKeepsTheTag) {
    TempFolder temp;
    Turned t = MakeTurned(temp.path());
    std::string out = temp.path() + "out.jpg", expected = temp.path() + "expected.png";
    std::string outPng = temp.path() + "out.png";
    Apply({t.stored, "-o", outPng, "--keep-orientation"}, temp.path(), "button.so");
    Apply({t.plainStored, "-o", expected}, temp.path(), "button.so");
    Picture written, bevelledStored;
    ASSERT_TRUE(ReadPicture(outPng, &written));
    ASSERT_TRUE(ReadPicture(expected, &bevelledStored));
    EXPECT_EQ(LargestDifference(written, bevelledStored), 0);
    EXPECT_EQ(ExifTag(outPng, "Orientation"), "6");
    // And from PNG's eXIf into a JPEG's EXIF.
    Apply({t.stored, "-o", out, "--keep-orientation"}, temp.path(), "button.so");
    EXPECT_EQ(ExifTag(out, "Orientation"), "6");
}

// Where the output holds 16 bits, a pixel the filter left alone keeps the input's own values
// and one it changed is its 8-bit result times 257.
TEST(DepthTest, SixteenBitsKeptWhereUnchangedAndScaledWhereChanged) {
    TempFolder temp;
    Picture wide = MakeWidePicture(40, 30, 3);
    std::string input = temp.path() + "in.png";
    WritePicture(input, wide, FileKind::kPng);
    for (const char* extension : {"png", "tif", "ppm"}) {
        std::string output = temp.path() + "out." + extension;
        Apply({input, "-o", output}, temp.path(), "button.so");
        Picture written;
        ASSERT_TRUE(ReadPicture(output, &written)) << output;
        ASSERT_EQ(written.wide.size(), wide.wide.size()) << extension << " is not 16 bits";
        int kept = 0, changed = 0;
        for (size_t p = 0; p < wide.wide.size() / 3; ++p) {
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && written.pixels[3 * p + c] == wide.pixels[3 * p + c];
            for (int c = 0; c < 3; ++c) {
                size_t i = 3 * p + c;
                EXPECT_EQ(written.wide[i], same ? wide.wide[i] : written.pixels[i] * 257)
                    << extension << " pixel " << p << " channel " << c;
            }
            ++(same ? kept : changed);
        }
        EXPECT_GT(kept, 0) << extension;
        EXPECT_GT(changed, 0) << extension << ": the bevel changes the frame";
    }
}

}  // namespace
