// output_format.cpp: extension to format, one table.
#include "output_format.h"

#include <cctype>

namespace {

struct Extension {
    const char* text;
    OutputFormat format;
};

// Text is lower case without the dot, because FormatOfPath lowers the path's extension before
// comparing; an upper-case entry would never match.
const Extension kExtensions[] = {
    {"png", OutputFormat::kPng},  {"jpg", OutputFormat::kJpeg},  {"jpeg", OutputFormat::kJpeg},
    {"tif", OutputFormat::kTiff}, {"tiff", OutputFormat::kTiff}, {"webp", OutputFormat::kWebp},
    {"bmp", OutputFormat::kBmp},  {"tga", OutputFormat::kTga},   {"ppm", OutputFormat::kPpm},
    {"pgm", OutputFormat::kPgm},  {"pnm", OutputFormat::kPnm},   {"pam", OutputFormat::kPam},
};

}  // namespace

OutputFormat FormatOfPath(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of("/\\");
    // A dot before the last slash belongs to a directory: in "out.d/picture" the dot is at 3 and
    // the slash at 5, so the format is unknown.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return OutputFormat::kUnknown;
    }
    std::string extension;
    for (size_t i = dot + 1; i < path.size(); ++i) {
        // tolower is undefined for negative values, which a plain char above 127 can be, hence the
        // unsigned cast.
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(path[i])));
    }
    for (const Extension& entry : kExtensions) {
        if (extension == entry.text) return entry.format;
    }
    return OutputFormat::kUnknown;
}

const char* OutputExtensionList() {
    // Written out by hand, so a change to kExtensions must be repeated here.
    return ".png, .jpg, .jpeg, .tif, .tiff, .webp, .bmp, .tga, .ppm, .pgm, .pnm, .pam";
}

// False for kUnknown too.
bool FormatHoldsAlpha(OutputFormat format) {
    return format == OutputFormat::kPng || format == OutputFormat::kTiff ||
           format == OutputFormat::kWebp || format == OutputFormat::kBmp ||
           format == OutputFormat::kTga || format == OutputFormat::kPam;
}
