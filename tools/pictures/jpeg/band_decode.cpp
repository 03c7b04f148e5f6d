// band_decode.cpp: the pixels of a wholly read file, decoded in bands of MCU rows side by side.
//
// libjpeg's output pass runs on one thread, so each band has a decoder of its own: it reads a small
// file of the band's size, made with the input's parameters and all-zero blocks (cheap to code and
// decode), and its access to its coefficient arrays is turned to the band's rows in the whole
// picture's arrays where it reads them, and to a scratch row where it decodes its own zero blocks,
// so that its output pass makes the band's pixels from the input's blocks and its own arrays are
// never touched (no memory faulted in for them). A band whose chroma is upsampled takes one MCU row
// more on each side, whose pixels are left out: the upsampling blends with the neighbouring rows,
// which the band then has as the whole picture does.
#include "pictures/jpeg/band_decode.h"

#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <vector>

#include "pictures/jpeg/libjpeg_glue.h"
#include "pictures/parallel_parts.h"

namespace {

// The whole picture's side of the decode, shared by every band and only read.
struct PixelBands {
    j_decompress_ptr source;
    unsigned char* pixels;
    int width, height, channels;
    int unitH, mcuRows, bandRows;
    bool context;
    int components;
    int v[MAX_COMPONENTS];
    std::vector<JBLOCKROW> rows[MAX_COMPONENTS];  // every block row, the padding ones too
    std::vector<JCOEF> zeros;                     // a row of zero blocks
    std::vector<JBLOCKROW> zeroRows;              // as many rows of it as a band has
};

// What a band's decoder reads in place of its own arrays, and where it decodes its zero blocks.
struct BandSource {
    int components;
    jvirt_barray_ptr own[MAX_COMPONENTS];
    JBLOCKROW* rows[MAX_COMPONENTS];
    JBLOCKROW* scratch;
};

JBLOCKARRAY AccessSourceBand(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION start,
                             JDIMENSION, boolean writable) {
    auto* band = static_cast<BandSource*>(cinfo->client_data);
    if (writable) return band->scratch;
    for (int c = 0; c < band->components; ++c)
        if (band->own[c] == array) return band->rows[c] + start;
    ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    return nullptr;
}

// One band's decode, on whichever thread takes it: its own coders and error state.
struct PixelBandRun {
    ErrorState errors;
    jpeg_compress_struct zero;    // the band's stand-in file, coded
    jpeg_decompress_struct band;  // and decoded from the input's blocks
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    std::vector<unsigned char> scratch;  // a row of the context, left out
    std::vector<JCOEF> blocks;           // a row of blocks the zero blocks are decoded into
    std::vector<JBLOCKROW> blockRows;
};

// The MCU rows a band decodes: its own, first to last, and from to to with the context rows.
struct BandRows {
    int first, last;
    int from, to;
};

// Codes the band's stand-in: a file of the rows from to to, with the input's parameters and
// all-zero blocks.
void CodeStandIn(const PixelBands* p, const BandRows& rows, PixelBandRun* run) {
    j_compress_ptr zero = &run->zero;
    jpeg_copy_critical_parameters(p->source, zero);
    zero->image_height =
        static_cast<JDIMENSION>(std::min(rows.to * p->unitH, p->height) - rows.from * p->unitH);
    zero->optimize_coding = FALSE;
    BlockRows zeros[MAX_COMPONENTS];
    jvirt_barray_ptr zeroArrays[MAX_COMPONENTS];
    for (int c = 0; c < p->components; ++c) {
        zeros[c].rows = const_cast<JBLOCKROW*>(p->zeroRows.data());
        zeroArrays[c] = reinterpret_cast<jvirt_barray_ptr>(&zeros[c]);
    }
    zero->mem->access_virt_barray = AccessBlockRows;
    jpeg_mem_dest(zero, &run->bytes, &run->size);
    jpeg_write_coefficients(zero, zeroArrays);
    jpeg_finish_compress(zero);
}

// Decodes the stand-in with its reads turned to the input's blocks of the band, its own rows
// into the picture and the context rows into scratch.
void DecodeBandPixels(const PixelBands* p, const BandRows& rows, PixelBandRun* run) {
    j_decompress_ptr band = &run->band;
    jpeg_mem_src(band, run->bytes, run->size);
    jpeg_read_header(band, TRUE);
    band->out_color_space = p->source->out_color_space;
    band->dct_method = p->source->dct_method;
    band->buffered_image = TRUE;
    jpeg_start_decompress(band);
    BandSource source;
    source.components = p->components;
    jvirt_barray_ptr* own = jpeg_read_coefficients(band);
    for (int c = 0; c < p->components; ++c) {
        source.own[c] = own[c];
        source.rows[c] = const_cast<JBLOCKROW*>(p->rows[c].data()) + rows.from * p->v[c];
    }
    source.scratch = run->blockRows.data();
    band->client_data = &source;
    band->mem->access_virt_barray = AccessSourceBand;
    jpeg_start_output(band, 1);
    std::size_t rowBytes = std::size_t(p->width) * p->channels;
    int mineFrom = rows.first * p->unitH, mineTo = std::min(rows.last * p->unitH, p->height);
    while (band->output_scanline < band->output_height) {
        int y = rows.from * p->unitH + int(band->output_scanline);
        JSAMPROW row = y >= mineFrom && y < mineTo ? p->pixels + std::size_t(y) * rowBytes
                                                   : run->scratch.data();
        jpeg_read_scanlines(band, &row, 1);
    }
    jpeg_finish_output(band);
    band->client_data = nullptr;
}

bool RunPixelBand(const PixelBands* p, int index, PixelBandRun* run) {
    if (setjmp(run->errors.jump)) return false;
    BandRows rows;
    rows.first = index * p->bandRows;
    rows.last = std::min(p->mcuRows, rows.first + p->bandRows);
    rows.from = p->context ? std::max(0, rows.first - 1) : rows.first;
    rows.to = p->context ? std::min(p->mcuRows, rows.last + 1) : rows.last;
    CodeStandIn(p, rows, run);
    DecodeBandPixels(p, rows, run);
    return true;
}

bool DecodePixelBand(const PixelBands* p, int index) {
    PixelBandRun run;
    MakeErrorState(&run.errors, Warnings::kIgnored);
    run.scratch.resize(std::size_t(p->width) * p->channels);
    // The decoder decodes the blocks that pad the last MCU of a row too, past the widest
    // component's real blocks.
    run.blocks.assign(p->zeros.size() + std::size_t(p->source->max_h_samp_factor) * DCTSIZE2, 0);
    run.blockRows.assign(std::size_t(p->source->max_v_samp_factor),
                         reinterpret_cast<JBLOCKROW>(run.blocks.data()));
    CreateCompressor(&run.zero, &run.errors);
    CreateDecompressor(&run.band, &run.errors);
    bool done = RunPixelBand(p, index, &run);
    jpeg_destroy_decompress(&run.band);
    jpeg_destroy_compress(&run.zero);
    std::free(run.bytes);
    return done;
}

}  // namespace

