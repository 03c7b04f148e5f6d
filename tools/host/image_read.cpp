// image_read.cpp: one decode per file with stb, straight from the open file.
#include <cerrno>
#include <cstdio>

#include "decoder_guards.h"
#include "file_system.h"
#include "image.h"
#include "stb_image.h"

bool ReadImage(const std::string& path, Image* image, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = path + ": cannot open: " + ErrorText(errno);
        return false;
    }
    std::string reason;
    if (!SafeToDecode(file, &reason)) {
        std::fclose(file);
        *error = path + ": not a picture this program reads (" + reason + ")";
        return false;
    }
    int width = 0, height = 0, channels = 0;
    // 0 asks for the file's own channels, so grey stays grey and alpha stays alpha.
    unsigned char* pixels = stbi_load_from_file(file, &width, &height, &channels, 0);
    bool readFailed = std::ferror(file) != 0;
    int readError = errno;
    std::fclose(file);
    if (pixels == nullptr) {
        if (readFailed) {
            *error = path + ": cannot read: " + ErrorText(readError);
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
    int channels = 0;
    std::string reason;
    if (!HeaderSafeToRead(file, &reason)) {
        std::fclose(file);
        return false;
    }
    bool known = stbi_info_from_file(file, width, height, &channels) != 0;
    std::fclose(file);
    return known;
}

void FreeImage(Image* image) {
    stbi_image_free(image->pixels);
    *image = Image();
}
