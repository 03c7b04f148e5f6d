// photo_formats_test.cpp: the pictures phones and new cameras write, HEIC and AVIF (read through
// libheif) and JPEG XL (read and written through libjxl), on files made by the libraries' own
// tools (heif-enc, avifenc, cjxl) and decoded back by them (heif-convert, djxl) as oracles; and
// CMYK through its profile with Little CMS, against Little CMS's own jpgicc and tificc. Built
// where the host is: a build without the libraries has none of these.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_process.h"
#include "picture_files.h"
#include "support/test_files.h"

namespace {

const std::string kProfile = "/usr/share/color/icc/ghostscript/a98.icc";

std::vector<unsigned char> Profile(const std::string& path) {
    Shell("exiftool -q -b -icc_profile " + Quoted(path) + " >" + Quoted(path + ".icc"));
    return ReadFileBytes(path + ".icc");
}

#if BUTTON_HAVE_HEIF || BUTTON_HAVE_JXL || BUTTON_HAVE_LCMS
// Tone 0: the real module copies the picture.
void WriteToneZero(const std::string& folder) {
    WriteFileBytes(folder + "tavrel.dat", {12, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
}

#endif

HostResult Apply(const std::vector<std::string>& args, const std::string& folder,
                 const std::string& module) {
    HostRun run;
    run.args = {"apply"};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.args.insert(run.args.end(), {"--settings", folder, "--module", BinFolder() + module});
    HostResult result = RunHost(run);
    EXPECT_EQ(result.exitCode, 0) << Describe(run, result);
    return result;
}

#if BUTTON_HAVE_HEIF || BUTTON_HAVE_JXL
// A JPEG photo stored a quarter turn anticlockwise (EXIF orientation 6), with an Adobe RGB
// profile and a camera's EXIF.
std::string TurnedPhoto(const std::string& folder) {
    std::string path = folder + "photo.jpg";
    WritePicture(path, MakeSmoothPicture(40, 24, 3), FileKind::kJpeg);
    EXPECT_TRUE(
        Shell("exiftool -q -overwrite_original -Orientation=6 -n -Make=Tester "
              "'-icc_profile<=" +
              kProfile + "' " + Quoted(path)));
    return path;
}

#endif

#if BUTTON_HAVE_HEIF

// The acceptance case: a HEIC photo from heif-enc is bevelled upright with its profile kept,
// exactly as the same picture decoded by heif-convert and turned by netpbm is bevelled. heif-enc
// 1.15 (Debian 12) keeps the JPEG's rows and its EXIF orientation, so the EXIF turn applies;
// later ones also give the container the turn (irot), which heif-convert applies and which then
// comes in place of EXIF's: either way the picture stands upright once.
TEST(HeifTest, HeicPhotoIsBevelledUprightWithItsProfileKept) {
    TempFolder temp;
    std::string heic = temp.path() + "photo.heic";
    ASSERT_TRUE(Shell("heif-enc -q 90 " + Quoted(TurnedPhoto(temp.path())) + " -o " + Quoted(heic) +
                      " >/dev/null"));
    ASSERT_EQ(ExifTag(heic, "Orientation"), "6");
    std::string upright = temp.path() + "upright.png";
    std::string decoded = temp.path() + "decoded.png";
    ASSERT_TRUE(Shell("heif-convert " + Quoted(heic) + " " + Quoted(decoded) + " >/dev/null"));
    Picture seen;
    ASSERT_TRUE(ReadPicture(decoded, &seen));
    ASSERT_TRUE(Shell("pngtopam " + Quoted(decoded) + (seen.width == 40 ? " | pamflip -cw" : "") +
                      " | pamtopng >" + Quoted(upright)));
    std::string out = temp.path() + "out.png", expected = temp.path() + "expected.png";
    Apply({heic, "-o", out}, temp.path(), "button.so");
    Apply({upright, "-o", expected}, temp.path(), "button.so");
    Picture written, bevelledUpright;
    ASSERT_TRUE(ReadPicture(out, &written));
    ASSERT_TRUE(ReadPicture(expected, &bevelledUpright));
    EXPECT_EQ(written.width, 24);
    EXPECT_EQ(LargestDifference(written, bevelledUpright), 0);
    EXPECT_EQ(Profile(out), ReadFileBytes(kProfile));
    EXPECT_EQ(ExifTag(out, "Make"), "Tester");
    EXPECT_EQ(ExifTag(out, "Orientation"), "1");
}

// heif-enc keeps 16-bit input at 10 bits; the host brings them to 16 with rounding
// (v x 65535 / 1023), where heif-convert shifts them (v x 64).
TEST(HeifTest, TenBitsComeOnTheSixteenBitPath) {
    TempFolder temp;
    WriteToneZero(temp.path());
    WritePicture(temp.path() + "in.png", MakeWidePicture(30, 20, 3), FileKind::kPng);
    std::string heic = temp.path() + "ten.heic";
    ASSERT_TRUE(Shell("heif-enc -b 10 -q 90 " + Quoted(temp.path() + "in.png") + " -o " +
                      Quoted(heic) + " >/dev/null"));
    ASSERT_TRUE(Shell("heif-convert " + Quoted(heic) + " " + Quoted(temp.path() + "oracle.png") +
                      " >/dev/null"));
    Apply({heic, "-o", temp.path() + "out.png"}, temp.path(), "button.so");
    Picture written, oracle;
    ASSERT_TRUE(ReadPicture(temp.path() + "out.png", &written));
    ASSERT_TRUE(ReadPicture(temp.path() + "oracle.png", &oracle));
    ASSERT_EQ(written.wide.size(), oracle.wide.size());
    for (size_t i = 0; i < oracle.wide.size(); ++i) {
        unsigned v = oracle.wide[i] >> 6;
        ASSERT_EQ(written.wide[i], (v * 65535 + 511) / 1023) << "sample " << i;
    }
}

// Alpha, from heif-enc and from avifenc at 8 and 10 bits, against the tools' own decode.
TEST(HeifTest, AlphaComesThroughFromHeicAndAvif) {
    TempFolder temp;
    WriteToneZero(temp.path());
    WritePicture(temp.path() + "in.png", MakeSmoothPicture(30, 20, 4), FileKind::kPng);
    std::string in = Quoted(temp.path() + "in.png");
    struct Made {
        const char* name;
        std::string command;
    };
    for (const Made& made : {Made{"alpha.heic", "heif-enc -q 90 " + in + " -o "},
                             Made{"alpha.avif", "avifenc --min 10 --max 20 " + in + " "},
                             Made{"alpha10.avif", "avifenc -d 10 --min 10 --max 20 " + in + " "}}) {
        SCOPED_TRACE(made.name);
        std::string file = temp.path() + made.name, out = temp.path() + made.name + ".png";
        ASSERT_TRUE(Shell(made.command + Quoted(file) + " >/dev/null"));
        ASSERT_TRUE(Shell("heif-convert " + Quoted(file) + " " + Quoted(out + ".oracle.png") +
                          " >/dev/null"));
        Apply({file, "-o", out, "-q"}, temp.path(), "button.so");
        Picture written, oracle;
        ASSERT_TRUE(ReadPicture(out, &written));
        ASSERT_TRUE(ReadPicture(out + ".oracle.png", &oracle));
        EXPECT_EQ(written.channels, 4);
        // heif-convert's 10-bit PNG is shifted where the host's is scaled: one step apart at most.
        EXPECT_LE(LargestDifference(written, oracle), 1);
    }
}

TEST(HeifTest, DamagedAndForeignFilesSaySo) {
    TempFolder temp;
    WritePicture(temp.path() + "in.png", MakeSmoothPicture(30, 20, 3), FileKind::kPng);
    std::string heic = temp.path() + "in.heic";
    ASSERT_TRUE(Shell("heif-enc -q 60 " + Quoted(temp.path() + "in.png") + " -o " + Quoted(heic) +
                      " >/dev/null"));
    std::vector<unsigned char> bytes = ReadFileBytes(heic);
    bytes.resize(bytes.size() / 2);
    WriteFileBytes(temp.path() + "cut.heic", bytes);
    HostRun run;
    run.args = {"apply",    temp.path() + "cut.heic",       "-o",         temp.path() + "out.png",
                "--module", BinFolder() + "fake_filter.so", "--settings", temp.path()};
    HostResult result = RunHost(run);
    EXPECT_EQ(result.exitCode, 1) << Describe(run, result);
    EXPECT_NE(result.err.find(temp.path() + "cut.heic: damaged HEIF: "), std::string::npos)
        << result.err;
    EXPECT_FALSE(FileExists(temp.path() + "out.png"));
}

#endif  // BUTTON_HAVE_HEIF

#if BUTTON_HAVE_JXL

// At --quality 100 every sample comes back, 16-bit and alpha included, as djxl decodes it; the
// host reads its own file back the same.
TEST(JxlTest, QualityHundredIsLossless) {
    TempFolder temp;
    WriteToneZero(temp.path());
    Picture picture = MakeWidePicture(30, 20, 4);
    WritePicture(temp.path() + "in.png", picture, FileKind::kPng);
    std::string jxl = temp.path() + "out.jxl";
    Apply({temp.path() + "in.png", "-o", jxl, "--quality", "100", "-q"}, temp.path(), "button.so");
    ASSERT_TRUE(Shell("djxl --num_threads=1 " + Quoted(jxl) + " " +
                      Quoted(temp.path() + "oracle.png") + " >/dev/null 2>&1"));
    Apply({jxl, "-o", temp.path() + "back.png", "-q"}, temp.path(), "button.so");
    for (const char* name : {"oracle.png", "back.png"}) {
        SCOPED_TRACE(name);
        Picture written;
        ASSERT_TRUE(ReadPicture(temp.path() + name, &written));
        EXPECT_EQ(written.channels, 4);
        EXPECT_EQ(written.wide, picture.wide);
    }
}

// Lower qualities are lossy: smaller than lossless on a busy picture, close on a smooth one.
TEST(JxlTest, LowerQualityIsSmallerAndClose) {
    TempFolder temp;
    WriteToneZero(temp.path());
    WritePicture(temp.path() + "busy.png", MakePicture(64, 64, 3), FileKind::kPng);
    for (const char* quality : {"100", "80"}) {
        Apply({temp.path() + "busy.png", "-o", temp.path() + "q" + quality + ".jxl", "--quality",
               quality, "-q"},
              temp.path(), "button.so");
    }
    EXPECT_LT(ReadFileBytes(temp.path() + "q80.jxl").size(),
              ReadFileBytes(temp.path() + "q100.jxl").size());
    Picture smooth = MakeSmoothPicture(32, 16, 3);
    WritePicture(temp.path() + "smooth.png", smooth, FileKind::kPng);
    Apply({temp.path() + "smooth.png", "-o", temp.path() + "smooth.jxl", "--quality", "80", "-q"},
          temp.path(), "button.so");
    ASSERT_TRUE(Shell("djxl --num_threads=1 " + Quoted(temp.path() + "smooth.jxl") + " " +
                      Quoted(temp.path() + "smooth80.png") + " >/dev/null 2>&1"));
    Picture written;
    ASSERT_TRUE(ReadPicture(temp.path() + "smooth80.png", &written));
    EXPECT_LE(LargestDifference(written, smooth), 12);
}

// Another writer's lossy file from an Adobe RGB picture: libjxl 0.7 (Debian 12) decodes it to
// linear sRGB, which the host puts on the sRGB curve, close to ImageMagick's conversion of the
// original through its profile (as close as the lossy coding leaves it), with no profile needed;
// later libjxl decodes it back into its own profile, which is then kept with pixels close to the
// original's. Either way the profile written matches the pixels.
TEST(JxlTest, LinearLightFromAnotherWriterComesOnTheSrgbCurve) {
    TempFolder temp;
    WriteToneZero(temp.path());
    std::string adobe = temp.path() + "adobe.png";
    WritePicture(adobe, MakeSmoothPicture(32, 16, 3), FileKind::kPng);
    ASSERT_TRUE(
        Shell("exiftool -q -overwrite_original '-icc_profile<=" + kProfile + "' " + Quoted(adobe)));
    std::string jxl = temp.path() + "cjxl.jxl";
    ASSERT_TRUE(Shell("cjxl --num_threads=1 -d 1 " + Quoted(adobe) + " " + Quoted(jxl) +
                      " >/dev/null 2>&1"));
    ASSERT_TRUE(Shell("convert " + Quoted(adobe) +
                      " -profile /usr/share/color/icc/ghostscript/srgb.icc " +
                      Quoted(temp.path() + "oracle.png")));
    Apply({jxl, "-o", temp.path() + "out.png", "-q"}, temp.path(), "button.so");
    bool profiled = !Profile(temp.path() + "out.png").empty();
    Picture written, oracle;
    ASSERT_TRUE(ReadPicture(temp.path() + "out.png", &written));
    ASSERT_TRUE(ReadPicture(profiled ? adobe : temp.path() + "oracle.png", &oracle));
    EXPECT_LE(LargestDifference(written, oracle), 10) << (profiled ? "in its profile" : "as sRGB");
}

// A photo through JPEG XL keeps its profile, EXIF and XMP; cjxl's file from a turned JPEG (its
// orientation in the codestream) is read upright, as djxl shows it.
TEST(JxlTest, MetadataAndOrientationComeThrough) {
    TempFolder temp;
    std::string photo = TurnedPhoto(temp.path());
    ASSERT_TRUE(Shell("exiftool -q -overwrite_original -XMP-dc:Title=Harbour " + Quoted(photo)));
    std::string out = temp.path() + "out.jxl";
    Apply({photo, "-o", out, "-q"}, temp.path(), "fake_filter.so");
    EXPECT_EQ(ExifTag(out, "Make"), "Tester");
    EXPECT_EQ(ExifTag(out, "Title"), "Harbour");
    EXPECT_EQ(ExifTag(out, "Orientation"), "1");
    // The profile lies in the codestream, where exiftool does not look: djxl puts it in its PNG,
    // and so does the host reading its own file. Lossy too, the pixels stay in it.
    ASSERT_TRUE(Shell("djxl --num_threads=1 " + Quoted(out) + " " +
                      Quoted(temp.path() + "djxl.png") + " >/dev/null 2>&1"));
    Apply({out, "-o", temp.path() + "back.png", "-q"}, temp.path(), "fake_filter.so");
    EXPECT_EQ(Profile(temp.path() + "djxl.png"), ReadFileBytes(kProfile));
    EXPECT_EQ(Profile(temp.path() + "back.png"), ReadFileBytes(kProfile));

    std::string cjxl = temp.path() + "cjxl.jxl";
    ASSERT_TRUE(
        Shell("cjxl --num_threads=1 " + Quoted(photo) + " " + Quoted(cjxl) + " >/dev/null 2>&1"));
    ASSERT_TRUE(Shell("djxl --num_threads=1 " + Quoted(cjxl) + " " +
                      Quoted(temp.path() + "oracle.png") + " >/dev/null 2>&1"));
    Apply({cjxl, "-o", temp.path() + "read.png", "-q"}, temp.path(), "fake_filter.so");
    Picture written, oracle;
    ASSERT_TRUE(ReadPicture(temp.path() + "read.png", &written));
    ASSERT_TRUE(ReadPicture(temp.path() + "oracle.png", &oracle));
    EXPECT_EQ(written.width, 24);
    EXPECT_EQ(LargestDifference(written, Inverted(oracle)), 0);
}

#endif  // BUTTON_HAVE_JXL

// A CMYK picture as ImageMagick separates it through Ghostscript's CMYK profile, which it embeds.
std::string CmykPicture(const std::string& folder, const std::string& name,
                        const std::string& options) {
    std::string path = folder + name;
    WritePicture(folder + "rgb.png", MakeSmoothPicture(40, 24, 3), FileKind::kPng);
    EXPECT_TRUE(Shell("convert " + Quoted(folder + "rgb.png") +
                      " -profile /usr/share/color/icc/ghostscript/srgb.icc -profile "
                      "/usr/share/color/icc/ghostscript/default_cmyk.icc " +
                      options + " " + Quoted(path)));
    return path;
}

// Whatever the build, a CMYK picture comes out as RGB without its CMYK profile, which would not
// describe the written pixels.
TEST(CmykTest, TheCmykProfileIsNotWrittenWithRgbPixels) {
    TempFolder temp;
    std::string jpeg = CmykPicture(temp.path(), "cmyk.jpg", "-quality 95");
    ASSERT_FALSE(Profile(jpeg).empty());
    for (const char* extension : {"png", "jpg", "tif", "webp"}) {
        SCOPED_TRACE(extension);
        std::string out = temp.path() + "out." + extension;
        Apply({jpeg, "-o", out, "-q"}, temp.path(), "fake_filter.so");
        EXPECT_TRUE(Profile(out).empty());
    }
}

#if BUTTON_HAVE_LCMS

// Through the profile, as Little CMS's own tools apply it (perceptual, its finer tables): a CMYK
// JPEG (Adobe's inverted inks) and 8 and 16-bit CMYK TIFFs.
TEST(CmykTest, CmykGoesThroughItsProfileToSrgb) {
    TempFolder temp;
    WriteToneZero(temp.path());
    struct Made {
        const char* name;
        const char* options;
        std::string oracle;  // the command that converts FILE into ORACLE
    };
    for (const Made& made :
         {Made{"cmyk.jpg", "-quality 95", "jpgicc -t0 -c2 -q100 FILE ORACLE.jpg"},
          Made{"cmyk8.tif", "-depth 8", "tificc -t0 -c2 -w8 FILE ORACLE.tif"},
          Made{"cmyk16.tif", "-depth 16", "tificc -t0 -c2 -w16 FILE ORACLE.tif"}}) {
        SCOPED_TRACE(made.name);
        std::string file = CmykPicture(temp.path(), made.name, made.options);
        std::string oracle = temp.path() + made.name + ".oracle";
        std::string command = made.oracle;
        command.replace(command.find("FILE"), 4, Quoted(file));
        command.replace(command.find("ORACLE"), 6, oracle);
        ASSERT_TRUE(Shell(command + " >/dev/null 2>&1"));
        std::string out = temp.path() + made.name + ".png";
        Apply({file, "-o", out, "-q"}, temp.path(), "button.so");
        Picture written, expected;
        ASSERT_TRUE(ReadPicture(out, &written));
        ASSERT_TRUE(ReadPicture(
            oracle + (std::string(made.name).find("jpg") != std::string::npos ? ".jpg" : ".tif"),
            &expected));
        // jpgicc writes a JPEG again, at quality 100: a step for its coding.
        EXPECT_LE(LargestDifference(written, expected), 1);
        if (std::string(made.name) == "cmyk16.tif") {
            EXPECT_EQ(written.wide, expected.wide) << "16 bits a channel through the profile";
        }
    }
}

#endif  // BUTTON_HAVE_LCMS

}  // namespace
