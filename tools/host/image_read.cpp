// image_read.cpp: one decode per file with stb.
//
// The decoder tries one format after another, rewinding between tries. From an open file it can
// only rewind to the start of the 128-byte buffer it refills as it reads, so a try that read far
// makes the next one take a header from the middle of the file. Only the JPEG try reads far
// before it gives up (over 0xFF fill bytes), so a file that starts with 0xFF is decoded from its
// bytes in memory, where every try starts at the first byte; any other is decoded straight from
// the open file, which spares a copy of the whole picture. Sizes are always read from memory,
// since the size reader's JPEG and PNG tries read whole headers before they give up.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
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

// Appends up to most bytes of the file to bytes; false when reading fails.
bool ReadBytes(FILE* file, std::size_t most, std::vector<unsigned char>* bytes) {
    std::size_t start = bytes->size();
    bytes->resize(start + most);
    std::size_t count = std::fread(bytes->data() + start, 1, most, file);
    bytes->resize(start + count);
    return std::ferror(file) == 0;
}

std::int64_t FileSize(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(file);
    std::rewind(file);
    return size;
}

}  // namespace

bool ReadImage(const std::string& path, Image* image, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = path + ": cannot open: " + ErrorText(errno);
        return false;
    }
    std::int64_t size = FileSize(file);
    std::vector<unsigned char> bytes;
    bool read = size >= 0 && ReadBytes(file, std::min<std::int64_t>(size, kHeaderBytes), &bytes);
    bool inMemory = !bytes.empty() && bytes[0] == 0xFF;
    if (read && inMemory) read = ReadBytes(file, std::size_t(size) - bytes.size(), &bytes);
    int readError = errno;
    if (!read) {
        std::fclose(file);
        *error = path + ": cannot read: " + ErrorText(readError);
        return false;
    }
    std::string reason;
    if (!SafeToDecode(bytes.data(), bytes.size(), size, &reason)) {
        std::fclose(file);
        *error = path + ": not a picture this program reads (" + reason + ")";
        return false;
    }
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = nullptr;
    // 0 asks for the file's own channels, so grey stays grey and alpha stays alpha.
    if (!inMemory) {
        std::rewind(file);
        pixels = stbi_load_from_file(file, &width, &height, &channels, 0);
    } else if (bytes.size() <= std::size_t(INT_MAX)) {
        pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                       &height, &channels, 0);
    }
    bool readFailed = std::ferror(file) != 0;
    readError = errno;
    std::fclose(file);
    if (pixels == nullptr) {
        if (readFailed) {
            *error = path + ": cannot read: " + ErrorText(readError);
        } else if (inMemory && bytes.size() > std::size_t(INT_MAX)) {
            *error = path + ": not a picture this program reads (a JPEG of 2 GiB or more)";
        } else {
            *error = path + ": not a picture this program reads (" + stbi_failure_reason() + ")";
        }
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
