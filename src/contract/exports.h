// exports.h: the module's three exports, as the host calls them.
//
// On Windows the .def file in res/ exports them by name and ordinal (1, 2, 3), under the same
// plain names in both widths; natively the linker's version script exports these three C names
// and hides everything else.
#pragma once

#include "platform/win32.h"
#include "contract/host_types.h"

#ifdef _WIN32
#define BUTTON_EXPORT
#else
#define BUTTON_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// Copies the title (at most 249 characters and a zero byte) into title; stores 1 and 10.
BUTTON_EXPORT int WINAPI FilterGetTitle(INT_PTR unused, char* title, int* one, int* ten);

// Runs the filter over the host's image, row by row. 1 when every row was done, 0 when memory for
// the run is short or the image's size is refused.
BUTTON_EXPORT int WINAPI FilterProc(INT_PTR unused, const ImageSize* size, PutRowProc* putRow,
                                    GetRowProc* getRow, const char* folder);

// Runs the options dialog owned by owner and saves the settings it leaves. Always 1.
BUTTON_EXPORT int WINAPI FilterOption(HWND owner, const char* folder);
}
