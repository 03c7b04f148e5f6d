// picture_codec.cpp: the pieces every reader and writer shares (the size refusal, the wording of
// faults, signatures, whole writes).
#include <cerrno>
#include <cstring>
#include <new>

#include "pictures/picture_codec.h"
#include "pictures/picture_limits.h"

bool StartsWith(const unsigned char* data, std::size_t size, const char* magic, std::size_t n) {
    // The size is compared first, so memcmp does not read past the end of data shorter than the
    // signature.
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// The refusals come before any change to image, so a refused size leaves it as it was and only
// sets fault.
bool StartPicture(Image* image, int width, int height, int channels, bool wide,
                  std::string* fault) {
    if (width <= 0 || height <= 0) {
        *fault =
            "it has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    // The picture may yet be turned upright, so it must fit the module either way up.
    if (!FitsFilter(width, height) && !FitsFilter(height, width)) {
        *fault = TooLargeForFilter(width, height);
        return false;
    }
    std::string limit = PixelLimitProblem(width, height);
    if (!limit.empty()) {
        *fault = limit;
        return false;
    }
    image->width = width;
    image->height = height;
    image->channels = channels;
    // Each factor is widened before it is multiplied, as the product can pass an int once the
    // pixel limit is raised: 40000 x 30000 x 4 is 4,800,000,000.
    std::size_t count = std::size_t(width) * std::size_t(height) * std::size_t(channels);
    // The second resize can throw after the first has succeeded. Assigning a fresh Image then
    // drops the samples and the dimensions already set, so no half-made picture is left.
    try {
        image->pixels.resize(count);
        // Both arrays have the same number of samples, so one index serves both. Wide16 takes an
        // empty wide to mean an 8-bit picture, so it is sized for deep files only.
        if (wide) image->wide.resize(count);
    } catch (const std::bad_alloc&) {
        *image = Image();
        *fault = "memory short for " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels";
        return false;
    }
    return true;
}

std::string Damaged(const PictureFormat& format, const std::string& detail) {
    return std::string("damaged ") + format.name + ": " + detail;
}

std::string Unsupported(const PictureFormat& format, const std::string& detail) {
    return std::string("unsupported ") + format.name + ": " + detail;
}

std::string FirstOnlyNote(int count, const char* what) {
    return "only the first of its " + std::to_string(count) + " " + what + " is used";
}

// count is the number dropped, not the total. The 1 GiB is spelled out in the text, so a change to
// kFramesMostBytes must be made here too.
std::string LeftOutNote(int count, const char* what) {
    return std::to_string(count) + " of its " + what +
           " are left out: together they would take more than 1 GiB";
}

std::string EndsEarly(int rowsDone, int height) {
    return "ends early after row " + std::to_string(rowsDone) + " of " + std::to_string(height);
}

std::string ErrnoText(int error) {
    return std::strerror(error);
}

bool WriteAll(FILE* file, const void* bytes, std::size_t size, std::string* error) {
    // With an element size of 1, fwrite returns bytes, so a short write shows as a smaller count.
    // The stream may buffer, so a full disk can still come to light only when the file is flushed
    // or closed.
    if (size == 0 || std::fwrite(bytes, 1, size, file) == size) return true;
    *error = "cannot write: " + ErrnoText(errno);
    return false;
}
