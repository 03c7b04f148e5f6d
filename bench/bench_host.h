// bench_host.h: an in-process host for timing: an image in memory, its two row functions, and
// the pass-through run that is the floor every filter run is measured against.
#pragma once

#include <string>
#include <vector>

#include "contract/exports.h"
#include "contract/settings_format.h"

// The host's image: rows are fetched from source and handed back into result, 3 bytes a pixel.
struct BenchImage {
    ImageSize size;
    std::vector<BYTE> source;
    std::vector<BYTE> result;
};

// A width x height image of varied colours; becomes the one the row functions serve.
void UseBenchImage(BenchImage* image, int width, int height);

// Cells holding the row functions over the image in use, as a host passes them.
extern GetRowProc g_benchGetRow;
extern PutRowProc g_benchPutRow;

// What a run costs when it does nothing but copy each row out and back through one row buffer.
void PassThroughRun(const ImageSize* size, PutRowProc* putRow, GetRowProc* getRow);

// A folder (ending with '/') holding a settings file with these values, made once per settings.
std::string SettingsFolder(const FilterSettings& settings);

// FilterProc of the module built beside this program, loaded once; exits when it cannot be had.
decltype(&FilterProc) LoadedFilterProc();
