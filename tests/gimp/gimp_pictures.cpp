// gimp_pictures.cpp: the GIMP suite's pictures, and the comparisons of GIMP's results with
// button-host's.
//
//   gimp_pictures make DIR                      writes the suite's pictures into DIR
//   gimp_pictures crop IN OUT X Y W H           the part of IN at X, Y, W x H pixels
//   gimp_pictures same A B                      the same size, layout, depth and samples
//   gimp_pictures framed ORIG RESULT INNER X Y  RESULT is INNER at X, Y and ORIG elsewhere
//   gimp_pictures deep ORIG HOST RESULT         RESULT is the 16-bit run of ORIG that HOST shows
//                                               in 8 bits: unchanged pixels exact, changed ones
//                                               HOST's values times 257
//   gimp_pictures contains SHOT PART            the 8-bit colours of PART appear in SHOT (a
//                                               screen grab) exactly, somewhere
//   gimp_pictures plain SHOT W H GREY           SHOT holds a W x H block all of that grey
// Exit status 0 when the check holds; 1 with the first difference on standard error.
//
// PNG through libpng: its 16-bit samples are read as stored (the simplified API would turn them
// into linear light). The pictures are drawn from a few formulas, so the project owns them and
// every run makes the same bytes.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
    int depth = 8;     // bits a sample
    std::vector<unsigned> samples;

    unsigned& at(int x, int y, int c) { return samples[(size_t(y) * width + x) * channels + c]; }
    unsigned at(int x, int y, int c) const {
        return samples[(size_t(y) * width + x) * channels + c];
    }
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "gimp_pictures: %s\n", message.c_str());
    std::exit(1);
}

int ColourType(int channels) {
    const int types[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                         PNG_COLOR_TYPE_RGB_ALPHA};
    return types[channels - 1];
}

Picture Read(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) Fail("cannot open " + path);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) Fail(path + " is not a PNG libpng reads");
    png_init_io(png, file);
    // Palettes become RGB; samples keep their depth.
    png_read_png(png, info, PNG_TRANSFORM_EXPAND, nullptr);
    Picture picture;
    picture.width = int(png_get_image_width(png, info));
    picture.height = int(png_get_image_height(png, info));
    picture.channels = png_get_channels(png, info);
    picture.depth = png_get_bit_depth(png, info);
    png_bytepp rows = png_get_rows(png, info);
    picture.samples.resize(size_t(picture.width) * picture.height * picture.channels);
    size_t perRow = size_t(picture.width) * picture.channels;
    for (int y = 0; y < picture.height; ++y) {
        for (size_t i = 0; i < perRow; ++i) {
            picture.samples[y * perRow + i] =
                picture.depth == 16 ? unsigned(rows[y][2 * i]) << 8 | rows[y][2 * i + 1]
                                    : rows[y][i];
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return picture;
}

void Write(const std::string& path, const Picture& picture) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) Fail("cannot create " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) Fail("cannot write " + path);
    png_init_io(png, file);
    png_set_IHDR(png, info, picture.width, picture.height, picture.depth,
                 ColourType(picture.channels), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    size_t perRow = size_t(picture.width) * picture.channels;
    std::vector<unsigned char> row(perRow * (picture.depth / 8));
    for (int y = 0; y < picture.height; ++y) {
        for (size_t i = 0; i < perRow; ++i) {
            unsigned v = picture.samples[y * perRow + i];
            if (picture.depth == 16) {
                row[2 * i] = static_cast<unsigned char>(v >> 8);
                row[2 * i + 1] = static_cast<unsigned char>(v);
            } else {
                row[i] = static_cast<unsigned char>(v);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Smooth gradients with a fine pattern over them, so that every pixel differs from its
// neighbours and rows cannot be confused.
unsigned Sample(int x, int y, int c, int width, int height) {
    unsigned gradient = unsigned((x * 255 / width) * (c % 2 == 0) + (y * 255 / height) * (c == 1) +
                                 ((x + y) * 127 / (width + height)) * (c >= 2));
    unsigned pattern = unsigned((x * 7 + y * 13 + c * 31) % 23);
    return (gradient + pattern * 3) % 256;
}

Picture Drawn(int width, int height, int channels) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.channels = channels;
    picture.samples.resize(size_t(width) * height * channels);
    bool alpha = channels == 2 || channels == 4;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c)
                picture.at(x, y, c) = Sample(x, y, c, width, height);
            // Alpha from clear (with colours under it, which must survive) to opaque.
            if (alpha) picture.at(x, y, channels - 1) = unsigned(x * 255 / (width - 1));
        }
    }
    return picture;
}

