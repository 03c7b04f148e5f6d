// png_filter_test.cpp: the host's PNG row filters against libpng's own. libpng writes each
// picture with all five filters allowed; its image data, inflated, must be the host's filtered
// rows byte for byte: the same filter chosen for every row and the same bytes from it.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "pictures/image.h"
#include "pictures/png/png_deflate.h"
#include "support/picture_image.h"

namespace {

// The picture through libpng into memory, its IDAT chunks joined and inflated.
std::vector<unsigned char> LibpngFilteredRows(const Image& image) {
    std::vector<unsigned char> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands over the encoded bytes in pieces, and each is appended to file through the
    // pointer given here. The flush callback is empty because the vector holds the bytes at once.
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + size);
        },
        [](png_structp) {});
    // Indexed by the channel count, 1 to 4; the leading 0 just fills the unused slot.
    static const int kTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                 PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
    // A non-empty wide vector marks a 16-bit picture, whose samples are then read from it instead
    // of from pixels.
    bool wide = !image.wide.empty();
    png_set_IHDR(png, info, image.width, image.height, wide ? 16 : 8, kTypes[image.channels],
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_write_info(png, info);
    std::size_t samples = std::size_t(image.width) * image.channels;
    std::vector<unsigned char> row(samples * (wide ? 2 : 1));
    for (int y = 0; y < image.height; ++y) {
        for (std::size_t i = 0; i < samples; ++i) {
            if (wide) {
                // PNG stores 16-bit samples most significant byte first, so 0x1234 goes into the
                // row as 0x12, 0x34 on any host.
                std::uint16_t v = image.wide[y * samples + i];
                row[2 * i] = static_cast<unsigned char>(v >> 8);
                row[2 * i + 1] = static_cast<unsigned char>(v & 255);
            } else {
                row[i] = image.pixels[y * samples + i];
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);

    std::vector<unsigned char> stream;
    // Starts past the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the data and a
    // 4-byte CRC, so a 13-byte IHDR at 8 puts the next chunk at 8 + 12 + 13 = 33.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        std::size_t length =
            std::size_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0)
            stream.insert(stream.end(), &file[at + 8], &file[at + 8] + length);
        at += 12 + length;
    }
    // Each row has one byte more than its samples, for the filter type in front: 67 RGB pixels at
    // 8 bits make 202 bytes, and 23 such rows 4646.
    std::vector<unsigned char> rows((samples * (wide ? 2 : 1) + 1) * image.height);
    // Holds the room in rows on the way in and the bytes inflated on the way out, so the second
    // check catches a stream that ends early.
    uLongf size = rows.size();
    EXPECT_EQ(uncompress(rows.data(), &size, stream.data(), stream.size()), Z_OK);
    EXPECT_EQ(size, rows.size());
    return rows;
}

struct FilterCase {
    const char* name;
    int width, height, channels;
    bool wide;
    int pattern;  // 0 noise, 1 smooth ramps, 2 flat with edges
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name in
// failures instead of its raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

// A picture of the case's pattern; wide ones at 16 bits with noise in the low bits.
Image Make(const FilterCase& c) {
    return ImageOf(
        MakeByRule({c.width, c.height, c.channels, c.wide, 7}, [&c](const SamplePlace& p) {
            // Pattern 2 makes patches 7 wide and 5 high of 0, 100 or 200, with 1 added on the
            // diagonal: x = 7, y = 7 gives (1 + 1) % 3 * 100 + 1 = 201.
            unsigned v = c.pattern == 0   ? p.noise
                         : c.pattern == 1 ? unsigned(p.x * 3 + p.y * 5 + p.channel * 40)
                                          : ((p.x / 7 + p.y / 5) % 3) * 100u + (p.x == p.y ? 1 : 0);
            // Multiplying by 257 repeats a value up to 255 in both bytes, so 200 becomes 0xC8C8
            // before the noise is added.
            return c.wide ? v * 257u + (p.noise >> 12) : v;
        }));
}

class PngFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(PngFilterTest, RowsAreFilteredAsLibpngFiltersThem) {
    Image image = Make(GetParam());
    Samples<unsigned char> ours;
    ASSERT_TRUE(FilterPngRows(image, &ours));
    std::vector<unsigned char> theirs = LibpngFilteredRows(image);
    // Must hold before the loop, which reads both buffers at the same offsets.
    ASSERT_EQ(ours.size(), theirs.size());
    std::size_t rowBytes = ours.size() / image.height;
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* a = &ours[y * rowBytes];
        const unsigned char* b = &theirs[y * rowBytes];
        // The first byte of a row is its filter type. Checking it first tells a different choice
        // of filter from a wrong result of the same filter.
        ASSERT_EQ(int(a[0]), int(b[0])) << "filter of row " << y;
        ASSERT_EQ(std::memcmp(a, b, rowBytes), 0) << "bytes of row " << y;
    }
}

// The one-column, one-row and one-pixel cases reach the picture's edges, where the left or upper
// neighbours that the filters use are missing and count as zero.
INSTANTIATE_TEST_SUITE_P(Pictures, PngFilterTest,
                         testing::Values(FilterCase{"rgb_noise", 67, 23, 3, false, 0},
                                         FilterCase{"rgb_ramps", 64, 40, 3, false, 1},
                                         FilterCase{"rgba_flat", 50, 30, 4, false, 2},
                                         FilterCase{"grey_ramps", 33, 21, 1, false, 1},
                                         FilterCase{"grey_alpha_noise", 31, 9, 2, false, 0},
                                         FilterCase{"rgb16_ramps", 29, 17, 3, true, 1},
                                         FilterCase{"grey16_flat", 40, 12, 1, true, 2},
                                         FilterCase{"one_column", 1, 30, 3, false, 1},
                                         FilterCase{"one_row", 40, 1, 3, false, 0},
                                         FilterCase{"one_pixel", 1, 1, 1, false, 0}),
                         [](const testing::TestParamInfo<FilterCase>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold just letters, digits and underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