bool DecodePixelsInBands(j_decompress_ptr source, unsigned char* pixels, int threads) {
    PixelBands p;
    p.source = source;
    p.pixels = pixels;
    p.width = int(source->output_width);
    p.height = int(source->output_height);
    p.channels = source->out_color_components;
    p.components = source->num_components;
    bool grey = p.components == 1;
    p.unitH = DCTSIZE * source->max_v_samp_factor;
    p.mcuRows = int(source->total_iMCU_rows);
    p.context = false;
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(source);
    JDIMENSION widest = 0;
    for (int c = 0; c < p.components; ++c) {
        const jpeg_component_info& comp = source->comp_info[c];
        p.v[c] = comp.v_samp_factor;
        if (!grey && (comp.h_samp_factor != source->max_h_samp_factor ||
                      comp.v_samp_factor != source->max_v_samp_factor))
            p.context = true;
        widest = std::max(widest, comp.width_in_blocks);
        // The arrays hold whole MCU rows.
        JDIMENSION rows = JDIMENSION(p.mcuRows * comp.v_samp_factor);
        p.rows[c].resize(rows);
        for (JDIMENSION r = 0; r < rows; ++r)
            p.rows[c][r] = source->mem->access_virt_barray(reinterpret_cast<j_common_ptr>(source),
                                                           arrays[c], r, 1, FALSE)[0];
    }
    // A few bands a thread, so that one slow band does not hold the others up.
    int bands = std::max(1, 3 * threads);
    p.bandRows = std::max(1, (p.mcuRows + bands - 1) / bands);
    bands = (p.mcuRows + p.bandRows - 1) / p.bandRows;
    p.zeros.assign(std::size_t(widest) * DCTSIZE2, 0);
    p.zeroRows.assign(std::size_t(p.bandRows + 2) * source->max_v_samp_factor,
                      reinterpret_cast<JBLOCKROW>(p.zeros.data()));
    return RunParts(bands, threads, [&](int band) { return DecodePixelBand(&p, band); });
}
