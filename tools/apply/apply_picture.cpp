// apply_picture.cpp: read, turn, filter and write, once for every front door.
#include "apply/apply_picture.h"

#include <climits>
#include <new>

#include "apply/filter_picture.h"
#include "contract/size_rule.h"
#include "hostkit/module_rows.h"
#include "pictures/exif_orientation.h"
#include "pictures/image_write.h"
#include "pictures/picture_limits.h"

namespace {

// Without a say callback the message is dropped. A call that leaves note out reports a fault.
void Say(const ApplyRequest& request, const std::string& line, bool note = false) {
    if (request.watch.say != nullptr) request.watch.say(request.watch.context, line, note);
}

void Step(const ApplyRequest& request, ApplyStep step) {
    if (request.watch.step != nullptr) request.watch.step(request.watch.context, step);
}

}  // namespace

bool ReadPicture(const ApplyRequest& request, Image* image) {
    ReadRequest read;
    // Every frame or page is read, and bevelled, where the output holds them all; a JPEG reader
    // holds the coefficients for a JPEG writer that may keep them.
    read.frames = FormatHoldsFrames(request.format);
    // An asked-for quality turns this off even for a format that keeps blocks, since kept
    // coefficients would carry the input's quality instead.
    read.keepBlocks = request.format.format->facts.keepsBlocks && !request.write.qualityGiven;
    read.turnUpright = request.turnUpright;
    read.threads = request.write.threads;
    read.output = request.format.format;
    std::string error;
    if (!ReadImage(request.input, read, image, &error)) {
        Say(request, error);
        return false;
    }
    // The notes go out before the turn, so they have been said even if the turn throws
    // std::bad_alloc.
    for (const std::string& note : image->metadata.notes)
        Say(request, "note: " + request.input.name + ": " + note, true);
    if (request.turnUpright) TurnUpright(image);
    return true;
}

// Each stage returns at once on failure, so output.write is reached only after the image and all
// its frames went through the module.
bool ApplyPicture(const ApplyRequest& request) {
    const std::string& name = request.input.name;
    Image image;
    std::string error;
    if (!ReadPicture(request, &image)) return false;
    Step(request, ApplyStep::kFilter);
    // The row count starts again with each FilterImage call: an image with two further frames is
    // reported as three separate runs under the single kFilter step.
    RowsWatch rows = {request.watch.context, request.watch.row};
    bool done = FilterImage(*request.module, request.settingsFolder, &image, rows, &error);
    // A failed run clears done, which ends the loop and leaves that run's reason in error.
    for (std::size_t i = 0; done && i < image.frames.size(); ++i)
        done = FilterImage(*request.module, request.settingsFolder, &image.frames[i], rows, &error);
    if (!done) {
        // FilterImage's reason lacks the picture's name, so it is put in front here.
        Say(request, name + ": " + error);
        return false;
    }
    // Worked out now because the image is freed before the note about it is said.
    bool alphaDropped = HasAlpha(image.channels) && !FormatHoldsAlpha(request.format);
    Step(request, ApplyStep::kWrite);
    bool written =
        request.output.write(request.output.context, image, request.format, request.write);
    FreeImage(&image);
    if (!written) return false;
    if (!request.writtenNote.empty())
        Say(request, "note: " + name + ": " + request.writtenNote, true);
    if (alphaDropped) {
        Say(request,
            "note: " + request.outputName + " has no alpha channel; the picture's was left out",
            true);
    }
    return true;
}

void SetFilterBound(PictureLimits* limits) {
    limits->filterWidest = kMaxOverlayWidth;
    // Leaves room for the header: a picture at this bound plus kDibHeaderBytes comes to exactly
    // INT_MAX, so the total still fits an int.
    limits->filterMostBytes = INT_MAX - kDibHeaderBytes;
}
