// apply_test.cpp: the apply command over real files: every format in and out, grey and alpha,
// batches, failures that leave no output behind, and the real module's effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "host_process.h"
#include "picture_files.h"
#include "support/loaded_module.h"
#include "support/test_files.h"

namespace {

// The filter Apply loads unless told otherwise. It inverts colour exactly, so a test can work out
// the expected output pixel by pixel with Inverted. It also leaves fake-folder.txt in the settings
// folder it is given, which a listing of that folder has to allow for.
std::string FakeModule() {
    return BinFolder() + "fake_filter.so";
}

// The filter that really bevels. Tests using it don't compute what a bevel should look like: they
// compare the output with the module run another way, or with the untouched picture.
std::string RealModule() {
    return BinFolder() + "button.so";
}

// Every name in a folder, sorted: shows leftover temporary files as well as outputs.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder)) {
        // Subfolders are listed like files, but their contents are not: the iterator doesn't
        // descend.
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its entries in no set order, so without the sort the comparisons
    // with literal lists would depend on the file system.
    std::sort(names.begin(), names.end());
    return names;
}

// The run is kept beside its result so that a failing assertion can show, through Describe, the
// command together with what came of it.
struct Applied {
    HostRun run;
    HostResult result;
};

// Runs the host as a process with the apply command, the caller's arguments, and then the settings
// folder and module. Those two options are added every time, so a test of the default settings
// folder has to build its own HostRun. The exit code is left for the caller to check, since
// several tests expect a failure.
Applied Apply(std::vector<std::string> args, const std::string& settings,
              const std::string& module = FakeModule()) {
    Applied applied;
    applied.run.args = {"apply"};
    applied.run.args.insert(applied.run.args.end(), args.begin(), args.end());
    applied.run.args.insert(applied.run.args.end(), {"--settings", settings, "--module", module});
    applied.result = RunHost(applied.run);
    return applied;
}

// One fixture for the reading test. The name serves both as the file's base name and as the test's
// name in the report, so it must be unique and made of letters, digits and underscores.
struct InputCase {
    const char* name;
    FileKind kind;
    int channels;  // of the fixture written
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// InputCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name << ", " << c.channels << " channels";
}

class ReadFormatTest : public testing::TestWithParam<InputCase> {};

// The fake module inverts what it is served, so the output must be the decoded input with its
// colour inverted at every pixel and its alpha untouched, in the input's own channels.
TEST_P(ReadFormatTest, EveryPixelIsServedAndTakenBackInPlace) {
    TempFolder temp;
    // The extension comes from the kind and follows the case's name, so the grey PNG becomes
    // grey_png.png.
    std::string input = temp.path() + GetParam().name + "." + KindExtension(GetParam().kind);
    WritePicture(input, MakePicture(23, 17, GetParam().channels), GetParam().kind);
    // The expectation starts from the decoded file, not from the picture made above: JPEG, for
    // one, changes pixels when it is written, and that loss must not count against the host.
    Picture decoded;
    ASSERT_TRUE(ReadPicture(input, &decoded));

    Applied applied = Apply({input, "-o", temp.path() + "out.png"}, temp.path());
    ASSERT_EQ(applied.result.exitCode, 0) << Describe(applied.run, applied.result);
    Picture output;
    ASSERT_TRUE(ReadPicture(temp.path() + "out.png", &output));
    EXPECT_EQ(output.channels, decoded.channels);
    // The output is PNG, which is lossless, so even for a lossy input the difference has to be
    // exactly zero.
    EXPECT_EQ(LargestDifference(output, Inverted(decoded)), 0);
}

