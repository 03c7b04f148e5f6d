// band_splice.cpp: the kept-block output's bands coded each as a file of its own, and spliced
// (see band_splice.h).
#include "pictures/jpeg/band_splice.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "pictures/jpeg/jpeg_metadata.h"
#include "pictures/jpeg/libjpeg_glue.h"
#include "pictures/picture_codec.h"

namespace {

// About this many bands a picture: enough for the threads of a large machine, few enough that a
// band's own headers and its restart marker cost nothing that shows.
constexpr int kBandsAbout = 64;
// A restart interval is a 16-bit count of MCUs.
constexpr int kMostInterval = 65535;

// Finds the frame header and the start of the entropy-coded data in a band's file, which ends in
// the end marker.
bool FindData(BandOutput* band) {
    const unsigned char* data = band->bytes;
    std::size_t size = band->size, at = 2;
    MarkerSegment segment;
    while (SegmentAt(data, size, &at, &segment)) {
        if (IsFrameMarker(segment.marker)) band->frameAt = at;
        at += 2 + segment.length;
        if (segment.marker == kStartOfScan) {
            bool ends = size >= at + 2 && data[size - 2] == 0xFF && data[size - 1] == JPEG_EOI;
            band->dataStart = at;
            band->dataEnd = size - 2;
            return ends && band->frameAt != 0;
        }
    }
    return false;
}

// The band's compressor takes the input's parameters, the band's height, the output's tables and
// one restart interval a band.
void SetBandParameters(const BandSplice& splice, int band, j_compress_ptr cinfo) {
    const ScanLayout& layout = *splice.layout;
    jpeg_copy_critical_parameters(splice.source, cinfo);
    int first = band * layout.bandRows;
    int rows = std::min(layout.bandRows, layout.mcuRows - first);
    cinfo->image_height = static_cast<JDIMENSION>(
        std::min(rows * layout.unitH, splice.height - first * layout.unitH));
    for (int c = 0; c < layout.components; ++c) {
        jpeg_component_info& comp = cinfo->comp_info[c];
        // A grey scan codes block by block whatever the sampling factors say.
        if (layout.components == 1) comp.h_samp_factor = comp.v_samp_factor = 1;
        comp.dc_tbl_no = comp.ac_tbl_no = layout.table[c];
    }
    const HuffmanTables& tables = *splice.tables;
    for (int n = 0; n < NUM_HUFF_TBLS; ++n) {
        const JHUFF_TBL* from[2] = {tables.hasDc[n] ? &tables.dc[n] : nullptr,
                                    tables.hasAc[n] ? &tables.ac[n] : nullptr};
        JHUFF_TBL** into[2] = {&cinfo->dc_huff_tbl_ptrs[n], &cinfo->ac_huff_tbl_ptrs[n]};
        for (int kind = 0; kind < 2; ++kind) {
            if (from[kind] == nullptr) continue;
            if (*into[kind] == nullptr)
                *into[kind] = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(cinfo));
            **into[kind] = *from[kind];
        }
    }
    cinfo->optimize_coding = FALSE;
    cinfo->restart_interval =
        layout.bands > 1 ? static_cast<unsigned int>(layout.bandRows * layout.mcusPerRow) : 0;
}

bool RunBand(BandSplice* splice, int band, j_compress_ptr cinfo, ErrorState* errors) {
    if (setjmp(errors->jump)) return false;
    const ScanLayout& layout = *splice->layout;
    BandOutput& out = splice->outputs[std::size_t(band)];
    SetBandParameters(*splice, band, cinfo);
    if (band == 0) SetJpegDensity(cinfo, *splice->metadata);
    int first = band * layout.bandRows;
    BlockRows arrays[MAX_COMPONENTS];
    jvirt_barray_ptr pointers[MAX_COMPONENTS];
    for (int c = 0; c < layout.components; ++c) {
        arrays[c].rows = const_cast<JBLOCKROW*>(layout.rows[c].data()) + first * layout.v[c];
        pointers[c] = reinterpret_cast<jvirt_barray_ptr>(&arrays[c]);
    }
    cinfo->mem->access_virt_barray = AccessBlockRows;
    jpeg_mem_dest(cinfo, &out.bytes, &out.size);
    jpeg_write_coefficients(cinfo, pointers);
    if (band == 0) WriteJpegMarkers(cinfo, *splice->metadata);
    jpeg_finish_compress(cinfo);
    if (!FindData(&out)) {
        std::snprintf(out.message, sizeof out.message, "a band's data was not found");
        return false;
    }
    return true;
}

}  // namespace

void CutIntoBands(ScanLayout* layout) {
    int rows = (layout->mcuRows + kBandsAbout - 1) / kBandsAbout;
    rows = std::min(rows, kMostInterval / layout->mcusPerRow);
    layout->bandRows = std::max(rows, 1);
    layout->bands = (layout->mcuRows + layout->bandRows - 1) / layout->bandRows;
}

// Codes one band, with an error state of its own: the bands run on several threads.
bool CodeBand(BandSplice* splice, int band) {
    ErrorState errors;
    MakeErrorState(&errors, Warnings::kIgnored);
    jpeg_compress_struct cinfo;
    CreateCompressor(&cinfo, &errors);
    bool done = RunBand(splice, band, &cinfo, &errors);
    jpeg_destroy_compress(&cinfo);
    BandOutput& out = splice->outputs[std::size_t(band)];
    if (!done && out.message[0] == '\0')
        std::memcpy(out.message, errors.message, sizeof out.message);
    return done;
}

bool WriteBands(const BandSplice& splice, FILE* file, std::string* error) {
    const BandOutput& first = splice.outputs[0];
    std::vector<unsigned char> header(first.bytes, first.bytes + first.dataStart);
    if (splice.layout->bands > 1) {
        std::size_t frame = first.frameAt;
        header[frame + 5] = static_cast<unsigned char>(splice.height >> 8);
        header[frame + 6] = static_cast<unsigned char>(splice.height & 0xFF);
    }
    if (!WriteAll(file, header.data(), header.size(), error)) return false;
    for (std::size_t b = 0; b < splice.outputs.size(); ++b) {
        const BandOutput& band = splice.outputs[b];
        if (!WriteAll(file, band.bytes + band.dataStart, band.dataEnd - band.dataStart, error))
            return false;
        unsigned char marker[2] = {0xFF, static_cast<unsigned char>(JPEG_RST0 + b % 8)};
        if (b + 1 == splice.outputs.size()) marker[1] = JPEG_EOI;
        if (!WriteAll(file, marker, sizeof marker, error)) return false;
    }
    return true;
}
