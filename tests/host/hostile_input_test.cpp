// hostile_input_test.cpp: files made to cost a reader memory or time. Each is made here, byte by
// byte, and must be refused with exit 1 and a message naming what is wrong, writing nothing, with
// the host's address space held to kAddressSpace (RLIMIT_AS, where the sanitizer's shadow memory
// does not need it all) and its processor time to kCpuSeconds (RLIMIT_CPU): a host that took the
// memory or the time a file asks for is killed and fails its case.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "host_process.h"
#include "picture_files.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr long long kAddressSpace = 600LL << 20;
constexpr int kCpuSeconds = 20;

std::string FakeModule() {
    return BinFolder() + "fake_filter.so";
}

void Put32(Bytes* b, std::uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i)
        b->push_back(static_cast<unsigned char>(big ? v >> (24 - 8 * i) : v >> (8 * i)));
}

void Put16(Bytes* b, unsigned v) {
    b->push_back(static_cast<unsigned char>(v));
    b->push_back(static_cast<unsigned char>(v >> 8));
}

void PngChunk(Bytes* png, const char* type, const Bytes& data) {
    Put32(png, static_cast<std::uint32_t>(data.size()), true);
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png->insert(png->end(), body.begin(), body.end());
    Put32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))),
          true);
}

// A colour PNG of width x height whose one IDAT is the rows' zlib stream followed, inside the
// same stream, by `extra` zero bytes that no row needs.
Bytes Png(std::uint32_t width, std::uint32_t height, std::size_t extra = 0) {
    Bytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    Bytes header;
    Put32(&header, width, true);
    Put32(&header, height, true);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PngChunk(&png, "IHDR", header);
    z_stream z = {};
    deflateInit(&z, 9);
    Bytes out(1 << 20), idat;
    // The rows of a picture too large to hold here are left out: its header is the point.
    bool small = std::uint64_t(width) * height <= (1u << 22);
    Bytes rows(small ? std::size_t(height) * (width * 3 + 1) : 0, 0);
    auto feed = [&](Bytes& in, int flush) {
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(in.size());
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            idat.insert(idat.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    };
    if (small) feed(rows, Z_NO_FLUSH);
    Bytes zeros(1 << 20, 0);
    for (std::size_t done = 0; done < extra; done += zeros.size())
        feed(zeros, Z_NO_FLUSH);
    Bytes none;
    feed(none, Z_FINISH);
    deflateEnd(&z);
    PngChunk(&png, "IDAT", idat);
    PngChunk(&png, "IEND", {});
    return png;
}

// A small colour PNG with one zTXt chunk whose text is `inflated` bytes of 'a'.
Bytes PngWithText(std::size_t inflated) {
    Bytes png = Png(8, 8);
    Bytes text(inflated, 'a');
    uLongf packed = compressBound(static_cast<uLong>(text.size()));
    Bytes body = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    std::size_t at = body.size();
    body.resize(at + packed);
    compress2(body.data() + at, &packed, text.data(), static_cast<uLong>(text.size()), 9);
    body.resize(at + packed);
    Bytes chunk;
    PngChunk(&chunk, "zTXt", body);
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());  // after the signature and IHDR
    return png;
}

// A GIF whose logical screen is width x height and whose one frame is 1 x 1.
Bytes Gif(unsigned width, unsigned height) {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(&gif, width);
    Put16(&gif, height);
    gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255,  0x2C, 0, 0,   0,
                           0,    1, 0, 1, 0, 0, 2,   2,   0x44, 1,    0, 0x3B});
    return gif;
}

// An RLE8 BMP of width x height holding nothing but its end-of-bitmap code.
Bytes RleBmp(std::uint32_t width, std::uint32_t height) {
    Bytes bmp = {'B', 'M'};
    Put32(&bmp, 54 + 1024 + 2, false);
    Put32(&bmp, 0, false);
    Put32(&bmp, 54 + 1024, false);
    Put32(&bmp, 40, false);
    Put32(&bmp, width, false);
    Put32(&bmp, height, false);
    Put16(&bmp, 1);
    Put16(&bmp, 8);
    Put32(&bmp, 1, false);  // BI_RLE8
    Put32(&bmp, 2, false);
    for (int i = 0; i < 4; ++i)
        Put32(&bmp, 0, false);
    bmp.resize(bmp.size() + 1024, 0);
    bmp.insert(bmp.end(), {0, 1});
    return bmp;
}

