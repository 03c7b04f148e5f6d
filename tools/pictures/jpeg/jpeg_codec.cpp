// jpeg_codec.cpp: JPEG through libjpeg-turbo: grey, colour and CMYK (or YCCK, turned into sRGB by
// colour_transform.h's rule) in; grey or colour out, with the ICC profile, EXIF, XMP, IPTC,
// comments and resolution both ways (jpeg_metadata.h). A JPEG written from a JPEG keeps the input's
// coded blocks where it can (kept_blocks.h).
//
// libjpeg's errors leave through the error state of libjpeg_glue.h; what it would only warn about
// (a file that ends early, bytes that do not belong in the data) is a fault of the file to the
// reader. Both directions use the accurate integer DCT, whose results are the same with and
// without SIMD, so every build of the host gives the same bytes.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <memory>
#include <vector>

#include "pictures/colour_transform.h"
#include "pictures/exif_orientation.h"
#include "pictures/jpeg/band_decode.h"
#include "pictures/jpeg/held_coefficients.h"
#include "pictures/jpeg/jpeg_metadata.h"
#include "pictures/jpeg/kept_blocks.h"
#include "pictures/jpeg/libjpeg_glue.h"
#include "pictures/picture_codec.h"
#include "pictures/picture_read.h"

// Defined at the end of the file; its faults name it before.
extern const PictureFormat kJpegFormat;

