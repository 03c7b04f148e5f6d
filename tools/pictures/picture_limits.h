// picture_limits.h: how large a picture this program takes, and how much memory it may spend.
//
// Every picture's size is known from its header before its pixels are allocated, and is checked
// twice: against a pixel limit (default kDefaultMaxPixels, 16384 x 16384, the order of the
// policies image tools ship with for photographs; --max-pixels changes it) beside the module's own
// bound on each side, and against the memory the decode, the module's overlay and the encode take
// together, estimated from the size (see PictureMemoryEstimate), beside the memory the machine has
// available (--max-memory changes it). A refusal names the size, the limit and the option.
#pragma once

#include <cstdint>
#include <string>

constexpr std::int64_t kDefaultMaxPixels = std::int64_t(1) << 28;

struct PictureLimits {
    std::int64_t maxPixels = kDefaultMaxPixels;  // 0: only the filter's own bound
    std::int64_t maxMemory = -1;                 // bytes; -1: what the machine has; 0: no limit
    // The filter's own bound on a picture's size, as the caller that runs the filter states it
    // (0: none): the widest picture it takes, and the most bytes its overlay may take, at three
    // bytes a pixel with each row padded to a multiple of four bytes.
    std::int64_t filterWidest = 0;
    std::int64_t filterMostBytes = 0;
};

// The limits every reader and the apply command check, set once from the command line.
void SetPictureLimits(const PictureLimits& limits);
const PictureLimits& CurrentPictureLimits();

// Whether the filter takes a picture of width x height by the bound above; "too large for the
// filter (W x H pixels)".
bool FitsFilter(int width, int height);
std::string TooLargeForFilter(int width, int height);

// "" when a picture of width x height pixels is within the pixel limit; else "W x H pixels (N) is
// more than the limit of 268435456 (256M) pixels; --max-pixels N changes it (0: only the
// filter's own bound)".
std::string PixelLimitProblem(int width, int height);

struct PictureFormat;

// The bytes one picture of width x height takes from its decode to its encode into output (null:
// the most any encoder takes): its samples at up to four channels, the module's 24-bit overlay,
// the encoder's own buffers (the WebP encoder's are the largest), the file's bytes read into
// memory, and a fixed part for the libraries.
std::int64_t PictureMemoryEstimate(int width, int height, std::int64_t fileBytes,
                                   const PictureFormat* output);

// The memory budget in bytes: --max-memory, else what the machine has available now; 0 for none.
std::int64_t MemoryBudget();

// "" when the estimate fits the budget; else "W x H pixels need about N MiB, more than the M MiB
// of memory available; --max-memory N changes it".
std::string MemoryProblem(int width, int height, std::int64_t fileBytes,
                          const PictureFormat* output);

// The most bytes a file of format may hold for a picture of width x height (sized: the header
// gave them). A format of a set number of pictures a file (FormatFacts::picturesAFile: BMP, TGA,
// Netpbm, JPEG) is bounded by that many: every sample at 16 bits in four channels with a tenth
// more for the format's framing, and 64 MiB for what travels with them (colour profiles, metadata,
// thumbnails). A format that may hold further frames or pages (PNG, GIF, TIFF, WebP), or a size the
// header does not give, is bounded by a picture at the pixel limit instead; with no limit at all,
// by nothing (INT64_MAX). A longer file or standard input is refused unread.
std::int64_t MostFileBytes(const PictureFormat* format, bool sized, int width, int height);

// Parses a count with an optional binary suffix (K, M, G: 2^10, 2^20, 2^30), as --max-pixels and
// --max-memory take them. false when the text is no such count or is too large.
bool ParseCount(const std::string& text, std::int64_t* count);