// Sixteen bits whose 8-bit reading is the same whether a reader rounds or drops the low byte
// (v * 257 + d with d below 128 and v + d below 256), while most low bytes are no multiple of
// 257's: only pixels kept exact come out of a run with their own low bytes.
Picture Deep(int width, int height) {
    Picture picture = Drawn(width, height, 3);
    picture.depth = 16;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                unsigned v = picture.at(x, y, c);
                unsigned room = std::min(127u, 255u - v);
                unsigned d = room == 0 ? 0 : unsigned(x * 5 + y * 3 + c) % (room + 1);
                picture.at(x, y, c) = v * 257 + d;
            }
        }
    }
    return picture;
}

void Make(const std::string& folder) {
    Write(folder + "/rgb.png", Drawn(160, 120, 3));
    Write(folder + "/rgba.png", Drawn(150, 100, 4));
    Write(folder + "/grey.png", Drawn(130, 90, 1));
    Write(folder + "/greya.png", Drawn(120, 80, 2));
    Write(folder + "/deep.png", Deep(140, 100));
}

std::string Describe(const Picture& p) {
    return std::to_string(p.width) + " x " + std::to_string(p.height) + ", " +
           std::to_string(p.channels) + " channels of " + std::to_string(p.depth) + " bits";
}

std::string Where(int x, int y, int c) {
    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
           std::to_string(c);
}

void RequireLayout(const Picture& a, const Picture& b, const std::string& what) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels ||
        a.depth != b.depth) {
        Fail(what + ": " + Describe(a) + " against " + Describe(b));
    }
}

void Same(const std::string& pathA, const std::string& pathB) {
    Picture a = Read(pathA), b = Read(pathB);
    RequireLayout(a, b, pathA + " and " + pathB);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            for (int c = 0; c < a.channels; ++c) {
                if (a.at(x, y, c) != b.at(x, y, c)) {
                    Fail(pathA + " and " + pathB + " differ at " + Where(x, y, c) + ": " +
                         std::to_string(a.at(x, y, c)) + " against " +
                         std::to_string(b.at(x, y, c)));
                }
            }
        }
    }
}

void Crop(const std::string& in, const std::string& out, int left, int top, int width, int height) {
    Picture whole = Read(in);
    if (left < 0 || top < 0 || left + width > whole.width || top + height > whole.height)
        Fail("the crop reaches outside " + in);
    Picture part = whole;
    part.width = width;
    part.height = height;
    part.samples.assign(size_t(width) * height * whole.channels, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < whole.channels; ++c)
                part.at(x, y, c) = whole.at(left + x, top + y, c);
    Write(out, part);
}

void Framed(const std::string& originalPath, const std::string& resultPath,
            const std::string& innerPath, int left, int top) {
    Picture original = Read(originalPath), result = Read(resultPath), inner = Read(innerPath);
    RequireLayout(original, result, originalPath + " and " + resultPath);
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            bool inside = x >= left && x < left + inner.width && y >= top && y < top + inner.height;
            for (int c = 0; c < result.channels; ++c) {
                unsigned want = inside ? inner.at(x - left, y - top, c) : original.at(x, y, c);
                if (result.at(x, y, c) != want) {
                    Fail(resultPath + " at " + Where(x, y, c) +
                         (inside ? " (inside" : " (outside") + " the selection): " +
                         std::to_string(result.at(x, y, c)) + ", expected " + std::to_string(want));
                }
            }
        }
    }
}