namespace {

// A progressive JPEG from a real encoder has about ten scans (libjpeg's own script gives colour
// ten, grey six); a file of tens of thousands of tiny legal scans costs minutes to decode. Files
// with more than this many are refused, as libjpeg-turbo's TurboJPEG interface does when asked
// to limit scans, and djpeg with -maxscans.
constexpr int kMostScans = 500;

// Called by libjpeg as it reads: leaves through the error manager once the scans pass the cap.
void WatchScans(j_common_ptr cinfo) {
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (!cinfo->is_decompressor || dinfo->input_scan_number <= kMostScans) return;
    auto* state = reinterpret_cast<ErrorState*>(cinfo->err);
    state->code = -1;
    std::snprintf(state->message, sizeof state->message,
                  "more than %d scans; refused as a likely attack (a real encoder writes about 10)",
                  kMostScans);
    std::longjmp(state->jump, 1);
}

// A decode's state, held outside RunDecode so that libjpeg's jump out of it loses nothing that
// must be freed, and worked through its steps.
struct DecodeRun {
    const ReadRequest* request = nullptr;
    int rows = 0;  // rows decoded so far, for the fault of a file that ends early
    bool started = false;
    bool sizeRefused = false;
    int channels = 3;
    bool inks = false;  // CMYK or YCCK, turned into RGB row by row
    bool adobeInverted = false;
    CmykTransform* cmyk = nullptr;  // the inks to sRGB through the file's profile, where it has one
    std::vector<unsigned char> cmykRow;
    bool hold = false;  // whether the coefficients are to be kept for the writer
    jvirt_barray_ptr* arrays = nullptr;
};

// Whether the writer will want the file's coefficients (see kept_blocks.h): it keeps blocks
// of 8-bit grey and YCbCr pictures that are not turned upright.
bool HoldsCoefficients(j_decompress_ptr cinfo, const ReadRequest& request, const Image& image) {
    if (!request.keepBlocks || cinfo->data_precision != 8) return false;
    if (request.turnUpright && ExifOrientation(image.metadata.exif) > 1) return false;
    return (cinfo->num_components == 1 && cinfo->jpeg_color_space == JCS_GRAYSCALE) ||
           (cinfo->num_components == 3 && cinfo->jpeg_color_space == JCS_YCbCr);
}

// libjpeg allocates each component's coefficient array as one block, untouched until the decode
// reaches its rows: advised onto huge pages, the 144 MB of a 24-megapixel picture's arrays fault
// in 2 MiB at a time. Only the first and last rows are touched here, to find the block.
void AdviseArrays(j_decompress_ptr cinfo) {
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(cinfo);
    for (int c = 0; c < cinfo->num_components; ++c) {
        const jpeg_component_info& comp = cinfo->comp_info[c];
        auto access = [&](JDIMENSION row) {
            return cinfo->mem->access_virt_barray(reinterpret_cast<j_common_ptr>(cinfo), arrays[c],
                                                  row, 1, FALSE)[0];
        };
        JBLOCKROW first = access(0);
        JBLOCKROW last = access(comp.height_in_blocks - 1);
        if (last < first) continue;
        auto bytes = static_cast<std::size_t>(last + comp.width_in_blocks - first) * sizeof(JBLOCK);
        AdviseHugePages(first, bytes);
    }
}

// Decodes the whole of the entropy-coded data into the decoder's coefficient arrays (buffered-
// image mode), the scans of a progressive file all before any pixel, so that one output pass
// makes the pixels and the arrays stay for the writer.
void ConsumeWholeFile(j_decompress_ptr cinfo, DecodeRun* run) {
    int unitRows = cinfo->max_v_samp_factor * DCTSIZE;
    for (;;) {
        int status = jpeg_consume_input(cinfo);
        WatchScans(reinterpret_cast<j_common_ptr>(cinfo));
        if (cinfo->progressive_mode == FALSE)
            run->rows =
                std::min<int>(int(cinfo->output_height), int(cinfo->input_iMCU_row) * unitRows);
        if (status == JPEG_REACHED_EOI || status == JPEG_SUSPENDED) return;
    }
}

// The decoder's output: grey, RGB or the inks; the transform that turns the inks into sRGB; the
// accurate transform; whether the coefficients are held (buffered-image mode).
void ChooseOutput(j_decompress_ptr cinfo, Image* image, DecodeRun* run) {
    run->inks = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    run->channels = 3;
    if (cinfo->jpeg_color_space == JCS_GRAYSCALE) {
        cinfo->out_color_space = JCS_GRAYSCALE;
        run->channels = 1;
    } else if (run->inks) {
        cinfo->out_color_space = JCS_CMYK;
        run->adobeInverted = cinfo->saw_Adobe_marker;
        // Turned into sRGB (see colour_transform.h), the CMYK profile no longer fits the pixels.
        run->cmyk = MakeCmykToSrgb(image->metadata.icc, run->adobeInverted);
        image->metadata.icc.clear();
    } else {
        cinfo->out_color_space = JCS_RGB;
    }
    cinfo->dct_method = JDCT_ISLOW;
    run->hold = HoldsCoefficients(cinfo, *run->request, *image);
    cinfo->buffered_image = run->hold ? TRUE : FALSE;
}

// A held decode reads the whole file into the arrays, then makes the pixels in bands where it has
// the threads; true when the bands made them. Otherwise the output pass is started for ReadRows.
bool DecodeHeld(j_decompress_ptr cinfo, Image* image, DecodeRun* run) {
    AdviseArrays(cinfo);
    ConsumeWholeFile(cinfo, run);
    int threads = run->request->threads;
    if (threads > 1 && DecodePixelsInBands(cinfo, image->pixels.data(), threads)) {
        run->rows = image->height;
        return true;
    }
    jpeg_start_output(cinfo, cinfo->input_scan_number);
    return false;
}

// Inks without a profile, as the naive formula turns them into RGB.
void InksToRgb(const unsigned char* in, unsigned char* out, int width, bool adobeInverted) {
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
        int c = in[0], m = in[1], y = in[2], k = in[3];
        // Adobe's CMYK JPEGs store the inks inverted: 255 is no ink.
        if (!adobeInverted) {
            c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        }
        out[0] = static_cast<unsigned char>((c * k + 127) / 255);
        out[1] = static_cast<unsigned char>((m * k + 127) / 255);
        out[2] = static_cast<unsigned char>((y * k + 127) / 255);
    }
}

// The output pass, row by row, into the picture's pixels.
void ReadRows(j_decompress_ptr cinfo, Image* image, DecodeRun* run) {
    std::size_t rowBytes = std::size_t(image->width) * run->channels;
    if (run->inks) run->cmykRow.resize(std::size_t(image->width) * 4);
    while (cinfo->output_scanline < cinfo->output_height) {
        unsigned char* out = &image->pixels[cinfo->output_scanline * rowBytes];
        JSAMPROW row = run->inks ? run->cmykRow.data() : out;
        jpeg_read_scanlines(cinfo, &row, 1);
        if (run->inks && run->cmyk != nullptr) {
            CmykToSrgb(run->cmyk, run->cmykRow.data(), out, image->width);
        } else if (run->inks) {
            InksToRgb(run->cmykRow.data(), out, image->width, run->adobeInverted);
        }
        run->rows = static_cast<int>(cinfo->output_scanline);
    }
}

