// output_format.cpp: extension to format, from the formats' own records.
#include "pictures/output_format.h"

#include <cctype>

namespace {

// A null encode marks a format that is only read. The lookups and lists below pass over such
// formats, so no path's extension leads to a format without a writer.
bool Writes(const PictureFormat& format) {
    return format.encode != nullptr;
}

}  // namespace

OutputFormat FormatOfPath(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder name: in "shots.d/cat" the dot is at 5
    // and the slash at 7, so the path has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return OutputFormat();
    }
    std::string extension;
    for (size_t i = dot + 1; i < path.size(); ++i) {
        // tolower is undefined for a negative char, which a byte above 127 can be, hence the cast
        // to unsigned char first.
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(path[i])));
    }
    for (const PictureFormat* format : kPictureFormats) {
        if (!Writes(*format)) continue;
        for (std::size_t i = 0; i < format->extensionCount; ++i) {
            if (extension == format->extensions[i].text) {
                return OutputFormat{format, &format->extensions[i]};
            }
        }
    }
    return OutputFormat();
}

OutputFormat FallbackOutput() {
    for (const PictureFormat* format : kPictureFormats) {
        if (Writes(*format) && format->extensionCount > 0)
            return OutputFormat{format, &format->extensions[0]};
    }
    return OutputFormat();
}

const char* OutputExtensionList() {
    // Built on the first call and kept for the program's life, so the pointer returned stays
    // valid.
    static const std::string list = [] {
        std::string text;
        for (const PictureFormat* format : kPictureFormats) {
            if (!Writes(*format)) continue;
            for (std::size_t i = 0; i < format->extensionCount; ++i) {
                if (!text.empty()) text += ", ";
                text += std::string(".") + format->extensions[i].text;
            }
        }
        return text;
    }();
    return list.c_str();
}

bool FormatHoldsAlpha(OutputFormat format) {
    // Known comes first because an unknown output holds null pointers. Format and extension must
    // both allow alpha, since one format can have extensions that drop it.
    return format.Known() && format.format->holds.alpha && format.extension->keepsAlpha;
}

bool FormatHoldsFrames(OutputFormat format) {
    return format.Known() && format.format->holds.frames;
}

std::string OwnExtension(const PictureFormat* format, const std::string& name) {
    if (format == nullptr || !Writes(*format) || format->extensionCount == 0) return "";
    OutputFormat own = FormatOfPath(name);
    // The name's extension counts only when it leads to this same format, and comes back in the
    // record's lower-case spelling: "scan.TIFF" gives "tiff" for TIFF, while "scan.png" gives
    // TIFF's first extension.
    return own.format == format ? own.extension->text : format->extensions[0].text;
}

std::string WriterList() {
    std::string list;
    for (const PictureFormat* format : kPictureFormats) {
        if (!Writes(*format) || format->extensionCount == 0) continue;
        const FormatFacts& facts = format->facts;
        list += std::string(format->name) + '\t' +
                std::to_string(facts.quality ? kDefaultQuality : 0) + '\t' +
                (facts.losslessAtTop ? "1" : "0") + '\t' + facts.mediaType;
        // A tab goes before the first extension and spaces between the rest, so together they stay
        // one tab-separated field.
        for (std::size_t i = 0; i < format->extensionCount; ++i)
            list += std::string(i == 0 ? "\t" : " ") + format->extensions[i].text;
        list += '\n';
    }
    return list;
}