// A lossless WebP whose header says width x height, with a few bytes of data after it.
Bytes Webp(unsigned width, unsigned height) {
    Bytes body = {0x2F};
    std::uint32_t bits = (width - 1) | (height - 1) << 14;
    Put32(&body, bits, false);
    body.insert(body.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Bytes webp = {'R', 'I', 'F', 'F'};
    Put32(&webp, static_cast<std::uint32_t>(12 + body.size()), false);
    webp.insert(webp.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
    Put32(&webp, static_cast<std::uint32_t>(body.size()), false);
    webp.insert(webp.end(), body.begin(), body.end());
    return webp;
}

// A progressive grey 8 x 8 JPEG of 883 legal scans: the DC, then each AC coefficient alone from
// its thirteenth bit down to its first, every scan holding one end-of-band code.
Bytes ScanBombJpeg() {
    Bytes jpeg = {0xFF, 0xD8};
    auto segment = [&](unsigned char marker, const Bytes& body) {
        jpeg.insert(jpeg.end(), {0xFF, marker, static_cast<unsigned char>((body.size() + 2) >> 8),
                                 static_cast<unsigned char>(body.size() + 2)});
        jpeg.insert(jpeg.end(), body.begin(), body.end());
    };
    Bytes quant(65, 1);
    quant[0] = 0;
    segment(0xDB, quant);
    segment(0xC2, {8, 0, 8, 0, 8, 1, 1, 0x11, 0});
    for (unsigned char table : {0x00, 0x10}) {
        Bytes huffman = {table, 1};
        huffman.resize(17, 0);
        huffman.push_back(0);  // one symbol of one bit: 0 (a zero difference, an end of band)
        segment(0xC4, huffman);
    }
    auto scan = [&](int from, int to, int high, int low) {
        segment(0xDA, {1, 1, 0, static_cast<unsigned char>(from), static_cast<unsigned char>(to),
                       static_cast<unsigned char>(high << 4 | low)});
        jpeg.push_back(0x7F);
    };
    scan(0, 0, 0, 0);
    for (int k = 1; k < 64; ++k) {
        scan(k, k, 0, 13);
        for (int bit = 13; bit > 0; --bit)
            scan(k, k, bit, bit - 1);
    }
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

struct HostileCase {
    const char* name;
    // Makes the input in the folder and returns its path, or fills *input for standard input.
    std::function<std::string(const std::string& folder, std::string* input)> make;
    std::vector<std::string> options;  // beside --max-memory 400M
    const char* message;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Write(const std::string& path, const Bytes& bytes) {
    WriteFileBytes(path, bytes);
    return path;
}

// A file of size bytes that are all zero but for its start, made sparse so that it takes no disk.
std::string Sparse(const std::string& path, const Bytes& start, long long size) {
    WriteFileBytes(path, start);
    fs::resize_file(path, static_cast<std::uintmax_t>(size));
    return path;
}

const char kPixelLimit[] = "is more than the limit of 268435456 (256M) pixels; --max-pixels N";
const char kMemory[] = "MiB of memory allowed; --max-memory N changes it";

const HostileCase kCases[] = {
    {"GifScreen",
     [](const std::string& f, std::string*) { return Write(f + "s.gif", Gif(65535, 10922)); },
     {},
     kPixelLimit},
    {"GifScreenWithoutPixelLimit",
     [](const std::string& f, std::string*) { return Write(f + "s.gif", Gif(65535, 10922)); },
     {"--max-pixels", "0"},
     "65535 x 10922 pixels need about"},
    {"RleBmp",
     [](const std::string& f, std::string*) { return Write(f + "r.bmp", RleBmp(26000, 27000)); },
     {},
     kPixelLimit},
    {"LosslessWebp",
     [](const std::string& f, std::string*) { return Write(f + "w.webp", Webp(16383, 16383)); },
     {},
     kMemory},
    {"PngHeader",
     [](const std::string& f, std::string*) { return Write(f + "h.png", Png(20000, 20000)); },
     {},
     kPixelLimit},
    {"PngDataPastItsRows",
     [](const std::string& f, std::string*) {
         return Write(f + "i.png", Png(64, 64, std::size_t(256) << 20));
     },
     {},
     "damaged PNG: image data goes on past its last row"},
    {"JpegScans",
     [](const std::string& f, std::string*) { return Write(f + "j.jpg", ScanBombJpeg()); },
     {},
     "damaged JPEG: more than 500 scans"},
    {"GigabytesOfZeros",
     [](const std::string& f, std::string*) { return Sparse(f + "z.png", {}, 3LL << 30); },
     {},
     "not a picture this program reads: starts with 00 00 00 00"},
    {"SmallPictureBigFile",
     [](const std::string& f, std::string*) {
         return Sparse(f + "p.bmp", RleBmp(10, 10), 3LL << 30);
     },
     {},
     "holds more bytes than a 10 x 10 picture needs"},
    // A PNG may hold more frames than its first: what bounds it is the memory its bytes take.
    {"SmallPngBigFile",
     [](const std::string& f, std::string*) { return Sparse(f + "p.png", Png(10, 10), 3LL << 30); },
     {},
     kMemory},
    {"SmallPictureLongInput",
     [](const std::string&, std::string* input) {
         Bytes bmp = RleBmp(10, 10);
         input->assign(bmp.begin(), bmp.end());
         input->resize(std::size_t(100) << 20, '\0');
         return std::string("-");
     },
     {},
     "standard input: holds more bytes than a 10 x 10 picture needs"},
    {"AFolder",
     [](const std::string& f, std::string*) {
         fs::create_directory(f + "d.png");
         return f + "d.png";
     },
     {},
     "d.png: is a folder, not a picture"},
    {"DevZero",
     [](const std::string&, std::string*) { return std::string("/dev/zero"); },
     {},
     "/dev/zero: not a picture this program reads: starts with 00"},
};

class HostileInputTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInputTest, IsRefusedWithinBoundsWritingNothing) {
    TempFolder temp;
    std::string in = temp.path() + "in/", out = temp.path() + "out/";
    fs::create_directory(in);
    fs::create_directory(out);
    HostRun run;
    std::string input = GetParam().make(in, &run.input);
    run.args = {"apply", input,        "-o",        out + "out.png", "--max-memory",
                "400M",  "--settings", temp.path(), "--module",      FakeModule()};
    run.args.insert(run.args.end(), GetParam().options.begin(), GetParam().options.end());
    if (!kSanitized) run.addressSpace = kAddressSpace;
    run.cpuSeconds = kCpuSeconds;
    HostResult result = RunHost(run);
    EXPECT_EQ(result.exitCode, 1) << Describe(run, result);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_empty(out));
}

INSTANTIATE_TEST_SUITE_P(Files, HostileInputTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

// The limits are the user's to move: a picture over --max-pixels is refused naming the option,
// one within it is done, and 0 leaves the module's own bound alone.
TEST(PictureLimitTest, MaxPixelsMovesTheLimit) {
    TempFolder temp;
    WriteFileBytes(temp.path() + "in.png", Png(100, 100));
    struct Case {
        const char* limit;
        int exit;
    };
    for (const Case& c : {Case{"9999", 1}, Case{"10000", 0}, Case{"0", 0}, Case{"1K", 1}}) {
        std::string output = temp.path() + "out-" + c.limit + ".png";
        HostResult result = RunHost({"apply", temp.path() + "in.png", "-o", output, "--max-pixels",
                                     c.limit, "--settings", temp.path(), "--module", FakeModule()});
        EXPECT_EQ(result.exitCode, c.exit) << c.limit << result.err;
        EXPECT_EQ(fs::exists(output), c.exit == 0) << c.limit;
        if (c.exit != 0) {
            EXPECT_NE(result.err.find("100 x 100 pixels (10000) is more than the limit of"),
                      std::string::npos)
                << result.err;
        }
    }
    HostResult bad = RunHost({"apply", temp.path() + "in.png", "-o", temp.path() + "x.png",
                              "--max-pixels", "lots", "--settings", temp.path()});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("--max-pixels takes a whole number"), std::string::npos) << bad.err;
}

// A text chunk that inflates past 8000000 bytes is left out with a note and the picture is
// done; one within it goes out compressed as it came, not as megabytes of plain text.
TEST(PictureLimitTest, TextChunksPastTheLimitAreDroppedAndOthersStayCompressed) {
    TempFolder temp;
    struct Case {
        std::size_t inflated;
        bool kept;
    };
    for (const Case& c : {Case{std::size_t(9) << 20, false}, Case{std::size_t(7) << 20, true}}) {
        std::string input = temp.path() + "in.png", output = temp.path() + "out.png";
        WriteFileBytes(input, PngWithText(c.inflated));
        fs::remove(output);
        HostRun run;
        run.args = {"apply",      input,       "-o",       output,
                    "--settings", temp.path(), "--module", FakeModule()};
        if (!kSanitized) run.addressSpace = kAddressSpace;
        HostResult result = RunHost(run);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err.find("note: " + input + ": a zTXt text chunk was left out") !=
                      std::string::npos,
                  !c.kept)
            << result.err;
        Bytes written = ReadFileBytes(output);
        std::string text(written.begin(), written.end());
        EXPECT_EQ(text.find("zTXtComment") != std::string::npos, c.kept) << c.inflated;
        EXPECT_LT(written.size(), 64u << 10) << c.inflated;
        Picture picture;
        EXPECT_TRUE(ReadPicture(output, &picture));
    }
}

// A GIF's small frame on a large screen takes the picture's memory and no more: an 8000 x 8000
// screen's RGBA pixels are 244 MiB, and the reader once kept an index the size of the screen beside
// them (as much again), which the address space given here does not hold.
TEST(PictureLimitTest, AGifFrameOnALargeScreenTakesThePicturesMemoryAlone) {
    TempFolder temp;
    WriteFileBytes(temp.path() + "screen.gif", Gif(8000, 8000));
    HostRun run;
    run.args = {"apply",        temp.path() + "screen.gif",
                "-o",           temp.path() + "out.png",
                "--max-memory", "0",
                "--settings",   temp.path(),
                "--module",     FakeModule()};
    if (!kSanitized) run.addressSpace = 420LL << 20;
    HostResult result = RunHost(run);
    EXPECT_EQ(result.exitCode, 0) << Describe(run, result);
    EXPECT_TRUE(fs::exists(temp.path() + "out.png"));
}

// What is read is written: a PNG of more rows than libpng writes by default (a million).
TEST(PictureLimitTest, APngOfOverAMillionRowsIsWrittenAsRead) {
    TempFolder temp;
    WriteFileBytes(temp.path() + "tall.png", Png(1, 1100000));
    HostResult result = RunHost({"apply", temp.path() + "tall.png", "-o", temp.path() + "out.png",
                                 "--settings", temp.path(), "--module", FakeModule()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The suite's own libpng reader keeps libpng's default limit: the header is read here.
    Bytes written = ReadFileBytes(temp.path() + "out.png");
    ASSERT_GE(written.size(), 24u);
    std::uint32_t height = std::uint32_t(written[20]) << 24 | std::uint32_t(written[21]) << 16 |
                           std::uint32_t(written[22]) << 8 | written[23];
    EXPECT_EQ(height, 1100000u);
    EXPECT_EQ(std::string(written.begin() + 12, written.begin() + 16), "IHDR");
}

// A batch whose pictures do not all fit the memory budget at once runs fewer of them side by side
// and says so; every file is still done.
TEST(PictureLimitTest, ABatchStartsNoMoreWorkersThanMemoryHolds) {
    TempFolder temp;
    std::string out = temp.path() + "out/";
    std::vector<std::string> args = {"apply",     "-j",           "6",         "--out-dir",
                                     out,         "--max-memory", "60M",       "--settings",
                                     temp.path(), "--module",     FakeModule()};
    Bytes png = Png(1500, 1500);  // about 50 MiB each by the estimate
    for (int i = 0; i < 6; ++i) {
        std::string path = temp.path() + std::to_string(i) + ".png";
        WriteFileBytes(path, png);
        args.push_back(path);
    }
    HostResult result = RunHost(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("note: one file at a time, not 6: the largest picture needs about"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 6);

    // On a terminal the run's summary line says it instead.
    fs::remove_all(out);
    HostRun shown;
    shown.args = args;
    shown.terminal = true;
    shown.columns = 200;
    HostResult summary = RunHost(shown);
    EXPECT_EQ(summary.exitCode, 0) << summary.err;
    EXPECT_NE(summary.err.find("bevelled 6 pictures into " + out), std::string::npos)
        << summary.err;
    EXPECT_NE(summary.err.find("(one file at a time, not 6: the largest picture needs about"),
              std::string::npos)
        << summary.err;
}

}  // namespace