bool RunDecode(j_decompress_ptr cinfo, ErrorState* errors, Image* image, DecodeRun* run,
               std::string* fault) {
    if (setjmp(errors->jump)) return false;
    KeepJpegMetadataMarkers(cinfo);
    jpeg_read_header(cinfo, TRUE);
    // The profile can be read only before the decompression ends.
    TakeJpegMetadata(cinfo, &image->metadata);
    ChooseOutput(cinfo, image, run);
    if (!StartPicture(image, static_cast<int>(cinfo->image_width),
                      static_cast<int>(cinfo->image_height), run->channels, false, fault)) {
        run->sizeRefused = true;
        return false;
    }
    jpeg_start_decompress(cinfo);
    run->started = true;
    bool banded = run->hold && DecodeHeld(cinfo, image, run);
    if (!banded) ReadRows(cinfo, image, run);
    if (run->hold) {
        // The decoder stays open, its arrays with it, until the picture is freed.
        if (!banded) jpeg_finish_output(cinfo);
        run->arrays = jpeg_read_coefficients(cinfo);
        return true;
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

bool JpegSize(const unsigned char* data, std::size_t size, int* width, int* height) {
    std::size_t at = StartOf(data, size) + 2;
    MarkerSegment segment;
    while (SegmentAt(data, size, &at, &segment)) {
        if (IsFrameMarker(segment.marker)) {
            if (at + 9 > size || segment.length < 7) return false;
            *height = data[at + 5] << 8 | data[at + 6];
            *width = data[at + 7] << 8 | data[at + 8];
            return true;
        }
        if (segment.marker == JPEG_EOI || segment.marker == kStartOfScan || segment.length < 2)
            return false;
        at += 2 + segment.length;
    }
    return false;
}

bool DecodeJpeg(const unsigned char* data, std::size_t size, const ReadRequest& request,
                Image* image, std::string* fault) {
    std::size_t start = StartOf(data, size);
    // A decoder whose coefficients the writer may want lives on with the picture; any other is
    // destroyed here.
    auto held = std::make_shared<JpegCoefficients>();
    MakeHeldDecoder(held.get(), Warnings::kFault);
    j_decompress_ptr cinfo = &held->decoder;
    const ErrorState& errors = held->errors;
    jpeg_progress_mgr progress = {};
    progress.progress_monitor = WatchScans;
    cinfo->progress = &progress;
    jpeg_mem_src(cinfo, data + start, static_cast<unsigned long>(size - start));
    DecodeRun run;
    run.request = &request;
    bool done = RunDecode(cinfo, &held->errors, image, &run, fault);
    FreeCmykTransform(run.cmyk);
    // The progress is this frame's; the error state is the decoder's own and goes with it.
    cinfo->progress = nullptr;
    if (done && run.hold) {
        held->arrays = run.arrays;
        image->kept.coefficients = std::move(held);
        return true;
    }
    if (done || run.sizeRefused) return done;
    std::string message = errors.message;
    if (errors.code == JWRN_JPEG_EOF && run.started) {
        *fault = Damaged(kJpegFormat, EndsEarly(run.rows, image->height) + " (" + message + ")");
    } else if (errors.code == JWRN_JPEG_EOF || errors.code == JERR_INPUT_EOF) {
        *fault = Damaged(kJpegFormat, "ends early, before its first row (" + message + ")");
    } else if (errors.code == JERR_SOF_UNSUPPORTED || errors.code == JERR_BAD_PRECISION ||
               errors.code == JERR_NOT_COMPILED || errors.code == JERR_NOTIMPL ||
               errors.code == JERR_CONVERSION_NOTIMPL || errors.code == JERR_ARITH_NOTIMPL) {
        // A JPEG process or precision libjpeg does not decode (lossless, 12 bits): the file may
        // be sound.
        *fault = Unsupported(kJpegFormat, message);
    } else {
        *fault = Damaged(kJpegFormat, message);
    }
    return false;
}

// libjpeg's output straight into the file, a buffer at a time: the whole file held in memory
// beside the picture would take a few more megabytes at the peak for nothing, as the caller's file
// is a temporary one or a spool already. A failed write stops the encode with the cause kept, told
// as WriteAll tells it.
struct FileDestination {
    jpeg_destination_mgr manager;
    FILE* file;
    int cause;  // errno of the failed write; 0 while every write went through
    unsigned char buffer[1 << 16];
};

boolean EmptyBuffer(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<FileDestination*>(cinfo->dest);
    if (std::fwrite(d->buffer, 1, sizeof d->buffer, d->file) != sizeof d->buffer) {
        d->cause = errno != 0 ? errno : EIO;
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = sizeof d->buffer;
    return TRUE;
}

void StartDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<FileDestination*>(cinfo->dest);
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = sizeof d->buffer;
}

void FinishDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<FileDestination*>(cinfo->dest);
    std::size_t left = sizeof d->buffer - d->manager.free_in_buffer;
    if (left > 0 && std::fwrite(d->buffer, 1, left, d->file) != left) {
        d->cause = errno != 0 ? errno : EIO;
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
}

// What an encode leaves for its caller, held outside RunEncode so that libjpeg's jump out of it
// loses nothing that must be freed.
struct EncodeRun {
    std::unique_ptr<FileDestination> destination;
    std::vector<unsigned char> row;  // a grey-and-alpha row without its alpha
};

bool RunEncode(j_compress_ptr cinfo, ErrorState* errors, const Image& image,
               const WriteOptions& options, EncodeRun* run) {
    if (setjmp(errors->jump)) return false;
    cinfo->dest = &run->destination->manager;
    cinfo->image_width = static_cast<JDIMENSION>(image.width);
    cinfo->image_height = static_cast<JDIMENSION>(image.height);
    bool grey = image.channels <= 2;
    cinfo->input_components = grey ? 1 : image.channels;
    cinfo->in_color_space = grey ? JCS_GRAYSCALE : image.channels == 4 ? JCS_EXT_RGBX : JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, options.quality, TRUE);
    cinfo->dct_method = JDCT_ISLOW;
    SetJpegDensity(cinfo, image.metadata);
    jpeg_start_compress(cinfo, TRUE);
    WriteJpegMarkers(cinfo, image.metadata);
    std::size_t rowBytes = std::size_t(image.width) * image.channels;
    if (image.channels == 2) run->row.resize(std::size_t(image.width));
    while (cinfo->next_scanline < cinfo->image_height) {
        const unsigned char* in = &image.pixels[cinfo->next_scanline * rowBytes];
        if (image.channels == 2) {
            for (int x = 0; x < image.width; ++x)
                run->row[x] = in[2 * x];
            in = run->row.data();
        }
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(in)};
        jpeg_write_scanlines(cinfo, rows, 1);
        if (cinfo->next_scanline % 64 == 0)
            options.ReportProgress(double(cinfo->next_scanline) / cinfo->image_height);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

bool EncodeJpeg(const Image& image, const WriteOptions& options, FILE* file, std::string* error) {
    KeptBlocks kept = WriteKeepingBlocks(image, options, file, error);
    if (kept != KeptBlocks::kNotTried) return kept == KeptBlocks::kWritten;
    jpeg_compress_struct cinfo;
    ErrorState errors;
    MakeErrorState(&errors, Warnings::kIgnored);
    CreateCompressor(&cinfo, &errors);
    EncodeRun run;
    run.destination = std::make_unique<FileDestination>();
    FileDestination& destination = *run.destination;
    destination.manager.init_destination = StartDestination;
    destination.manager.empty_output_buffer = EmptyBuffer;
    destination.manager.term_destination = FinishDestination;
    destination.file = file;
    destination.cause = 0;
    bool done = RunEncode(&cinfo, &errors, image, options, &run);
    jpeg_destroy_compress(&cinfo);
    if (destination.cause != 0)
        *error = "cannot write: " + ErrnoText(destination.cause);
    else if (!done)
        *error = std::string("the JPEG encoder failed: ") + errors.message;
    return done;
}

// A JPEG may have fill bytes before its start marker, which some writers leave.
bool SniffJpeg(const unsigned char* data, std::size_t size) {
    std::size_t fill = 0;
    while (fill < size && data[fill] == 0xFF)
        ++fill;
    return fill >= 1 && fill + 1 < size && data[fill] == 0xD8 && data[fill + 1] == 0xFF;
}

constexpr FormatExtension kExtensions[] = {{"jpg", 0, false}, {"jpeg", 0, false}};

}  // namespace

const PictureFormat kJpegFormat = {
    "JPEG",
    "JPEG",
    kExtensions,
    sizeof kExtensions / sizeof kExtensions[0],
    SniffJpeg,
    JpegSize,
    DecodeJpeg,
    EncodeJpeg,
    /* grey, alpha, wide, icc, exif, xmp, frames */ {true, false, false, true, true, true, false},
    /* pictures a file, encoder bytes, quality, lossless at 100, keeps blocks,
       media type */
    {2, 1, true, false, true, "image/jpeg"},
};
