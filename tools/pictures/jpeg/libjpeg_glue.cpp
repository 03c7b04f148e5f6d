// libjpeg_glue.cpp: the error state every JPEG coder here is made with, the walk through a file's
// marker segments, and coefficient arrays that are rows we hold (see libjpeg_glue.h).
#include "pictures/jpeg/libjpeg_glue.h"

#include <cstring>

namespace {

void Exit(j_common_ptr cinfo) {
    auto* state = reinterpret_cast<ErrorState*>(cinfo->err);
    state->code = cinfo->err->msg_code;
    cinfo->err->format_message(cinfo, state->message);
    std::longjmp(state->jump, 1);
}

// Level -1 is a warning: a fault here. Other levels are trace messages, left out.
void WarningIsFault(j_common_ptr cinfo, int level) {
    if (level < 0) Exit(cinfo);
}

void Ignore(j_common_ptr, int) {}

}  // namespace

void MakeErrorState(ErrorState* errors, Warnings warnings) {
    std::memset(errors, 0, sizeof *errors);
    jpeg_std_error(&errors->manager);
    errors->manager.error_exit = Exit;
    errors->manager.emit_message = warnings == Warnings::kFault ? WarningIsFault : Ignore;
}

void CreateCompressor(j_compress_ptr cinfo, ErrorState* errors) {
    cinfo->err = &errors->manager;
    jpeg_create_compress(cinfo);
}

void CreateDecompressor(j_decompress_ptr cinfo, ErrorState* errors) {
    cinfo->err = &errors->manager;
    jpeg_create_decompress(cinfo);
}

bool IsFrameMarker(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::size_t StartOf(const unsigned char* data, std::size_t size) {
    std::size_t at = 0;
    while (at + 1 < size && data[at + 1] == 0xFF)
        ++at;
    return at;
}

bool SegmentAt(const unsigned char* data, std::size_t size, std::size_t* at,
               MarkerSegment* segment) {
    while (*at + 4 <= size) {
        if (data[*at] != 0xFF) return false;
        if (data[*at + 1] == 0xFF) {  // a fill byte
            ++*at;
            continue;
        }
        segment->marker = data[*at + 1];
        segment->length = std::size_t(data[*at + 2]) << 8 | data[*at + 3];
        return true;
    }
    return false;
}

JBLOCKARRAY AccessBlockRows(j_common_ptr, jvirt_barray_ptr array, JDIMENSION start, JDIMENSION,
                            boolean) {
    return reinterpret_cast<BlockRows*>(array)->rows + start;
}
