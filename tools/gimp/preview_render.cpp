// preview_render.cpp: a full-size run that serves and collects the visible part alone.
#include "preview_render.h"

#include <algorithm>

#include "hostkit/deep_pixels.h"
#include "hostkit/module_run.h"
#include "hostkit/settings_store.h"

namespace {

// The part of a requested span that is visible: columns from, count; false when none is.
bool VisibleSpan(const PreviewJob& job, int row, int first, int count, int* from, int* visible) {
    if (row < job.top || row >= job.top + job.height) return false;
    // With left 100 and width 50, a request for 40 columns from 140 gives start 140 and end 150:
    // 10 visible columns.
    int start = std::max(first, job.left);
    int end = std::min(first + count, job.left + job.width);
    if (start >= end) return false;
    *from = start;
    *visible = end - start;
    return true;
}

unsigned char* PixelAt(PreviewJob* job, int row, int column) {
    // Area coordinates become an index into the visible part, so callers check with VisibleSpan
    // first. With left 100, top 20 and width 50, row 21, column 103 is pixel 53.
    size_t index = size_t(row - job->top) * size_t(job->width) + size_t(column - job->left);
    return job->pixels.data() + index * size_t(job->channels);
}

void FillVisible(void* context, int row, int first, int count, unsigned char* rgb) {
    auto* job = static_cast<PreviewJob*>(context);
    int from, visible;
    if (!VisibleSpan(*job, row, first, count, &from, &visible)) return;
    // rgb begins at column first, so when first is 90 and from is 100, filling starts at byte 30.
    ToModuleRow(PixelAt(job, row, from), job->channels, visible, rgb + 3 * (from - first));
}

void TakeVisible(void* context, int row, int first, int count, const unsigned char* rgb) {
    auto* job = static_cast<PreviewJob*>(context);
    int from, visible;
    if (!VisibleSpan(*job, row, first, count, &from, &visible)) return;
    // Overwrites the source pixels in place: a row served again after this would hand out filtered
    // pixels.
    FromModuleRow(rgb + 3 * (from - first), job->channels, visible, PixelAt(job, row, from));
}

}  // namespace

bool RenderPreview(const FilterModule& module, const std::string& scratchFolder, PreviewJob* job) {
    if (!WriteSettingsFile(scratchFolder, job->settings, &job->error)) return false;
    // The job travels as the port's context pointer, which both callbacks cast back.
    RowPort port = {job, FillVisible, TakeVisible};
    return RunModule(module, scratchFolder, job->areaWidth, job->areaHeight, port, &job->error);
}
