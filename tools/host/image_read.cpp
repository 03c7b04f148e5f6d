// image_read.cpp: one decode per file with stb, from the file's bytes in memory.
//
// The decoder is given memory rather than the open file: from a file it looks at the start of a
// buffer it refills as it reads, so after a format test that read far it may take another format's
// header from the middle of the file. From memory it always starts at the first byte, which is
// what the checks in decoder_guards.h look at too.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "decoder_guards.h"
#include "file_system.h"
#include "image.h"
#include "stb_image.h"

namespace {

// The header of any picture this program reads lies within its first bytes, except for a JPEG's
// that follows long application data; such a JPEG's size is then learnt by decoding it.
constexpr std::size_t kHeaderBytes = 1 << 20;

// Up to most bytes of the file; false with errno set when reading fails.
bool ReadBytes(FILE* file, std::size_t most, std::vector<unsigned char>* bytes) {
    unsigned char chunk[65536];
    while (bytes->size() < most) {
        std::size_t want = std::min(sizeof chunk, most - bytes->size());
        std::size_t count = std::fread(chunk, 1, want, file);
        bytes->insert(bytes->end(), chunk, chunk + count);
        if (count < want) return std::ferror(file) == 0;
    }
    return true;
}

}  // namespace

bool ReadImage(const std::string& path, Image* image, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = path + ": cannot open: " + ErrorText(errno);
        return false;
    }
    // One byte past the most the decoder takes, to know when a file is longer.
    std::vector<unsigned char> bytes;
    bool read = ReadBytes(file, std::size_t(INT_MAX) + 1, &bytes);
    int readError = errno;
    std::fclose(file);
    if (!read) {
        *error = path + ": cannot read: " + ErrorText(readError);
        return false;
    }
    if (bytes.size() > std::size_t(INT_MAX)) {
        *error = path + ": too large to read (2 GiB or more)";
        return false;
    }
    std::string reason;
    if (!SafeToDecode(bytes.data(), bytes.size(), &reason)) {
        *error = path + ": not a picture this program reads (" + reason + ")";
        return false;
    }
    int width = 0, height = 0, channels = 0;
    // 0 asks for the file's own channels, so grey stays grey and alpha stays alpha.
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                  &width, &height, &channels, 0);
    if (pixels == nullptr) {
        *error = path + ": not a picture this program reads (" + stbi_failure_reason() + ")";
        return false;
    }
    // A header may give a side of 0, and the decoder hands back such a picture as if it were one.
    if (width == 0 || height == 0) {
        stbi_image_free(pixels);
        *error = path + ": not a picture this program reads (it has no pixels)";
        return false;
    }
    image->width = width;
    image->height = height;
    image->channels = channels;
    image->pixels = pixels;
    return true;
}

bool ReadImageSize(const std::string& path, int* width, int* height) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::vector<unsigned char> bytes;
    bool read = ReadBytes(file, kHeaderBytes, &bytes);
    std::fclose(file);
    std::string reason;
    if (!read || !HeaderSafeToRead(bytes.data(), bytes.size(), &reason)) return false;
    int channels = 0;
    return stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), width, height,
                                 &channels) != 0;
}

void FreeImage(Image* image) {
    stbi_image_free(image->pixels);
    *image = Image();
}
