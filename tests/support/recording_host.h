// recording_host.h: a host that feeds the filter an image and records every row call.
//
// The row functions are plain function pointers with no context, so the host is one record per
// program. Images are rows of byte values (3 per pixel), kept as int so failures print numbers.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "support/loaded_module.h"
#include "support/stored_settings.h"

using ImageRows = std::vector<std::vector<int>>;

struct RowCall {
    bool put;  // false: the get function
    int row;
    int first;
    int last;
    const BYTE* buffer;
    int flag;
    int function;  // which of the two functions of its kind took the call (0 or 1)
};

struct RecordingHost {
    int width = 0;
    ImageRows image;             // what the get function hands out
    ImageRows output;            // what came back through the put function, one row per image row
    std::set<int> unfilledRows;  // rows the get function leaves as it finds them
    bool swapCells = false;      // each function points its cell at its twin after every call
    GetRowProc getCell = nullptr;
    PutRowProc putCell = nullptr;
    std::vector<RowCall> calls;
};

RecordingHost& Host();

// Resets the host to serve image (rows of 3 * width values).
void ServeImage(int width, const ImageRows& image);

// Calls the module's FilterProc with size and the host's two cells; returns its result.
int RunFilter(const LoadedModule& module, ImageSize size, const std::string& folder);

// An image of width x height whose pixel (x, y) is the same three values everywhere.
ImageRows UniformImage(int width, int height, int blue, int green, int red);
// An image whose bytes vary with x, y and the byte's place, so rows and pixels cannot be confused.
ImageRows PatternImage(int width, int height);
