// png_deflate_test.cpp: the PNG writer's image data made in parts and joined into one zlib
// stream. A part's ending must let inflate go on into the next part whatever kind of block it
// ended with; the whole file must be the same bytes whatever the number of threads, and decode
// (through libpng, and through zlib with its checksum) to the picture and the filtered rows.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#ifdef BUTTON_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pictures/picture_format.h"
#include "pictures/png/png_deflate.h"
#include "support/picture_image.h"
#include "support/test_files.h"

extern const PictureFormat kPngFormat;

namespace {

using Bytes = std::vector<unsigned char>;

// Part contents, from what compresses to almost nothing to what does not compress at all.
enum Content { kZeros, kSmallValues, kRandom, kOneByte, kNothing };

Bytes MakeContent(Content content, unsigned seed) {
    std::size_t size = content == kZeros         ? 100000
                       : content == kSmallValues ? 300000  // several blocks
                       : content == kRandom      ? 70000
                       : content == kOneByte     ? 1
                                                 : 0;
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = content == kZeros         ? 0
                   : content == kSmallValues ? static_cast<unsigned char>((seed >> 16) & 7)
                                             : static_cast<unsigned char>(seed >> 16);
    }
    return bytes;
}

// How a raw deflate stream is made: zlib at a level and strategy, or libdeflate at a level.
struct Maker {
    const char* name;
    bool libdeflate;
    int level;
    int strategy;
};