void DeepRun(const std::string& originalPath, const std::string& hostPath,
             const std::string& resultPath) {
    Picture original = Read(originalPath), host = Read(hostPath), result = Read(resultPath);
    if (original.depth != 16) Fail(originalPath + " is not a 16-bit picture");
    RequireLayout(original, result, originalPath + " and " + resultPath);
    if (host.depth == 16) {
        // A host that writes 16 bits applies the same rule itself.
        Same(hostPath, resultPath);
        return;
    }
    long kept = 0, changed = 0;
    for (int y = 0; y < original.height; ++y) {
        for (int x = 0; x < original.width; ++x) {
            bool unchanged = true;
            for (int c = 0; c < 3; ++c)
                unchanged = unchanged && host.at(x, y, c) == (original.at(x, y, c) + 128) / 257;
            (unchanged ? kept : changed) += 1;
            for (int c = 0; c < 3; ++c) {
                unsigned want = unchanged ? original.at(x, y, c) : host.at(x, y, c) * 257;
                if (result.at(x, y, c) != want) {
                    Fail(resultPath + " at " + Where(x, y, c) + ": " +
                         std::to_string(result.at(x, y, c)) + ", expected " + std::to_string(want) +
                         (unchanged ? " (the original, unchanged)"
                                    : " (the 8-bit result times 257)"));
                }
            }
        }
    }
    // Both kinds of pixel must occur, or the picture does not show the rule.
    if (kept == 0 || changed == 0)
        Fail("the run kept " + std::to_string(kept) + " pixels and changed " +
             std::to_string(changed) + ": the settings do not show both kinds");
}

// Whether part's colours sit in shot at left, top.
bool PartAt(const Picture& shot, const Picture& part, int left, int top) {
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (shot.at(left + x, top + y, c) != part.at(x, y, c)) return false;
    return true;
}

void Contains(const std::string& shotPath, const std::string& partPath) {
    Picture shot = Read(shotPath), part = Read(partPath);
    if (shot.channels < 3 || part.channels != 3 || shot.depth != 8 || part.depth != 8)
        Fail("contains compares 8-bit colour pictures: " + Describe(shot) + ", " + Describe(part));
    for (int top = 0; top + part.height <= shot.height; ++top)
        for (int left = 0; left + part.width <= shot.width; ++left)
            if (PartAt(shot, part, left, top)) return;
    Fail(partPath + " appears nowhere in " + shotPath);
}

// Whether shot holds a block of width x height pixels all of grey value: a preview of a plain grey
// picture that shows no bevel.
void Plain(const std::string& shotPath, int width, int height, unsigned value) {
    Picture shot = Read(shotPath);
    if (shot.channels < 3 || shot.depth != 8) Fail("plain looks at 8-bit colour pictures");
    // Per column, how many rows up to this one are of the value without a break.
    std::vector<int> rise(size_t(shot.width), 0);
    for (int y = 0; y < shot.height; ++y) {
        int run = 0;
        for (int x = 0; x < shot.width; ++x) {
            bool grey =
                shot.at(x, y, 0) == value && shot.at(x, y, 1) == value && shot.at(x, y, 2) == value;
            rise[x] = grey ? rise[x] + 1 : 0;
            run = rise[x] >= height ? run + 1 : 0;
            if (run >= width) return;
        }
    }
    Fail("no " + std::to_string(width) + " x " + std::to_string(height) + " block of grey " +
         std::to_string(value) + " in " + shotPath);
}

int Number(const char* text) {
    return std::atoi(text);
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 3) {
        Make(argv[2]);
    } else if (command == "crop" && argc == 8) {
        Crop(argv[2], argv[3], Number(argv[4]), Number(argv[5]), Number(argv[6]), Number(argv[7]));
    } else if (command == "same" && argc == 4) {
        Same(argv[2], argv[3]);
    } else if (command == "framed" && argc == 7) {
        Framed(argv[2], argv[3], argv[4], Number(argv[5]), Number(argv[6]));
    } else if (command == "deep" && argc == 5) {
        DeepRun(argv[2], argv[3], argv[4]);
    } else if (command == "contains" && argc == 4) {
        Contains(argv[2], argv[3]);
    } else if (command == "plain" && argc == 6) {
        Plain(argv[2], Number(argv[3]), Number(argv[4]), unsigned(Number(argv[5])));
    } else {
        std::fprintf(stderr,
                     "usage: gimp_pictures make DIR | crop IN OUT X Y W H | same A B |\n"
                     "       framed ORIG RESULT INNER X Y | deep ORIG HOST RESULT |\n"
                     "       contains SHOT PART | plain SHOT W H GREY\n");
        return 2;
    }
    return 0;
}
