// output_format.h: the picture format an output is written in, chosen by its extension.
#pragma once

#include <string>

#include "picture_format.h"

// A format the host writes and the extension that chose it (which may pick a variant: .pgm).
struct OutputFormat {
    const PictureFormat* format = nullptr;  // null: no format this program writes
    const FormatExtension* extension = nullptr;
    bool Known() const { return format != nullptr; }
};

// The format named by the path's extension, in any case; unknown for any other.
OutputFormat FormatOfPath(const std::string& path);

// The extensions accepted, for messages: ".png, .jpg, ...".
const char* OutputExtensionList();

// Whether the format keeps an alpha channel.
bool FormatHoldsAlpha(OutputFormat format);
// Whether the format keeps the frames or pages of a file of several.
bool FormatHoldsFrames(OutputFormat format);
