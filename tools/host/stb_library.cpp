// stb_library.cpp: the one translation unit that compiles stb's decoders and encoder.
//
// The PNG encoder's own deflate is simple and leaves files much larger than common tools write;
// zlib takes its place through the encoder's compression hook.
#include <zlib.h>

#include <cstdlib>

namespace {

// The hook's contract: a malloc'd buffer that the encoder frees, or null when compression failed.
unsigned char* CompressForPng(unsigned char* data, int length, int* outLength, int level) {
    uLongf size = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (out == nullptr) return nullptr;
    if (level < 1) level = 1;
    if (level > 9) level = 9;
    if (compress2(out, &size, data, static_cast<uLong>(length), level) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outLength = static_cast<int>(size);
    return out;
}

}  // namespace

#define STBIW_ZLIB_COMPRESS CompressForPng
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

#define STBI_FAILURE_USERMSG
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STBI_ONLY_PNM
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"