// Channel counts read as 1 for grey, 2 for grey with alpha, 3 for colour and 4 for colour with
// alpha. A format is listed once for each layout to be tried; the last argument turns the case's
// name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Apply, ReadFormatTest,
    testing::Values(
        InputCase{"png", FileKind::kPng, 3}, InputCase{"grey_png", FileKind::kPng, 1},
        InputCase{"grey_alpha_png", FileKind::kPng, 2}, InputCase{"alpha_png", FileKind::kPng, 4},
        InputCase{"jpg", FileKind::kJpeg, 3}, InputCase{"grey_jpg", FileKind::kJpeg, 1},
        InputCase{"tif", FileKind::kTiff, 3}, InputCase{"grey_tif", FileKind::kTiff, 1},
        InputCase{"alpha_tif", FileKind::kTiff, 4}, InputCase{"webp", FileKind::kWebp, 3},
        InputCase{"alpha_webp", FileKind::kWebp, 4}, InputCase{"bmp", FileKind::kBmp, 3},
        InputCase{"grey_bmp", FileKind::kBmp, 1}, InputCase{"tga", FileKind::kTga, 3},
        InputCase{"grey_tga", FileKind::kTga, 1}, InputCase{"alpha_tga", FileKind::kTga, 4},
        InputCase{"gif", FileKind::kGif, 3}, InputCase{"ppm", FileKind::kPpm, 3},
        InputCase{"pgm", FileKind::kPgm, 1}, InputCase{"grey_alpha_pam", FileKind::kPam, 2},
        InputCase{"alpha_pam", FileKind::kPam, 4}),
    [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// One output to write and read back. The format is chosen by the extension alone, and the
// extension together with inChannels names the test, so that pair must not occur twice.
struct OutputCase {
    const char* extension;
    int inChannels;
    int outChannels;  // as decoded back
    int tolerance;    // 0 for lossless formats
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << "." << c.extension << " from " << c.inChannels << " channels";
}

class WriteFormatTest : public testing::TestWithParam<OutputCase> {};

// The input is a lossless PNG, so here the expectation can be worked out from the made picture
// itself. What the written file may differ by is then down to the output format alone.
TEST_P(WriteFormatTest, WritesTheFormatOfTheExtension) {
    const OutputCase& c = GetParam();
    TempFolder temp;
    // A lossy format is checked on a smooth picture, which it keeps close.
    Picture picture = c.tolerance == 0 ? MakePicture(19, 11, c.inChannels)
                                       : MakeSmoothPicture(32, 16, c.inChannels);
    std::string input = temp.path() + "in.png";
    WritePicture(input, picture, FileKind::kPng);
    std::string output = temp.path() + "out." + c.extension;

    Applied applied = Apply({input, "-o", output, "-q"}, temp.path());
    ASSERT_EQ(applied.result.exitCode, 0) << Describe(applied.run, applied.result);
    Picture written;
    ASSERT_TRUE(ReadPicture(output, &written)) << output;
    // The layout is checked before the pixels, because the expected picture below is built with
    // outChannels samples a pixel and can be compared only with a picture of the same layout.
    ASSERT_EQ(written.channels, c.outChannels);
    Picture expected = Inverted(picture);
    // With equal counts the inverted picture is already the expectation. Otherwise it is rebuilt
    // pixel by pixel in the output's layout.
    if (c.outChannels != c.inChannels) {
        // Only the colour channels survive, grey repeated where the format has three.
        Picture kept{expected.width, expected.height, c.outChannels, {}, {}};
        for (size_t p = 0; p < expected.pixels.size() / c.inChannels; ++p) {
            for (int k = 0; k < c.outChannels; ++k) {
                // Picks the input channel for output channel k. Grey with alpha written as BMP (2
                // to 4) takes channels 0, 0, 0 and then 1; colour with alpha written as PPM (4 to
                // 3) takes 0, 1, 2 and loses the alpha; grey to WebP (1 to 3) repeats channel 0.
                int from = c.inChannels <= 2 ? 0 : std::min(k, 2);
                // Output channel 3 is alpha, which is the input's last channel. This holds as long
                // as a case with four channels out has an input with alpha; for a colour input the
                // last channel would be blue.
                if (k == 3) from = c.inChannels - 1;
                kept.pixels.push_back(expected.pixels[p * c.inChannels + from]);
            }
        }
        expected = kept;
    }
    // With tolerance 0 this demands equality; the lossy formats may be off by up to 8 levels in a
    // sample.
    EXPECT_LE(LargestDifference(written, expected), c.tolerance);
}

// PNG in capitals checks that the extension's case doesn't matter. PNM follows the picture, grey
// staying grey and colour staying colour, while PPM makes three channels of grey. Grey with alpha
// comes back from BMP and TGA as four channels, and JPEG, PPM and PGM drop the alpha.
INSTANTIATE_TEST_SUITE_P(Apply, WriteFormatTest,
                         testing::Values(OutputCase{"png", 3, 3, 0}, OutputCase{"PNG", 4, 4, 0},
                                         OutputCase{"png", 2, 2, 0}, OutputCase{"tif", 3, 3, 0},
                                         OutputCase{"tiff", 4, 4, 0}, OutputCase{"tif", 1, 1, 0},
                                         OutputCase{"tif", 2, 2, 0}, OutputCase{"webp", 3, 3, 8},
                                         OutputCase{"webp", 4, 4, 8}, OutputCase{"webp", 1, 3, 8},
                                         OutputCase{"bmp", 3, 3, 0}, OutputCase{"bmp", 4, 4, 0},
                                         OutputCase{"bmp", 2, 4, 0}, OutputCase{"bmp", 1, 1, 0},
                                         OutputCase{"tga", 2, 4, 0}, OutputCase{"tga", 4, 4, 0},
                                         OutputCase{"tga", 3, 3, 0}, OutputCase{"ppm", 3, 3, 0},
                                         OutputCase{"ppm", 1, 3, 0}, OutputCase{"ppm", 4, 3, 0},
                                         OutputCase{"pgm", 1, 1, 0}, OutputCase{"pgm", 2, 1, 0},
                                         OutputCase{"pnm", 1, 1, 0}, OutputCase{"pnm", 3, 3, 0},
                                         OutputCase{"pam", 4, 4, 0}, OutputCase{"pam", 2, 2, 0},
                                         OutputCase{"jpg", 3, 3, 8}, OutputCase{"jpeg", 1, 1, 8},
                                         OutputCase{"jpg", 4, 3, 8}, OutputCase{"gif", 3, 3, 0},
                                         OutputCase{"gif", 1, 1, 0}),
                         [](const testing::TestParamInfo<OutputCase>& info) {
                             return std::string(info.param.extension) + "_from_" +
                                    std::to_string(info.param.inChannels) + "_channels";
                         });

// Compares the file's bytes instead of reading it back, since a reader would also accept other
// white space or a comment in the header. For 5 x 3 grey pixels that is 11 bytes of header and 15
// of samples, 26 in all.
TEST(ApplyTest, PnmOutputIsTheHeaderAndTheRows) {
    TempFolder temp;
    Picture picture = MakePicture(5, 3, 1);
    WritePicture(temp.path() + "in.pgm", picture, FileKind::kPgm);
    Applied applied = Apply({temp.path() + "in.pgm", "-o", temp.path() + "out.pgm"}, temp.path());
    ASSERT_EQ(applied.result.exitCode, 0) << Describe(applied.run, applied.result);
    std::string header = "P5\n5 3\n255\n";
    std::vector<unsigned char> expected(header.begin(), header.end());
    Picture inverted = Inverted(picture);
    expected.insert(expected.end(), inverted.pixels.begin(), inverted.pixels.end());
    EXPECT_EQ(ReadFileBytes(temp.path() + "out.pgm"), expected);
}

TEST(ApplyTest, JpegQualityChangesTheFile) {
    TempFolder temp;
    WritePicture(temp.path() + "in.ppm", MakePicture(64, 64, 3), FileKind::kPpm);
    // Each quality gets a file of its own, q20.jpg and q95.jpg, so the two sizes can be compared
    // afterwards.
    for (const char* quality : {"20", "95"}) {
        Applied applied = Apply({temp.path() + "in.ppm", "-o", temp.path() + "q" + quality + ".jpg",
                                 "--quality", quality},
                                temp.path());
        ASSERT_EQ(applied.result.exitCode, 0) << Describe(applied.run, applied.result);
    }
    // Only the order of the sizes is checked. Exact sizes would tie the test to one JPEG library's
    // encoder.
    EXPECT_LT(ReadFileBytes(temp.path() + "q20.jpg").size(),
              ReadFileBytes(temp.path() + "q95.jpg").size());
}

// More than 256 colours are brought to a palette of 256 by median cut, each pixel to its nearest;
// a smooth picture stays close, and the same input gives the same bytes.
TEST(GifWriterTest, ManyColoursAreQuantisedCloseAndAlike) {
    TempFolder temp;
    Picture picture = MakeSmoothPicture(96, 64, 3);
    WritePicture(temp.path() + "in.png", picture, FileKind::kPng);
    // The same input goes through two separate processes, so a palette that depended on addresses,
    // time or chance could come out different in the second file.
    for (const char* name : {"a.gif", "b.gif"}) {
        Applied applied =
            Apply({temp.path() + "in.png", "-o", temp.path() + name, "-q"}, temp.path());
        ASSERT_EQ(applied.result.exitCode, 0) << Describe(applied.run, applied.result);
    }
    Picture written;
    ASSERT_TRUE(ReadPicture(temp.path() + "a.gif", &written));
    // The palette has to merge neighbouring colours, so the colours are only close: no sample may
    // be more than 12 levels off.
    EXPECT_LE(LargestDifference(written, Inverted(picture)), 12);
    EXPECT_EQ(ReadFileBytes(temp.path() + "a.gif"), ReadFileBytes(temp.path() + "b.gif"));
}

// GIF's alpha is one bit: below half opacity is transparent, the rest opaque, colours exact.
TEST(GifWriterTest, AlphaBecomesTheTransparentIndex) {
    TempFolder temp;
    Picture picture = MakePicture(16, 10, 4);
    // Gives the pixels alphas on both sides of the threshold. As 37 is odd, the 160 pixels get 160
    // different values: pixel 128 gets exactly 128, the lowest opaque one, and pixel 38 gets 126,
    // the highest transparent one that occurs. With at most 160 colours the picture also fits a
    // palette without merging, so the colours can be compared exactly.
    for (size_t p = 0; p < picture.pixels.size() / 4; ++p)
        picture.pixels[p * 4 + 3] = static_cast<unsigned char>((p * 37) % 256);
    WritePicture(temp.path() + "in.png", picture, FileKind::kPng);
    Applied applied =
        Apply({temp.path() + "in.png", "-o", temp.path() + "out.gif", "-q"}, temp.path());
    ASSERT_EQ(applied.result.exitCode, 0) << Describe(applied.run, applied.result);
    Picture written;
    ASSERT_TRUE(ReadPicture(temp.path() + "out.gif", &written));
    ASSERT_EQ(written.channels, 4);
    Picture inverted = Inverted(picture);
    for (size_t p = 0; p < picture.pixels.size() / 4; ++p) {
        // The original alpha decides, which is the same as the output's would be, since inverting
        // leaves alpha alone.
        bool opaque = picture.pixels[p * 4 + 3] >= 128;
        ASSERT_EQ(written.pixels[p * 4 + 3], opaque ? 255 : 0) << "pixel " << p;
        // Colours are compared for opaque pixels only: transparent pixels share one palette index,
        // so their own colours are not kept.
        for (int c = 0; c < 3 && opaque; ++c)
            ASSERT_EQ(written.pixels[p * 4 + c], inverted.pixels[p * 4 + c]) << "pixel " << p;
    }
}

// An animation whose frames show through to the ones before (ImageMagick's, with a transparent
// last frame drawn over the second), written where the output holds frames: every frame comes
// back as it is seen, bevelled as a picture of its own would be, with its delay and the loop
// count; an output of one picture takes the first with a note.
TEST(FramesTest, EveryFrameOfAnAnimationIsBevelled) {
    TempFolder temp;
    // Opens a single quote that each use has to close, as in q + "anim.gif'". This guards the
    // folder's path from the shell, provided the path holds no single quote itself.
    std::string q = "'" + temp.path();
    // Needs ImageMagick's convert; without it the test fails here. The delay of 20 is in
    // hundredths of a second. The third frame is transparent around its circle, so what is seen
    // there depends on the frame before it.
    ASSERT_TRUE(
        Shell("convert -delay 20 -size 40x30 gradient:red-blue gradient:green-yellow "
              "\\( -size 40x30 xc:none -fill white -draw 'circle 20,15 20,5' \\) -loop 3 " +
              q + "anim.gif'"));
    for (const char* extension : {"gif", "webp", "tif"}) {
        SCOPED_TRACE(extension);
        std::string out = temp.path() + "out." + extension;
        // WebP at 100 is lossless, so its frames can be matched exactly.
        Applied applied = Apply({temp.path() + "anim.gif", "-o", out, "-q", "--quality", "100"},
                                temp.path(), RealModule());
        ASSERT_EQ(applied.result.exitCode, 0) << Describe(applied.run, applied.result);
        // Coalescing turns each frame into the full picture seen at that moment, which makes the
        // frames of input and output comparable whatever offsets or disposal the files use. The
        // frames land in in-0.png to in-2.png and out-0.png onwards, and identify writes one delay
        // a frame to the two text files.
        ASSERT_TRUE(Shell("convert " + q + "anim.gif' -coalesce " + q + "in-%d.png' && convert " +
                          q + "out." + extension + "' -coalesce " + q +
                          "out-%d.png' && identify -format '%T ' " + q + "anim.gif' >" + q +
                          "delays.in' && identify -format '%T ' " + q + "out." + extension + "' >" +
                          q + "delays.out'"));
        // TIFF's pages carry no delay, so there is nothing to compare for it.
        if (std::string(extension) != "tif") {
            EXPECT_EQ(ReadFileBytes(temp.path() + "delays.out"),
                      ReadFileBytes(temp.path() + "delays.in"));
        }
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            std::string frame = temp.path() + "in-" + std::to_string(i) + ".png";
            std::string alone = temp.path() + "alone-" + std::to_string(i) + "." + extension;
            // The seen frame is bevelled as a picture of its own and written in the same format,
            // so whatever that format costs, such as GIF's palette, is on both sides of the
            // comparison.
            Applied single =
                Apply({frame, "-o", alone, "-q", "--quality", "100"}, temp.path(), RealModule());
            ASSERT_EQ(single.result.exitCode, 0) << Describe(single.run, single.result);
            // Brings the single picture to PNG by the same tool that split the animation, so both
            // sides are read back from the same kind of file.
            ASSERT_TRUE(Shell("convert " + q + "alone-" + std::to_string(i) + "." + extension +
                              "' " + q + "alone-" + std::to_string(i) + ".png'"));
            Picture written, expected;
            ASSERT_TRUE(ReadPicture(temp.path() + "out-" + std::to_string(i) + ".png", &written));
            ASSERT_TRUE(
                ReadPicture(temp.path() + "alone-" + std::to_string(i) + ".png", &expected));
            EXPECT_EQ(LargestDifference(written, expected), 0);
        }
        // Numbering starts at 0, so out-3.png would be a fourth frame.
        EXPECT_FALSE(FileExists(temp.path() + "out-3.png")) << "three frames, no more";
        // The next format reuses these names, and a frame left from this one could be taken for
        // its output. The closing quote stands before the star because the shell expands no
        // pattern inside quotes.
        Shell("rm -f " + q + "out-'* " + q + "alone-'*");
    }
    // PNG is written as one picture here. The run goes without -q, as the note is what is being
    // checked.
    Applied still = Apply({temp.path() + "anim.gif", "-o", temp.path() + "first.png"}, temp.path());
    EXPECT_NE(still.result.err.find("only the first of its 3 frames is used"), std::string::npos)
        << still.result.err;
}

