// row_host.cpp: the watching host. Row functions take no context, so the run's state is global;
// one run at a time, as the module's host contract has it.
#include "support/row_host.h"

#include <cstdio>
#include <cstring>

#include "contract/exports.h"

namespace {

// The nextRow and rowOut pair says whose turn it is: a get is due while rowOut is false, a put for
// the same row while it is true. The run pointer refers to a local of RunFilterOnImage, so the
// callbacks may use it only during that call.
struct RunState {
    int width = 0;
    int nextRow = 0;
    bool rowOut = false;  // a row was asked for and not yet handed back
    const unsigned char* source = nullptr;
    WatchedRun* run = nullptr;
};
RunState s_state;

void Complain(const char* what, int row, int first, int last, int flag) {
    // Only the first problem is kept, because one slip out of turn tends to set off further
    // complaints.
    if (!s_state.run->problem.empty()) return;
    char text[200];
    std::snprintf(text, sizeof text,
                  "%s: row %d (next expected %d), columns %d..%d, flag %d, width %d", what, row,
                  s_state.nextRow, first, last, flag, s_state.width);
    s_state.run->problem = text;
}

void CheckArguments(const char* what, int row, int first, int last, int flag) {
    // For width 13 the only accepted span is columns 0 to 12.
    if (first != 0 || last != s_state.width - 1 || flag != -1) {
        Complain(what, row, first, last, flag);
    }
}

int WINAPI ServeRow(int row, int first, int last, void* buffer, int flag) {
    ++s_state.run->gets;
    CheckArguments("get with wrong arguments", row, first, last, flag);
    if (row != s_state.nextRow || s_state.rowOut)
        Complain("get out of turn", row, first, last, flag);
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (int x = 0; x < s_state.width; ++x)
        for (int k = 0; k < 3; ++k)
            bytes[3 * x + k] = ImageByte(row, x, k);
    // Kept so that TakeRow can compare addresses: with width 13 the put buffer must start 39 bytes
    // before this one.
    s_state.source = bytes;
    s_state.rowOut = true;
    return 1;
}

int WINAPI TakeRow(int row, int first, int last, void* buffer, int flag) {
    ++s_state.run->puts;
    CheckArguments("put with wrong arguments", row, first, last, flag);
    if (row != s_state.nextRow || !s_state.rowOut)
        Complain("put out of turn", row, first, last, flag);
    auto* bytes = static_cast<const unsigned char*>(buffer);
    if (s_state.source != bytes + 3 * std::size_t(s_state.width)) {
        Complain("put buffer is not 3 * width before the source half", row, first, last, flag);
    }
    // The served bytes are computed again, so no copy of the image is needed. One difference
    // settles the flag for the whole run.
    for (int x = 0; x < s_state.width && s_state.run->unchanged; ++x)
        for (int k = 0; k < 3; ++k)
            if (bytes[3 * x + k] != ImageByte(row, x, k)) s_state.run->unchanged = false;
    s_state.rowOut = false;
    ++s_state.nextRow;
    return 1;
}

}  // namespace

unsigned char ImageByte(int row, int x, int k) {
    // The sum wraps modulo 256: row 8, column 12, byte 2 gives 56 + 156 + 58 = 270, stored as 14.
    return static_cast<unsigned char>(row * 7 + x * 13 + k * 29);
}

WatchedRun RunFilterOnImage(int width, int height, const char* folder) {
    WatchedRun run;
    s_state = RunState();
    s_state.width = width;
    s_state.run = &run;
    ImageSize size = {width, height};
    GetRowProc get = &ServeRow;
    PutRowProc put = &TakeRow;
    run.result = FilterProc(0, &size, &put, &get, folder);
    // A missing final put has no later get to expose it. This must come before run is cleared,
    // since Complain writes through that pointer.
    if (s_state.rowOut) Complain("last row never handed back", s_state.nextRow, 0, 0, 0);
    s_state.run = nullptr;
    return run;
}
