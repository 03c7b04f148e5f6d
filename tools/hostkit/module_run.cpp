// module_run.cpp: the row functions the module calls, over the caller's RowPort.
#include "hostkit/module_run.h"

#include <mutex>

#include "contract/exports.h"
#include "contract/size_rule.h"
#include "hostkit/file_paths.h"

namespace {

struct RunState {
    const RowPort* port;
    int width;
    int height;
    int rowsTaken;
    bool outOfRange;
};
RunState* g_run = nullptr;
std::mutex g_runLock;  // one run at a time, whichever thread asks

// Whether the span lies in the picture (an empty span, last = first - 1, included); a span outside
// it is noted and not served.
bool InPicture(int row, int first, int last) {
    if (row < 0 || row >= g_run->height || first < 0 || last >= g_run->width || first > last + 1) {
        g_run->outOfRange = true;
        return false;
    }
    return true;
}

int WINAPI GetPictureRow(int row, int first, int last, void* buffer, int /*flag*/) {
    if (!InPicture(row, first, last)) return 0;
    g_run->port->fill(g_run->port->context, row, first, last - first + 1,
                      static_cast<unsigned char*>(buffer));
    return 1;
}

int WINAPI PutPictureRow(int row, int first, int last, void* buffer, int /*flag*/) {
    if (!InPicture(row, first, last)) return 0;
    g_run->port->take(g_run->port->context, row, first, last - first + 1,
                      static_cast<const unsigned char*>(buffer));
    ++g_run->rowsTaken;
    return 1;
}

}  // namespace

bool FitsModule(int width, int height) {
    return OverlayBitmapFits(width, height) != 0;
}

std::string TooLargeText(int width, int height) {
    return "too large for the filter (" + std::to_string(width) + " x " + std::to_string(height) +
           " pixels)";
}

bool RunModule(const FilterModule& module, const std::string& folder, int width, int height,
               const RowPort& port, std::string* error) {
    // Refused here by the module's own rule, so that such a picture is named as too large rather
    // than as memory short.
    if (!FitsModule(width, height)) {
        *error = TooLargeText(width, height);
        return false;
    }
    std::string folderText;
    if (!FolderForModule(folder, &folderText, error)) return false;
    std::lock_guard<std::mutex> hold(g_runLock);
    RunState state = {&port, width, height, 0, false};
    g_run = &state;
    ImageSize size = {width, height};
    // The module reads the functions' addresses from these cells at every call.
    GetRowProc getRow = GetPictureRow;
    PutRowProc putRow = PutPictureRow;
    auto run = reinterpret_cast<decltype(&FilterProc)>(module.run);
    int result = run(0, &size, &putRow, &getRow, folderText.c_str());
    g_run = nullptr;
    if (result == 0) {
        *error = "the filter could not run (memory short for " + std::to_string(width) + " x " +
                 std::to_string(height) + " pixels)";
        return false;
    }
    if (state.outOfRange || state.rowsTaken != height) {
        *error = "the filter module did not hand back every row";
        return false;
    }
    return true;
}