Bytes RawDeflate(const Maker& maker, const Bytes& in) {
    Bytes out;
#ifdef BUTTON_HAVE_LIBDEFLATE
    if (maker.libdeflate) {
        libdeflate_compressor* c = libdeflate_alloc_compressor(maker.level);
        out.resize(libdeflate_deflate_compress_bound(c, in.size()));
        out.resize(libdeflate_deflate_compress(c, in.data(), in.size(), out.data(), out.size()));
        libdeflate_free_compressor(c);
        return out;
    }
#endif
    z_stream z = {};
    deflateInit2(&z, maker.level, Z_DEFLATED, -15, 8, maker.strategy);
    out.resize(deflateBound(&z, in.size()));
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A raw deflate stream inflated whole; false when it does not end where its bytes do.
bool RawInflate(const Bytes& in, std::size_t expected, Bytes* out) {
    out->assign(expected + 1, 0);
    z_stream z = {};
    inflateInit2(&z, -15);
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out->data();
    z.avail_out = static_cast<uInt>(out->size());
    int status = inflate(&z, Z_FINISH);
    out->resize(z.total_out);
    bool whole = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

std::vector<Maker> Makers() {
    std::vector<Maker> makers = {{"zlib_stored", false, 0, Z_DEFAULT_STRATEGY},
                                 {"zlib_fixed", false, 6, Z_FIXED},
                                 {"zlib_9", false, 9, Z_DEFAULT_STRATEGY}};
#ifdef BUTTON_HAVE_LIBDEFLATE
    for (int level : {1, kPngFlatLevel, kPngMixedLevel, kPngLevel})
        makers.push_back({"libdeflate", true, level, 0});
#endif
    return makers;
}

// Every pair of contents, each first and second of three parts (the third kept as made), so that
// every kind of last block is ended and followed.
TEST(PngDeflateTest, EndedPartsInflateAsOneStream) {
    const Content contents[] = {kZeros, kSmallValues, kRandom, kOneByte, kNothing};
    Bytes third = MakeContent(kSmallValues, 3);
    for (const Maker& maker : Makers()) {
        SCOPED_TRACE(std::string(maker.name) + " level " + std::to_string(maker.level));
        std::vector<Bytes> ins, ended;
        for (Content content : contents) {
            ins.push_back(MakeContent(content, unsigned(content) + 1));
            Bytes part = RawDeflate(maker, ins.back());
            ASSERT_TRUE(EndDeflatePart(&part)) << "content " << content;
            // An empty stored block, as a sync flush ends its output.
            ASSERT_GE(part.size(), 4u);
            EXPECT_EQ(std::memcmp(&part[part.size() - 4], "\x00\x00\xff\xff", 4), 0);
            ended.push_back(part);
        }
        Bytes last = RawDeflate(maker, third);
        for (std::size_t a = 0; a < ins.size(); ++a) {
            for (std::size_t b = 0; b < ins.size(); ++b) {
                Bytes joined = ended[a], whole = ins[a];
                joined.insert(joined.end(), ended[b].begin(), ended[b].end());
                joined.insert(joined.end(), last.begin(), last.end());
                whole.insert(whole.end(), ins[b].begin(), ins[b].end());
                whole.insert(whole.end(), third.begin(), third.end());
                Bytes inflated;
                EXPECT_TRUE(RawInflate(joined, whole.size(), &inflated))
                    << "contents " << a << " then " << b;
                EXPECT_TRUE(inflated == whole) << "contents " << a << " then " << b;
            }
        }
    }
}

// The random content is what makes the stored blocks: the fixture must hold one.
TEST(PngDeflateTest, RandomContentIsStored) {
    for (const Maker& maker : Makers()) {
        Bytes in = MakeContent(kRandom, 1);
        EXPECT_GT(RawDeflate(maker, in).size(), in.size()) << maker.name << " " << maker.level;
    }
}

TEST(PngDeflateTest, AStreamCutShortOrNotDeflateIsRefused) {
    Bytes whole =
        RawDeflate({"zlib_9", false, 9, Z_DEFAULT_STRATEGY}, MakeContent(kSmallValues, 4));
    Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
    EXPECT_FALSE(EndDeflatePart(&cut));
    Bytes empty;
    EXPECT_FALSE(EndDeflatePart(&empty));
    Bytes reserved = {0x07, 0x00};  // a final block of the reserved type 3
    EXPECT_FALSE(EndDeflatePart(&reserved));
}

#ifdef BUTTON_HAVE_LIBDEFLATE

struct PictureCase {
    const char* name;
    int width, height, channels;
    bool wide;
    int pattern;  // 0 random bytes, 1 a photograph's smooth ramps with grain, 2 flat
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

// A picture of the case's pattern; wide ones at 16 bits, which the module is served rounded to
// 8, so that the writer gives back the file's 16.
Image MakePicture(const PictureCase& c) {
    return ImageOf(
        MakeByRule({c.width, c.height, c.channels, c.wide, 11}, [&c](const SamplePlace& p) {
            unsigned x = unsigned(p.x), y = unsigned(p.y);
            unsigned v = c.pattern == 0   ? p.noise
                         : c.pattern == 1 ? x / 3 + y / 2 + (p.noise & 3)
                                          : (x / 50 + y / 40) % 2 * 90;
            return c.wide ? (c.pattern == 0 ? p.noise : v * 251u) : v;
        }));
}

Bytes Encode(const Image& image, int threads, std::vector<double>* progress = nullptr) {
    TempFolder folder;
    std::string path = folder.path() + "out.png";
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return {};
    WriteOptions options;
    options.threads = threads;
    if (progress != nullptr) {
        options.progress = [](void* context, double done) {
            static_cast<std::vector<double>*>(context)->push_back(done);
        };
        options.progressContext = progress;
    }
    std::string error;
    bool written = kPngFormat.encode(image, options, file, &error);
    std::fclose(file);
    EXPECT_TRUE(written) << error;
    return ReadFileBytes(path);
}

// The file's IDAT chunks joined: the zlib stream.
Bytes ImageData(const Bytes& file) {
    Bytes stream;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        std::size_t length = std::size_t(file[at]) << 24 | std::size_t(file[at + 1]) << 16 |
                             std::size_t(file[at + 2]) << 8 | file[at + 3];
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0)
            stream.insert(stream.end(), &file[at + 8], &file[at + 8] + length);
        at += 12 + length;
    }
    return stream;
}

struct MemoryReader {
    const Bytes* file;
    std::size_t at;
};

// libpng's reading of the file: its rows as stored (16-bit samples most significant byte first)
// into rows, which holds height rows of rowBytes. libpng checks every chunk's CRC and the
// stream's Adler-32. No object with a destructor lives in this frame, as libpng leaves it by
// longjmp.
bool LibpngRows(const Bytes& file, std::size_t rowBytes, int height, unsigned char* rows) {
    MemoryReader reader = {&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t count) {
        auto* r = static_cast<MemoryReader*>(png_get_io_ptr(p));
        if (count > r->file->size() - r->at) png_error(p, "the file ends");
        std::memcpy(out, r->file->data() + r->at, count);
        r->at += count;
    });
    png_read_info(png, info);
    if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "another row size");
    for (int y = 0; y < height; ++y)
        png_read_row(png, rows + std::size_t(y) * rowBytes, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Sizes around a part's bounds (kPngPartBytes of filtered rows), content that does not compress
// (stored blocks, the last one ended too) and 16-bit samples.
const int kRgbRows = int(kPngPartBytes / (1000 * 3 + 1));  // rows of 1000 RGB pixels a part

class PngPartsTest : public testing::TestWithParam<PictureCase> {};

TEST_P(PngPartsTest, SameFileForAnyThreadsThatDecodesToThePicture) {
    const PictureCase& c = GetParam();
    Image image = MakePicture(c);
    Bytes file = Encode(image, 1);
    ASSERT_FALSE(file.empty());
    for (int threads : {2, 5, 16})
        EXPECT_TRUE(Encode(image, threads) == file) << threads << " threads";

    // zlib's inflate of the image data, Adler-32 checked: the rows as libpng would filter them.
    Samples<unsigned char> filtered;
    ASSERT_TRUE(FilterPngRows(image, &filtered));
    Bytes stream = ImageData(file);
    Bytes rows(filtered.size() + 1);
    uLongf size = rows.size();
    ASSERT_EQ(uncompress(rows.data(), &size, stream.data(), stream.size()), Z_OK);
    ASSERT_EQ(size, filtered.size());
    EXPECT_EQ(std::memcmp(rows.data(), filtered.data(), size), 0);

    // libpng: the picture's own samples.
    std::size_t samples = std::size_t(c.width) * c.channels;
    std::size_t rowBytes = samples * (c.wide ? 2 : 1);
    Bytes decoded(rowBytes * c.height);
    ASSERT_TRUE(LibpngRows(file, rowBytes, c.height, decoded.data()));
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < samples * c.height; ++i) {
        unsigned got = c.wide ? unsigned(decoded[2 * i]) << 8 | decoded[2 * i + 1] : decoded[i];
        unsigned want = c.wide ? image.wide[i] : image.pixels[i];
        wrong += got != want;
    }
    EXPECT_EQ(wrong, 0u) << "samples decoded other than written";

    // A picture of one part is libdeflate's own stream of its rows.
    if (std::size_t(c.height) <= PngPartRows(image)) {
        libdeflate_compressor* compressor =
            libdeflate_alloc_compressor(PngPartLevel(filtered.data(), filtered.size()));
        Bytes alone(libdeflate_zlib_compress_bound(compressor, filtered.size()));
        alone.resize(libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(),
                                              alone.data(), alone.size()));
        libdeflate_free_compressor(compressor);
        EXPECT_TRUE(stream == alone) << "one part, not libdeflate's stream";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PngPartsTest,
    testing::Values(PictureCase{"one_row", 1000, 1, 3, false, 1},
                    PictureCase{"one_part", 1000, kRgbRows, 3, false, 1},
                    PictureCase{"one_part_and_a_row", 1000, kRgbRows + 1, 3, false, 1},
                    PictureCase{"several_parts", 1000, 3 * kRgbRows + 5, 3, false, 1},
                    PictureCase{"flat_parts", 1000, 3 * kRgbRows, 3, false, 2},
                    PictureCase{"random_bytes", 1000, 2 * kRgbRows + 7, 3, false, 0},
                    PictureCase{"rgba_random", 700, 300, 4, false, 0},
                    PictureCase{"rgb16_parts", 600, 200, 3, true, 1},
                    PictureCase{"grey16_random", 900, 400, 1, true, 0},
                    PictureCase{"rows_larger_than_a_part", 90000, 3, 3, false, 1}),
    [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

// The write's progress moves as parts are done and never goes back, on any number of threads.
TEST(PngDeflateTest, ProgressOnlyGoesForward) {
    Image image = MakePicture({"parts", 1000, 12 * kRgbRows, 3, false, 1});
    for (int threads : {1, 7}) {
        std::vector<double> progress;
        Encode(image, threads, &progress);
        ASSERT_GE(progress.size(), 12u) << threads << " threads";
        for (std::size_t i = 1; i < progress.size(); ++i)
            EXPECT_GE(progress[i], progress[i - 1]) << "report " << i << ", " << threads;
        EXPECT_GT(progress.back(), 0.8);
        EXPECT_LE(progress.back(), 1.0);
    }
}

#endif

}  // namespace
