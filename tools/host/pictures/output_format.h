// output_format.h: the picture formats the host writes, chosen by the output's extension.
#pragma once

#include <string>

enum class OutputFormat { kUnknown, kPng, kJpeg, kTiff, kWebp, kBmp, kTga, kPpm, kPgm, kPnm, kPam };

// The format named by the path's extension, in any case; kUnknown for any other.
OutputFormat FormatOfPath(const std::string& path);

// The extensions accepted, for messages: ".png, .jpg, ...".
const char* OutputExtensionList();

// Whether the format keeps an alpha channel.
bool FormatHoldsAlpha(OutputFormat format);
