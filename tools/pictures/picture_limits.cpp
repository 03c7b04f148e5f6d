// picture_limits.cpp: the pixel limit, the memory estimate and the budget.
#include "pictures/picture_limits.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "pictures/image.h"
#include "pictures/os/available_memory.h"
#include "pictures/picture_format.h"

namespace {

// One set of limits for the whole process, read by the checks below without a lock, so it has to
// be set before other threads use them. Until then the defaults hold: 2^28 pixels, the machine's
// memory and no filter bound.
PictureLimits g_limits;

// "268435456 (256M)": a count, and its binary suffix form where it has an exact one.
std::string CountText(std::int64_t count) {
    std::string text = std::to_string(count);
    const char* suffixes = "GMK";
    // The largest unit that divides the count exactly wins: 268435456 is below 2^30 but is 256
    // times 2^20, so it gets "256M". A count such as 1000 gets no suffix.
    for (int shift = 30, i = 0; shift >= 10; shift -= 10, ++i) {
        std::int64_t unit = std::int64_t(1) << shift;
        if (count >= unit && count % unit == 0) {
            return text + " (" + std::to_string(count / unit) + suffixes[i] + ")";
        }
    }
    return text;
}

std::string Mebibytes(std::int64_t bytes) {
    // Rounds up, so a single byte reads as 1 MiB rather than 0.
    return std::to_string((bytes + (1 << 20) - 1) >> 20);
}

}  // namespace

void SetPictureLimits(const PictureLimits& limits) {
    g_limits = limits;
}

const PictureLimits& CurrentPictureLimits() {
    // This is a reference to the live limits, so a later SetPictureLimits shows through it.
    return g_limits;
}

bool FitsFilter(int width, int height) {
    if (width < 0 || height < 0) return false;
    // A filterWidest of 0 turns off both bounds, whatever filterMostBytes says.
    if (g_limits.filterWidest <= 0) return true;
    // Rows are padded to a multiple of four: a width of 5 takes 15 bytes, padded to 16. The 64-bit
    // type also carries the product with height below. Height is bounded only through that
    // product, so a picture may fit one way up and not the other.
    std::int64_t rowBytes = (std::int64_t(width) * 3 + 3) / 4 * 4;
    return width <= g_limits.filterWidest && height * rowBytes <= g_limits.filterMostBytes;
}

std::string TooLargeForFilter(int width, int height) {
    return "too large for the filter (" + std::to_string(width) + " x " + std::to_string(height) +
           " pixels)";
}

std::string PixelLimitProblem(int width, int height) {
    std::int64_t pixels = std::int64_t(width) * std::int64_t(height);
    if (g_limits.maxPixels <= 0 || pixels <= g_limits.maxPixels) return "";
    return std::to_string(width) + " x " + std::to_string(height) + " pixels (" +
           std::to_string(pixels) + ") is more than the limit of " + CountText(g_limits.maxPixels) +
           " pixels; --max-pixels N changes it (0: only the filter's own bound)";
}

std::int64_t PictureMemoryEstimate(int width, int height, std::int64_t fileBytes,
                                   const PictureFormat* output) {
    // Measured peaks over whole runs of 4-megapixel pictures were about 7 bytes a pixel for
    // colour into PNG, JPEG, GIF or BMP, 14 into TIFF, 25 (colour) to 38 (with alpha) into WebP
    // and 50 into JPEG XL: 4 for the samples, 3 for the overlay, and the encoder's own copies
    // beside them.
    int encoder = 0;
    if (output != nullptr) {
        encoder = output->facts.encoderBytes;
    } else {
        // With no output named, the hungriest writer sets the figure, so the estimate covers
        // whichever is chosen later.
        for (const PictureFormat* format : kPictureFormats)
            if (format->encode != nullptr) encoder = std::max(encoder, format->facts.encoderBytes);
    }
    std::int64_t pixels = std::int64_t(width) * std::int64_t(height);
    // For 4000 x 3000 pixels and an encoder at 7 bytes, 12,000,000 x 14 is 168,000,000, and the
    // fixed 32 MiB makes 201,554,432 before the file's bytes. A file size of 0 or less adds
    // nothing.
    return pixels * (4 + 3 + encoder) + (fileBytes > 0 ? fileBytes : 0) + (std::int64_t(32) << 20);
}

std::int64_t MemoryBudget() {
    if (g_limits.maxMemory >= 0) return g_limits.maxMemory;
    // The platform is asked anew on each call, so two calls may give different budgets.
    return AvailableMemory();
}

std::string MemoryProblem(int width, int height, std::int64_t fileBytes,
                          const PictureFormat* output) {
    std::int64_t budget = MemoryBudget();
    std::int64_t need = PictureMemoryEstimate(width, height, fileBytes, output);
    // A budget of 0 refuses nothing, whether maxMemory set it or AvailableMemory returned it.
    if (budget <= 0 || need <= budget) return "";
    return std::to_string(width) + " x " + std::to_string(height) + " pixels need about " +
           Mebibytes(need) + " MiB, more than the " + Mebibytes(budget) + " MiB of memory " +
           (g_limits.maxMemory >= 0 ? "allowed" : "available") + "; --max-memory N changes it";
}

std::int64_t MostFileBytes(const PictureFormat* format, bool sized, int width, int height) {
    constexpr std::int64_t kBesides = std::int64_t(64) << 20;
    int pictures = format != nullptr ? format->facts.picturesAFile : 0;
    // The picture's own size is used only when the header gave it and the format has a set number
    // of pictures; otherwise the pixel limit stands in for it.
    std::int64_t pixels = sized && pictures > 0 ? std::int64_t(width) * height : g_limits.maxPixels;
    if (pixels <= 0) return INT64_MAX;
    // Eight bytes a pixel and a tenth more: a 1000 x 1000 JPEG comes to 8,800,000, doubled for its
    // two pictures to 17,600,000, and with 64 MiB to 84,708,864.
    std::int64_t picture = pixels * 8 + pixels * 8 / 10;
    return (sized && pictures > 0 ? pictures * picture : picture) + kBesides;
}

bool ParseCount(const std::string& text, std::int64_t* count) {
    std::size_t at = 0;
    std::int64_t value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        // Checked before the multiplication: a value of at most 2^50 times ten, plus a digit,
        // stays far inside 64 bits, however many digits the text has.
        if (value > (std::int64_t(1) << 50)) return false;
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    if (at == 0) return false;
    int shift = 0;
    if (at < text.size()) {
        char suffix = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
        shift = suffix == 'K' ? 10 : suffix == 'M' ? 20 : suffix == 'G' ? 30 : -1;
        // The suffix must be the last character: "16k" is 16384, but "16KB" is refused.
        if (shift < 0 || at + 1 != text.size()) return false;
    }
    // Keeps the shifted result at 2^62 or less, so the shift cannot overflow; with G the number
    // itself may be at most 2^32. count is written only after every check has passed.
    if (value > (std::int64_t(1) << (62 - shift))) return false;
    *count = value << shift;
    return true;
}
