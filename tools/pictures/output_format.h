// output_format.h: the picture format an output is written in, chosen by its extension.
#pragma once

#include <string>

#include "pictures/picture_format.h"

// A format the host writes and the extension that chose it (which may pick a variant: .pgm).
struct OutputFormat {
    const PictureFormat* format = nullptr;  // null: no format this program writes
    const FormatExtension* extension = nullptr;
    bool Known() const { return format != nullptr; }
};

// The format named by the path's extension, in any case; unknown for any other.
OutputFormat FormatOfPath(const std::string& path);

// The format an output takes when nothing names one (the list's first writer, PNG, with its
// first extension): a batch's output whose input has no extension written, standard input's
// name in a folder, the views of a front door that encode nothing.
OutputFormat FallbackOutput();

// The extensions accepted, for messages: ".png, .jpg, ...".
const char* OutputExtensionList();

// Whether the format keeps an alpha channel.
bool FormatHoldsAlpha(OutputFormat format);
// Whether the format keeps the frames or pages of a file of several.
bool FormatHoldsFrames(OutputFormat format);

// The extension that writes a file of format as it is: the name's own where the format has it
// (.tiff stays .tiff), else the format's first; "" when the format is not written.
std::string OwnExtension(const PictureFormat* format, const std::string& name);

// The formats written, a line each, in the list's order, for a front door that offers them: the
// name, then the quality it takes by default (0: none), 1 where quality 100 loses nothing, the
// media type and the extensions, separated by tabs.
std::string WriterList();
