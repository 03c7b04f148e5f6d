// picture_files.cpp: fixtures and decoding for the host suite.
#include "picture_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "stb_image.h"
#include "stb_image_write.h"
#include "support/test_files.h"

Picture MakePicture(int width, int height, int channels) {
    Picture picture{width, height, channels, {}};
    picture.pixels.resize(static_cast<size_t>(width) * height * channels);
    size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                picture.pixels[i++] = static_cast<unsigned char>(x * 37 + y * 59 + c * 101 + 7);
            }
        }
    }
    return picture;
}

Picture MakeSmoothPicture(int width, int height, int channels) {
    Picture picture{width, height, channels, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                picture.pixels.push_back(static_cast<unsigned char>(20 + 3 * x + 2 * y + 30 * c));
            }
        }
    }
    return picture;
}

namespace {

void AppendPnm(std::vector<unsigned char>* bytes, const Picture& picture, char kind) {
    std::string header = std::string("P") + kind + "\n" + std::to_string(picture.width) + " " +
                         std::to_string(picture.height) + "\n255\n";
    bytes->insert(bytes->end(), header.begin(), header.end());
    bytes->insert(bytes->end(), picture.pixels.begin(), picture.pixels.end());
}

// GIF without compression: 9-bit codes, each a literal pixel index, with a clear code before the
// decoder's table would grow to 10-bit codes.
std::vector<unsigned char> EncodeGif(const Picture& picture) {
    int w = picture.width, h = picture.height;
    std::vector<unsigned char> out = {'G', 'I', 'F', '8', '9', 'a'};
    auto put16 = [&](int v) {
        out.push_back(static_cast<unsigned char>(v & 255));
        out.push_back(static_cast<unsigned char>(v >> 8));
    };
    put16(w);
    put16(h);
    out.push_back(0xF7);  // a global table of 256 colours
    out.push_back(0);
    out.push_back(0);
    // Palette: the picture's colours, reduced to 3-3-2 bits, so index = colour.
    for (int i = 0; i < 256; ++i) {
        out.push_back(static_cast<unsigned char>((i >> 5) * 255 / 7));
        out.push_back(static_cast<unsigned char>(((i >> 2) & 7) * 255 / 7));
        out.push_back(static_cast<unsigned char>((i & 3) * 255 / 3));
    }
    out.push_back(0x2C);
    put16(0);
    put16(0);
    put16(w);
    put16(h);
    out.push_back(0);
    out.push_back(8);  // minimum code size
    std::vector<unsigned char> codes;
    unsigned bits = 0;
    int bitCount = 0;
    auto emit = [&](int code) {
        bits |= static_cast<unsigned>(code) << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            codes.push_back(static_cast<unsigned char>(bits & 255));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    int sinceClear = 0;
    emit(256);
    for (int p = 0; p < w * h; ++p) {
        const unsigned char* rgb = &picture.pixels[static_cast<size_t>(p) * picture.channels];
        int index = (rgb[0] >> 5) << 5 | (rgb[1] >> 5) << 2 | (rgb[2] >> 6);
        if (sinceClear == 250) {
            emit(256);
            sinceClear = 0;
        }
        emit(index);
        ++sinceClear;
    }
    emit(257);
    if (bitCount > 0) codes.push_back(static_cast<unsigned char>(bits & 255));
    for (size_t at = 0; at < codes.size(); at += 255) {
        size_t n = std::min<size_t>(255, codes.size() - at);
        out.push_back(static_cast<unsigned char>(n));
        out.insert(out.end(), codes.begin() + at, codes.begin() + at + n);
    }
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

}  // namespace

void WritePicture(const std::string& path, const Picture& picture, FileKind kind) {
    const int w = picture.width, h = picture.height, n = picture.channels;
    const unsigned char* data = picture.pixels.data();
    std::vector<unsigned char> bytes;
    switch (kind) {
        case FileKind::kPng:
            stbi_write_png(path.c_str(), w, h, n, data, w * n);
            return;
        case FileKind::kJpeg:
            stbi_write_jpg(path.c_str(), w, h, n, data, 95);
            return;
        case FileKind::kBmp:
            stbi_write_bmp(path.c_str(), w, h, n, data);
            return;
        case FileKind::kTga:
            stbi_write_tga(path.c_str(), w, h, n, data);
            return;
        case FileKind::kGif:
            bytes = EncodeGif(picture);
            break;
        case FileKind::kPpm:
            AppendPnm(&bytes, picture, '6');
            break;
        case FileKind::kPgm:
            AppendPnm(&bytes, picture, '5');
            break;
    }
    WriteFileBytes(path, bytes);
}

bool ReadPicture(const std::string& path, Picture* picture) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 0);
    if (data == nullptr) return false;
    picture->width = w;
    picture->height = h;
    picture->channels = n;
    picture->pixels.assign(data, data + static_cast<size_t>(w) * h * n);
    stbi_image_free(data);
    return true;
}

Picture Inverted(const Picture& picture) {
    Picture out = picture;
    int colour = picture.channels >= 3 ? 3 : 1;
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        if (static_cast<int>(i % picture.channels) < colour) {
            out.pixels[i] = static_cast<unsigned char>(255 - out.pixels[i]);
        }
    }
    return out;
}

int LargestDifference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels) return 256;
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    }
    return largest;
}
