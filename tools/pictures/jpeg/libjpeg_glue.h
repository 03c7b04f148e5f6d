// libjpeg_glue.h: what every JPEG file here needs of libjpeg: one error state, the markers and
// their walk through a file's headers, and coefficient arrays that are rows we hold.
//
// libjpeg reports errors through its error manager, whose exit leaves through longjmp to the
// caller's setjmp; the frames it jumps over hold no object with a destructor. The reader, the
// writer, the kept-block transcode and the band decoders all set theirs up the same way, so it is
// written once, here.
#pragma once

#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <csetjmp>

// An error manager that leaves through jump with libjpeg's message and code kept. manager comes
// first: libjpeg is handed &manager, and Exit finds the state from it.
struct ErrorState {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int code;  // libjpeg's message code; -1 for a refusal of our own
};

// What libjpeg would only warn about: a fault (to the reader, a file that ends early or bytes
// that do not belong in the data are a fault of the file), or ignored (the quiet state of the
// encoder, and of the coders that work on a file read whole once already, where anything to warn
// of was refused then).
enum class Warnings { kFault, kIgnored };

// Sets the state up from nothing; its jump is for the caller to set before calling libjpeg.
void MakeErrorState(ErrorState* errors, Warnings warnings);

// Creates the coder with the state as its error manager.
void CreateCompressor(j_compress_ptr cinfo, ErrorState* errors);
void CreateDecompressor(j_decompress_ptr cinfo, ErrorState* errors);

// Markers the code looks for or writes that jpeglib.h does not name.
constexpr int kStartOfScan = 0xDA;

// Whether the marker starts a frame (SOF0 to SOF15; 0xC4, 0xC8 and 0xCC are other markers in
// that range).
bool IsFrameMarker(int marker);

// Where the start marker is, after any fill bytes before it (which some writers leave).
std::size_t StartOf(const unsigned char* data, std::size_t size);

// One marker segment of a file's headers: its marker and the length its segment gives (the
// length's own two bytes included, the marker's not).
struct MarkerSegment {
    int marker;
    std::size_t length;
};

// The segment at *at, after any fill bytes before its marker, with *at moved onto its marker.
// false where the bytes end before a whole marker and length, or hold no marker there.
bool SegmentAt(const unsigned char* data, std::size_t size, std::size_t* at,
               MarkerSegment* segment);

// A coefficient array that is rows we hold: a coder's access to its arrays is turned to these
// (AccessBlockRows as its memory manager's access_virt_barray), so that it reads blocks that lie
// elsewhere, such as in the whole picture's arrays, without copying them.
struct BlockRows {
    JBLOCKROW* rows;
};

JBLOCKARRAY AccessBlockRows(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION start,
                            JDIMENSION rows, boolean writable);
