// row_host.h: a host that serves a made-up image to FilterProc and watches how its rows are used.
//
// The host's promises to the module are kept (each row filled in full, asked for once, in order),
// and the module's promises to the host are checked: rows asked for strictly in turn from the top,
// each handed back before the next is asked for, with first column 0, last column width - 1, the
// flag -1 and the source half 3 * width bytes after the buffer the row comes back in.
#pragma once

#include <string>

struct WatchedRun {
    int result = -1;        // what FilterProc gave
    int gets = 0;           // GetRowProc calls
    int puts = 0;           // PutRowProc calls
    bool unchanged = true;  // every row came back as it was served
    std::string problem;    // the first broken promise, empty when none
};

// Runs the filter over a width x height image with the settings in folder.
WatchedRun RunFilterOnImage(int width, int height, const char* folder);

// The byte the made-up image holds at a row, column and colour byte.
unsigned char ImageByte(int row, int x, int k);