TEST(ApplyTest, AlphaDroppedByTheFormatIsNotedUnlessQuiet) {
    TempFolder temp;
    WritePicture(temp.path() + "in.png", MakePicture(4, 4, 4), FileKind::kPng);
    Applied noisy = Apply({temp.path() + "in.png", "-o", temp.path() + "a.ppm"}, temp.path());
    // Losing the alpha is worth a note but is no failure, so the exit code stays 0.
    EXPECT_EQ(noisy.result.exitCode, 0);
    EXPECT_NE(noisy.result.err.find("a.ppm has no alpha channel"), std::string::npos)
        << noisy.result.err;
    // Writes to a second name: a.ppm exists by now and would be refused without --force, which
    // would hide what -q does.
    Applied quiet = Apply({temp.path() + "in.png", "-o", temp.path() + "b.ppm", "-q"}, temp.path());
    EXPECT_EQ(quiet.result.exitCode, 0);
    EXPECT_EQ(quiet.result.err, "");
}

TEST(ApplyTest, BatchKeepsFileNamesAndDoesTheOthersWhenOneFails) {
    TempFolder temp;
    std::filesystem::create_directory(temp.path() + "a");
    std::filesystem::create_directory(temp.path() + "b");
    Picture first = MakePicture(9, 7, 3), third = MakePicture(6, 5, 1);
    WritePicture(temp.path() + "a/first.png", first, FileKind::kPng);
    // Begins like a PNG but breaks off inside the eight-byte signature, so the file exists and can
    // be opened yet holds no picture.
    WriteFileBytes(temp.path() + "b/broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    WritePicture(temp.path() + "b/third.pgm", third, FileKind::kPgm);
    std::string out = temp.path() + "out/new";  // created, with its parent

    // The two bad inputs stand between the good ones: first.png shows that work done before a
    // failure is kept, and third.pgm that the batch goes on after it.
    Applied applied =
        Apply({temp.path() + "a/first.png", temp.path() + "b/broken.png",
               temp.path() + "b/missing.tga", temp.path() + "b/third.pgm", "--out-dir", out},
              temp.path());
    // One failed file is enough for exit code 1, even though the other outputs were written.
    EXPECT_EQ(applied.result.exitCode, 1) << Describe(applied.run, applied.result);
    EXPECT_NE(applied.result.err.find(temp.path() + "b/broken.png: not a picture"),
              std::string::npos)
        << applied.result.err;
    EXPECT_NE(applied.result.err.find(temp.path() + "b/missing.tga: cannot open"),
              std::string::npos)
        << applied.result.err;
    EXPECT_NE(applied.result.err.find("2 of 4 files failed"), std::string::npos);
    // The listing also shows that neither failed input left an output or a temporary file, and
    // that the grey picture kept its .pgm name.
    EXPECT_EQ(Names(out), (std::vector<std::string>{"first.png", "third.pgm"}));
    Picture written;
    ASSERT_TRUE(ReadPicture(out + "/first.png", &written));
    EXPECT_EQ(LargestDifference(written, Inverted(first)), 0);
    ASSERT_TRUE(ReadPicture(out + "/third.pgm", &written));
    EXPECT_EQ(LargestDifference(written, Inverted(third)), 0);
}

// A batch's outputs keep their inputs' names: with --format's extension when given; a format
// only read (HEIF) or a name of no format (a GIF named .pic) goes to PNG with a note. A stray file
// that is no picture fails alone (exit 1) and the others are done.
TEST(ApplyTest, ABatchNamesItsOutputsAndAStrayFileFailsAlone) {
    TempFolder temp;
    Picture picture = MakePicture(6, 5, 3);
    WritePicture(temp.path() + "a.ppm", picture, FileKind::kPpm);
    // GIF data under an extension that names no format: reading has to go by the contents, while
    // the output's format can't be taken from the name.
    WritePicture(temp.path() + "b.pic", picture, FileKind::kGif);
    WriteFileBytes(temp.path() + "notes.txt", {'h', 'i', '\n'});
    std::vector<std::string> inputs = {temp.path() + "a.ppm", temp.path() + "notes.txt",
                                       temp.path() + "b.pic"};
    std::string out = temp.path() + "out";
    // The output folder has to stay at index 1, since the second run below replaces it there.
    std::vector<std::string> args = {"--out-dir", out};
    args.insert(args.end(), inputs.begin(), inputs.end());
    Applied plain = Apply(args, temp.path());
    EXPECT_EQ(plain.result.exitCode, 1) << plain.result.err;
    EXPECT_NE(plain.result.err.find("notes.txt: not a picture this program reads"),
              std::string::npos)
        << plain.result.err;
    EXPECT_NE(plain.result.err.find("note: " + temp.path() +
                                    "b.pic: written as PNG, as .pic is no format written"),
              std::string::npos)
        << plain.result.err;
    EXPECT_EQ(Names(out), (std::vector<std::string>{"a.ppm", "b.png"}));
    // One input into a named output hears nothing of batch names.
    Applied single = Apply({temp.path() + "b.pic", "-o", temp.path() + "single.png"}, temp.path());
    EXPECT_EQ(single.result.exitCode, 0) << single.result.err;
    EXPECT_EQ(single.result.err, "");

    args.insert(args.end(), {"--format", "tif"});
    // A fresh folder keeps the first run's a.ppm and b.png out of the listing.
    args[1] = temp.path() + "tiffs";
    Applied named = Apply(args, temp.path());
    EXPECT_EQ(named.result.exitCode, 1) << named.result.err;
    // With a format given, b.pic takes its extension as well instead of falling back to PNG. The
    // exit code is 1 again because notes.txt is still among the inputs.
    EXPECT_EQ(Names(temp.path() + "tiffs"), (std::vector<std::string>{"a.tif", "b.tif"}));
    Picture written;
    ASSERT_TRUE(ReadPicture(temp.path() + "tiffs/a.tif", &written));
    EXPECT_EQ(LargestDifference(written, Inverted(picture)), 0);
}

TEST(ApplyTest, AnExistingOutputIsKeptWithoutForceAndReplacedWithIt) {
    TempFolder temp;
    WritePicture(temp.path() + "in.ppm", MakePicture(4, 3, 3), FileKind::kPpm);
    std::string output = temp.path() + "out.ppm";
    WriteFileBytes(output, {'o', 'l', 'd'});

    Applied kept = Apply({temp.path() + "in.ppm", "-o", output}, temp.path());
    EXPECT_EQ(kept.result.exitCode, 1);
    EXPECT_NE(kept.result.err.find(output + ": exists; pass --force"), std::string::npos)
        << kept.result.err;
    // A refusal must leave the old bytes as they were; the three letters are no picture, so any
    // writing would show.
    EXPECT_EQ(ReadFileBytes(output), (std::vector<unsigned char>{'o', 'l', 'd'}));

    Applied replaced = Apply({temp.path() + "in.ppm", "-o", output, "--force"}, temp.path());
    EXPECT_EQ(replaced.result.exitCode, 0) << replaced.result.err;
    Picture written;
    ASSERT_TRUE(ReadPicture(output, &written));
    EXPECT_EQ(written.width, 4);
    // Lists the whole folder to show that replacing leaves no temporary file. The text file is the
    // fake module's, since the settings folder is this same folder.
    EXPECT_EQ(Names(temp.path()),
              (std::vector<std::string>{"fake-folder.txt", "in.ppm", "out.ppm"}));
}

// --force replaces the file's contents only: its permission bits stay, and a symbolic link stays a
// link to the file, which is replaced where it lies.
TEST(ApplyTest, ForceKeepsPermissionsAndWritesThroughALink) {
    namespace fs = std::filesystem;
    TempFolder temp;
    Picture picture = MakePicture(5, 4, 3);
    WritePicture(temp.path() + "in.ppm", picture, FileKind::kPpm);
    fs::create_directory(temp.path() + "real");
    std::string target = temp.path() + "real/out.ppm";
    WriteFileBytes(target, {'o', 'l', 'd'});
    // Readable and writable by the owner alone is stricter than what a new file usually gets, so
    // an output that was swapped in without carrying over the permissions would be noticed.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    // The link's target is relative to the folder the link lies in. The second link points to the
    // first, so the output must be followed through two steps to reach the real file.
    fs::create_symlink("real/out.ppm", temp.path() + "link.ppm");
    fs::create_symlink("link.ppm", temp.path() + "chain.ppm");

    // The same file is reached directly, through one link and through two. After each run both
    // links must still be links and the target must hold the new picture.
    for (const char* output : {"real/out.ppm", "link.ppm", "chain.ppm"}) {
        Applied applied =
            Apply({temp.path() + "in.ppm", "-o", temp.path() + output, "--force"}, temp.path());
        ASSERT_EQ(applied.result.exitCode, 0) << Describe(applied.run, applied.result);
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << output;
        EXPECT_TRUE(fs::is_symlink(temp.path() + "link.ppm")) << output;
        EXPECT_TRUE(fs::is_symlink(temp.path() + "chain.ppm")) << output;
        EXPECT_EQ(fs::read_symlink(temp.path() + "link.ppm"), "real/out.ppm");
        Picture written;
        ASSERT_TRUE(ReadPicture(target, &written)) << output;
        EXPECT_EQ(LargestDifference(written, Inverted(picture)), 0) << output;
        // Puts the old contents back, so the next pass can't succeed on the picture this one
        // wrote.
        WriteFileBytes(target, {'o', 'l', 'd'});
        // Looks in the target's folder, as a temporary file made beside the real file would be
        // left there and not next to the link.
        EXPECT_EQ(Names(temp.path() + "real"), std::vector<std::string>{"out.ppm"}) << output;
    }
}

// The picture has to be read in full before its file is replaced. A run that emptied the output
// first would have nothing left to invert.
TEST(ApplyTest, OverwritingTheInputItselfWithForceWorks) {
    TempFolder temp;
    Picture picture = MakePicture(8, 8, 3);
    std::string path = temp.path() + "same.ppm";
    WritePicture(path, picture, FileKind::kPpm);
    Applied applied = Apply({path, "-o", path, "--force"}, temp.path());
    ASSERT_EQ(applied.result.exitCode, 0) << applied.result.err;
    Picture written;
    ASSERT_TRUE(ReadPicture(path, &written));
    EXPECT_EQ(LargestDifference(written, Inverted(picture)), 0);
}

// One way for a file to fail. The name becomes the test's name, and the message is a part of what
// must appear on the error output, not the whole of it.
struct FailureCase {
    const char* name;
    std::string input;   // file name in the test's folder, made by the test
    std::string output;  // path below the test's folder
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputFailureTest : public testing::TestWithParam<FailureCase> {};

// A file that fails leaves nothing behind: no output, no empty file, no temporary file.
TEST_P(OutputFailureTest, FailsTheFileAndLeavesNoOutput) {
    const FailureCase& c = GetParam();
    TempFolder temp;
    std::filesystem::create_directory(temp.path() + "out");
    WritePicture(temp.path() + "colour.ppm", MakePicture(6, 4, 3), FileKind::kPpm);
    // A width of 13 is what makes the fake module's run fail, so a test that expects success with
    // that module has to use another width.
    WritePicture(temp.path() + "width13.ppm", MakePicture(13, 4, 3), FileKind::kPpm);
    // 20000 x 200000 pixels: more than the module's 32-bit sizes can hold; the header is enough.
    std::string huge = "P6\n20000 200000\n255\n";
    // The pixel count is 4,000,000,000, above the 2,147,483,647 a signed 32-bit number holds. As
    // no rows follow the header, the size has to be refused before the rows are read, or the
    // message would be a different one.
    WriteFileBytes(temp.path() + "huge.ppm", std::vector<unsigned char>(huge.begin(), huge.end()));
    // An ordinary file that the FolderIsAFile case uses as if it were a folder.
    WriteFileBytes(temp.path() + "a-file", {'x'});

    Applied applied = Apply({temp.path() + c.input, "-o", temp.path() + c.output}, temp.path());
    EXPECT_EQ(applied.result.exitCode, 1) << Describe(applied.run, applied.result);
    EXPECT_NE(applied.result.err.find(c.message), std::string::npos)
        << Describe(applied.run, applied.result);
    // This folder was empty before the run, so anything in it now is a leftover. The settings
    // folder lies one level up, which keeps the fake module's own file out of this listing.
    EXPECT_EQ(Names(temp.path() + "out"), std::vector<std::string>{});
    // Covers the output that is meant to lie outside out, the one below a-file.
    EXPECT_FALSE(FileExists(temp.path() + c.output));
}

// An output named with -o doesn't get its missing folder created, unlike the folder given to
// --out-dir in the batch test. The last case expects the message without the system's reason for
// the failure.
INSTANTIATE_TEST_SUITE_P(
    Apply, OutputFailureTest,
    testing::Values(
        FailureCase{"ModuleCannotRun", "width13.ppm", "out/x.png",
                    "width13.ppm: the filter could not run (memory short for 13 x 4 pixels)"},
        FailureCase{"TooLargeForTheModule", "huge.ppm", "out/x.png",
                    "huge.ppm: too large for the filter (20000 x 200000 pixels)"},
        FailureCase{"FormatCannotHoldThePicture", "colour.ppm", "out/x.pgm",
                    "out/x.pgm: a colour picture cannot be written as PGM"},
        FailureCase{"MissingFolder", "colour.ppm", "out/no/x.png",
                    "out/no/x.png: cannot write: No such file or directory"},
        FailureCase{"FolderIsAFile", "colour.ppm", "a-file/x.png", "a-file/x.png: cannot write"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(ApplyTest, PassesTheSettingsFolderWithItsTrailingSeparator) {
    TempFolder temp;
    WritePicture(temp.path() + "in.ppm", MakePicture(3, 3, 3), FileKind::kPpm);
    // Built without a separator at its end on purpose, since temp.path() already has one and would
    // not show that the host adds it.
    std::string folder = temp.path() + "settings";
    std::filesystem::create_directory(folder);
    Applied applied = Apply({temp.path() + "in.ppm", "-o", temp.path() + "out.ppm"}, folder);
    ASSERT_EQ(applied.result.exitCode, 0) << applied.result.err;
    // The fake module writes the folder text it was handed into this file, so reading it back
    // shows exactly what the host passed.
    std::vector<unsigned char> seen = ReadFileBytes(folder + "/fake-folder.txt");
    EXPECT_EQ(std::string(seen.begin(), seen.end()), folder + "/");
}

TEST(ApplyTest, TheDefaultSettingsFolderComesFromTheEnvironment) {
    TempFolder temp;
    WritePicture(temp.path() + "in.ppm", MakePicture(3, 3, 3), FileKind::kPpm);
    std::filesystem::create_directories(temp.path() + "xdg/button");
    // Set up by hand because Apply always passes --settings, which would keep the default from
    // being used.
    HostRun run;
    run.args = {"apply",     temp.path() + "in.ppm", "-o", temp.path() + "out.ppm", "--module",
                FakeModule()};
    // The variable names the parent folder without a final separator; the host has to add button
    // and both separators.
    run.env = {{"XDG_CONFIG_HOME", temp.path() + "xdg"}};
    HostResult result = RunHost(run);
    ASSERT_EQ(result.exitCode, 0) << Describe(run, result);
    std::vector<unsigned char> seen = ReadFileBytes(temp.path() + "xdg/button/fake-folder.txt");
    EXPECT_EQ(std::string(seen.begin(), seen.end()), temp.path() + "xdg/button/");
}

// The real module, run here in this process over the same pixels, must give what the host wrote.
// The row functions are WINAPI functions rather than lambdas, as the host contract declares them.
Picture* s_current;
// Hands the module a row of the current picture. The copy starts at column 0 and the last column
// is included, so 61 pixels with last 60 give 183 bytes. The picture must have three channels, as
// the row's offset is worked out with 3 a pixel. Returns 1 for success.
int WINAPI GetCurrentRow(int row, int, int last, void* buffer, int) {
    std::copy_n(&s_current->pixels[size_t(row) * s_current->width * 3], 3 * (last + 1),
                static_cast<unsigned char*>(buffer));
    return 1;
}
// Writes a row back into the picture it was read from, with the same three-channel layout. Once a
// row has been put, reading it again gives the filtered pixels.
int WINAPI PutCurrentRow(int row, int, int last, void* buffer, int) {
    std::copy_n(static_cast<unsigned char*>(buffer), 3 * (last + 1),
                &s_current->pixels[size_t(row) * s_current->width * 3]);
    return 1;
}

// Replaces the picture's pixels with the module's result. The row functions have no parameter for
// the picture, so it reaches them through s_current, which allows one run at a time. ASSERT_TRUE
// needs a function returning void, hence a result handed back in place.
void BevelInProcess(Picture* picture, const std::string& folder) {
    s_current = picture;
    GetRowProc get = GetCurrentRow;
    PutRowProc put = PutCurrentRow;
    LoadedModule module;
    ASSERT_TRUE(LoadModule(ModulePath("button"), &module));
    ImageSize size = {picture->width, picture->height};
    // The module takes the addresses of the two function pointers, put before get, so both have to
    // be variables that last through the call.
    ASSERT_EQ(module.proc(0, &size, &put, &get, folder.c_str()), 1);
    UnloadModule(&module);
}

TEST(ApplyTest, TheRealModuleBevelsAsWhenCalledDirectly) {
    TempFolder temp;
    Picture picture = MakePicture(61, 47, 3);
    WritePicture(temp.path() + "in.ppm", picture, FileKind::kPpm);
    Applied applied = Apply({temp.path() + "in.ppm", "-o", temp.path() + "out.ppm"}, temp.path(),
                            BinFolder() + "button.so");
    ASSERT_EQ(applied.result.exitCode, 0) << Describe(applied.run, applied.result);
    Picture written;
    ASSERT_TRUE(ReadPicture(temp.path() + "out.ppm", &written));
    // Comes first for two reasons: it shows that the bevel did something, as two runs that changed
    // nothing would also agree, and it needs the original pixels, which the next step overwrites.
    EXPECT_GT(LargestDifference(written, picture), 0) << "the default settings change the frame";
    BevelInProcess(&picture, temp.path());
    EXPECT_EQ(LargestDifference(written, picture), 0);
}

// An unchanged picture proves that the settings were read: the test before this one shows that the
// default settings do change a picture.
TEST(ApplyTest, TheRealModuleReadsTheSettingsFolder) {
    TempFolder temp;
    Picture picture = MakePicture(30, 20, 1);
    WritePicture(temp.path() + "in.pgm", picture, FileKind::kPgm);
    // Tone 0: the bevel is mixed in with no strength, so the picture comes back as it was.
    WriteFileBytes(temp.path() + "tavrel.dat", {12, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    Applied applied = Apply({temp.path() + "in.pgm", "-o", temp.path() + "out.pgm"}, temp.path(),
                            BinFolder() + "button.so");
    ASSERT_EQ(applied.result.exitCode, 0) << Describe(applied.run, applied.result);
    Picture written;
    ASSERT_TRUE(ReadPicture(temp.path() + "out.pgm", &written));
    EXPECT_EQ(LargestDifference(written, picture), 0);
}

TEST(ProgressTest, DrawnOnATerminalOnlyAndNotWithQuiet) {
    TempFolder temp;
    WritePicture(temp.path() + "in.ppm", MakePicture(40, 40, 3), FileKind::kPpm);
    // Whether the error output is a terminal, whether -q is given, and whether the progress bar
    // must then appear.
    struct Case {
        bool terminal;
        bool quiet;
        bool bar;
    };
    for (Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        HostRun run;
        // The three runs share one output, so --force is needed from the second on.
        run.args = {"apply",     temp.path() + "in.ppm", "-o",        temp.path() + "out.ppm",
                    "--force",   "--settings",           temp.path(), "--module",
                    FakeModule()};
        if (c.quiet) run.args.push_back("-q");
        run.terminal = c.terminal;
        HostResult result = RunHost(run);
        EXPECT_EQ(result.exitCode, 0) << Describe(run, result);
        // The bar counts as drawn if it reached 100%. Comparing the two truth values checks its
        // presence and its absence in one line.
        EXPECT_EQ(result.err.find("100%") != std::string::npos, c.bar)
            << "terminal " << c.terminal << " quiet " << c.quiet << "\n"
            << Describe(run, result);
    }
}

// The line is redrawn in place and never reaches the terminal's last column, so it never wraps;
// it is cleared at the end, and one summary line says what was written. Without a terminal a run
// that succeeds says nothing.
TEST(ProgressTest, FitsTheTerminalAndEndsInOneSummaryLine) {
    TempFolder temp;
    std::vector<std::string> inputs;
    // The second name has 47 characters, more than the narrower of the two terminals is wide, so a
    // drawing that shows it there has to be shortened.
    for (const char* name :
         {"first.ppm", "a-rather-long-name-of-a-picture-file-indeed.ppm", "third.ppm"}) {
        WritePicture(temp.path() + name, MakePicture(60, 300, 3), FileKind::kPpm);
        inputs.push_back(temp.path() + name);
    }
    struct Case {
        std::vector<std::string> args;
        const char* summary;
    };
    const Case cases[] = {
        {{inputs[0], "-o", temp.path() + "one.ppm"}, "bevelled 1 picture into "},
        {{inputs[0], inputs[1], inputs[2], "--out-dir", temp.path() + "framed"},
         "bevelled 3 pictures into "},
    };
    // A narrow and a wide terminal, so the limit is tested where the text has to be cut and where
    // it has room.
    for (int columns : {40, 200}) {
        for (const Case& c : cases) {
            HostRun run;
            // Each output is written four times, at two widths and with and without a terminal,
            // hence --force.
            run.args = {"apply", "--force", "--settings", temp.path(), "--module", FakeModule()};
            run.args.insert(run.args.end(), c.args.begin(), c.args.end());
            run.terminal = true;
            run.columns = columns;
            HostResult result = RunHost(run);
            ASSERT_EQ(result.exitCode, 0) << Describe(run, result);
            // A terminal's output turns each line feed into a carriage return and a line feed.
            std::vector<std::string> pieces(1);
            // Splits the output into what stood on the line between two returns. A return followed
            // by a line feed leaves an empty piece between them, which passes the width check
            // below.
            for (char ch : result.err) {
                if (ch == '\r' || ch == '\n') {
                    pieces.emplace_back();
                } else {
                    pieces.back() += ch;
                }
            }
            // The summary, a line like any message, is the last thing said.
            size_t summaryAt = result.err.find(c.summary);
            ASSERT_NE(summaryAt, std::string::npos) << result.err;
            std::string summary = result.err.substr(summaryAt);
            // The first return after the summary must be the second-last character, so the summary
            // is one line and nothing follows it.
            EXPECT_EQ(summary.find('\r'), summary.size() - 2) << summary;
            // The line closes with the time in seconds, followed by the terminal's two line-end
            // characters.
            EXPECT_EQ(summary.substr(summary.size() - 4), " s\r\n") << summary;
            size_t drawn = 0;
            for (const std::string& piece : pieces) {
                // The summary is an ordinary message that names the output's path, so it may be
                // wider than the terminal and is left out of the width check.
                if (piece.rfind(c.summary, 0) == 0) continue;
                // Strictly less: at 40 columns a piece may have 39 characters at most, because
                // writing in the last column can make a terminal wrap.
                EXPECT_LT(piece.size(), size_t(columns)) << columns << ": " << piece;
                if (piece.find('%') != std::string::npos) ++drawn;
            }
            // At least three drawings, so that a bar shown just once at the start and once at the
            // end would not pass for progress.
            EXPECT_GT(drawn, 2u) << result.err;
            // Between the last drawing and the summary: blanks over the whole of that drawing.
            size_t lastDrawn = result.err.rfind('%');
            // Searching backwards from the last percent sign finds the return that began that
            // drawing.
            size_t lineStart = result.err.rfind('\r', lastDrawn);
            std::string between = result.err.substr(lastDrawn + 1, summaryAt - lastDrawn - 1);
            // Anything but blanks and returns would be text left on the line, including text drawn
            // after the percent sign.
            EXPECT_EQ(between.find_first_not_of(" \r"), std::string::npos) << between;
            // The drawing's width runs from after the return up to the percent sign. With the
            // return at 100 and the sign at 130 that is 30 characters, so at least 30 blanks are
            // needed to wipe them.
            EXPECT_GE(size_t(std::count(between.begin(), between.end(), ' ')),
                      lastDrawn + 1 - lineStart - 1)
                << "the line is cleared before the summary";

            // Repeats the same command with the column count still set, which shows that the
            // terminal itself and not a known width brings out the progress and the summary.
            run.terminal = false;
            HostResult plain = RunHost(run);
            EXPECT_EQ(plain.exitCode, 0);
            EXPECT_EQ(plain.err, "") << columns;
        }
    }
}

}  // namespace
