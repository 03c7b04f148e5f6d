// apply_picture.h: one picture bevelled from its file into its output, as every front door does
// it (the command line's apply and the page): the read with its notes, the turn upright, the
// module's run through the host kit over every frame, and the write.
//
// The caller opens the input and says where the output goes (ApplyOutput); the command puts safe
// output, progress and batches around this, the page its in-memory files. Messages come through
// the caller's say, in the order they arise, worded as button-host words them.
#pragma once

#include <string>

#include "hostkit/filter_module.h"
#include "pictures/output_format.h"
#include "pictures/picture_format.h"
#include "pictures/picture_limits.h"
#include "pictures/picture_read.h"

enum class ApplyStep { kFilter, kWrite };

// Where the picture goes: write encodes it (WriteImage) into the output and reports its own
// failure through say; false when it failed.
struct ApplyOutput {
    void* context = nullptr;
    bool (*write)(void* context, const Image& image, OutputFormat format,
                  const WriteOptions& options) = nullptr;
};

// What the caller hears as the work goes: a message line (a note, which a quiet run leaves out,
// or a fault), the step begun, each row the module hands back. Any may be null.
struct ApplyWatch {
    void* context = nullptr;
    void (*say)(void* context, const std::string& line, bool note) = nullptr;
    void (*step)(void* context, ApplyStep step) = nullptr;
    void (*row)(void* context, int rowsDone, int rowCount) = nullptr;
};

struct ApplyRequest {
    PictureInput input;
    OutputFormat format;     // the output's format
    std::string outputName;  // how messages name the output: "out.png", "standard output"
    const FilterModule* module = nullptr;
    std::string settingsFolder;  // ending with a separator
    bool turnUpright = true;     // stand the picture upright by its orientation
    // The quality, whether it was asked for, the encoder's threads (the reader's too) and whom
    // it tells of its progress.
    WriteOptions write;
    // Said once the picture is written, before what the output's format left out ("written as
    // PNG, ...").
    std::string writtenNote;
    ApplyOutput output;
    ApplyWatch watch;
};

// Does it; false after saying why it failed. A shortage of memory the readers do not catch
// themselves (a turn, an encoder's buffers) comes out as std::bad_alloc, for the caller to fail
// the picture alone its own way.
bool ApplyPicture(const ApplyRequest& request);

// The picture as ApplyPicture reads it for an output in format, with its notes said, stood
// upright (turnUpright): for a front door's views of it. false after saying why not.
bool ReadPicture(const ApplyRequest& request, Image* image);

// The picture limits' bound that the module's own size rule sets (PictureLimits::filterWidest and
// filterMostBytes), for a caller that runs it.
void SetFilterBound(PictureLimits* limits);
