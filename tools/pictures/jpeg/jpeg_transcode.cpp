// jpeg_transcode.cpp: keeping a JPEG's coded blocks where the filter left them alone.
//
// The picture is cut into units of one MCU (the largest sampling factors times 8 pixels each
// way): a unit with a changed cell is coded again, every block of every component in it, and any
// other unit keeps the input's blocks. The new blocks come from small JPEGs of whole tiles of
// units, coded in memory with the input's parameters and read back as coefficients: a unit's
// coefficients depend on its own pixels alone (colour conversion is by pixel, downsampling
// within the unit, the transform within the block), so a tile that starts on a unit boundary
// gives the blocks the whole picture would. Only tiles with a change in them are coded.
#include "pictures/jpeg/jpeg_transcode.h"

#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "pictures/jpeg/held_coefficients.h"
#include "pictures/jpeg/jpeg_metadata.h"
#include "pictures/jpeg/libjpeg_glue.h"
#include "pictures/parallel_parts.h"
#include "pictures/picture_codec.h"

namespace {

constexpr int kCell = ChangedCells::kCell;
constexpr int kTilePixels = 128;  // about the side of a tile coded again at once

// libjpeg's progress through one stage of the transcode, told on as a share of the whole.
struct StageProgress {
    jpeg_progress_mgr manager;
    const WriteOptions* options;
    double start;
    double span;
};

void Monitor(j_common_ptr cinfo) {
    auto* stage = reinterpret_cast<StageProgress*>(cinfo->progress);
    const jpeg_progress_mgr& m = stage->manager;
    if (m.pass_limit <= 0 || m.total_passes <= 0) return;
    double pass = double(m.pass_counter) / double(m.pass_limit);
    double done = (m.completed_passes + std::min(pass, 1.0)) / m.total_passes;
    stage->options->ReportProgress(stage->start + stage->span * done);
}

// The zigzag order in which a block's coefficients are coded: the natural (row by row) index of
// each.
constexpr unsigned char kZigzag[DCTSIZE2] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The bits a value's magnitude takes: its Huffman category.
int Category(int value) {
    unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
    return magnitude == 0 ? 0 : 32 - __builtin_clz(magnitude);
}

// Where each coefficient (by its natural index) comes in the zigzag order.
struct ZigzagPlaces {
    unsigned char of[DCTSIZE2];
    constexpr ZigzagPlaces() : of() {
        for (int k = 0; k < DCTSIZE2; ++k)
            of[kZigzag[k]] = static_cast<unsigned char>(k);
    }
};
constexpr ZigzagPlaces kZigzagPlaces;

// How the output's one interleaved scan is laid out, and cut into bands of whole MCU rows. Each
// band is one restart interval, coded by a compressor of its own from the band's blocks, so that
// the bands can be coded side by side; the band height comes from the picture alone, never from
// the number of threads, so the file is the same bytes however many there are.
struct Layout {
    int components = 0;
    int unitW = 0, unitH = 0;  // an MCU's pixels
    int mcusPerRow = 0, mcuRows = 0;
    int bandRows = 0;  // MCU rows a band; the last may have fewer
    int bands = 0;
    int h[MAX_COMPONENTS] = {}, v[MAX_COMPONENTS] = {};  // blocks of each component in an MCU
    int widthInBlocks[MAX_COMPONENTS] = {}, heightInBlocks[MAX_COMPONENTS] = {};
    int table[MAX_COMPONENTS] = {};  // each component's Huffman tables, DC and AC alike
    std::vector<JBLOCKROW> rows[MAX_COMPONENTS];  // every block row of each component
};

// About this many bands a picture: enough for the threads of a large machine, few enough that a
// band's own headers and its restart marker cost nothing that shows.
constexpr int kBandsAbout = 64;
// A restart interval is a 16-bit count of MCUs.
constexpr int kMostInterval = 65535;

void CutIntoBands(Layout* layout) {
    int rows = (layout->mcuRows + kBandsAbout - 1) / kBandsAbout;
    rows = std::min(rows, kMostInterval / layout->mcusPerRow);
    layout->bandRows = std::max(rows, 1);
    layout->bands = (layout->mcuRows + layout->bandRows - 1) / layout->bandRows;
}

// How often each symbol of each Huffman table is coded in a band.
struct SymbolCounts {
    long dc[NUM_HUFF_TBLS][256];
    long ac[NUM_HUFF_TBLS][256];
};

// The AC symbols of a block as the encoder codes them: (zero run, size) pairs, a run of sixteen
// zeros, the end of the block. Most of a block's coefficients are zero, so the nonzero ones are
// found as bits, put in zigzag order, and the runs are the gaps between them.
void CountAc(const JCOEF* block, long* ac) {
    std::uint64_t natural = 0;
    for (int i = 1; i < DCTSIZE2; ++i)
        natural |= std::uint64_t(block[i] != 0) << i;
    std::uint64_t zigzag = 0;
    for (; natural != 0; natural &= natural - 1)
        zigzag |= std::uint64_t(1) << kZigzagPlaces.of[__builtin_ctzll(natural)];
    int last = 0;
    for (; zigzag != 0; zigzag &= zigzag - 1) {
        int k = __builtin_ctzll(zigzag);
        int run = k - last - 1;
        for (; run > 15; run -= 16)
            ++ac[0xF0];
        ++ac[(run << 4) | Category(block[kZigzag[k]])];
        last = k;
    }
    if (last < DCTSIZE2 - 1) ++ac[0x00];
}

// Counts a band's symbols in the order the encoder codes its MCUs. Each band starts a restart
// interval, so the DC predictions start again from 0. Blocks that pad a partial MCU at the right
// or bottom edge repeat the DC before them (a difference of 0) and end at once.
void CountBand(const Layout& layout, int band, SymbolCounts* counts) {
    std::memset(counts, 0, sizeof *counts);
    int previous[MAX_COMPONENTS] = {};
    int first = band * layout.bandRows;
    int last = std::min(layout.mcuRows, first + layout.bandRows);
    for (int my = first; my < last; ++my) {
        for (int mx = 0; mx < layout.mcusPerRow; ++mx) {
            for (int c = 0; c < layout.components; ++c) {
                long* dc = counts->dc[layout.table[c]];
                long* ac = counts->ac[layout.table[c]];
                for (int yi = 0; yi < layout.v[c]; ++yi) {
                    int by = my * layout.v[c] + yi;
                    for (int xi = 0; xi < layout.h[c]; ++xi) {
                        int bx = mx * layout.h[c] + xi;
                        if (by >= layout.heightInBlocks[c] || bx >= layout.widthInBlocks[c]) {
                            ++dc[0];
                            ++ac[0x00];
                            continue;
                        }
                        const JCOEF* block = layout.rows[c][by][bx];
                        ++dc[Category(block[0] - previous[c])];
                        previous[c] = block[0];
                        CountAc(block, ac);
                    }
                }
            }
        }
    }
}

// A Huffman table of code lengths at most 16 for symbols of these counts, made as the JPEG
// standard's informative annex makes one: code lengths by repeatedly joining the two least
// frequent trees, lengths over 16 then moved up the tree two codes at a time, one code point kept
// back so that no code is all one bits. false when no symbol is counted.
bool MakeTable(const long* counts, JHUFF_TBL* table) {
    constexpr int kReserved = 256;
    long frequency[257];
    int length[257], next[257];
    bool any = false;
    for (int s = 0; s < 256; ++s) {
        frequency[s] = counts[s];
        any = any || counts[s] != 0;
    }
    if (!any) return false;
    frequency[kReserved] = 1;
    for (int s = 0; s <= kReserved; ++s) {
        length[s] = 0;
        next[s] = -1;
    }
    for (;;) {
        // The least frequent tree and the next: among equals, the one of the higher symbol.
        int least = -1, second = -1;
        for (int s = 0; s <= kReserved; ++s) {
            if (frequency[s] == 0) continue;
            if (least < 0 || frequency[s] <= frequency[least]) {
                second = least;
                least = s;
            } else if (second < 0 || frequency[s] <= frequency[second]) {
                second = s;
            }
        }
        if (second < 0) break;
        // The two trees' symbols are chained through next; each gets one bit longer.
        frequency[least] += frequency[second];
        frequency[second] = 0;
        int s = least;
        for (;;) {
            ++length[s];
            if (next[s] < 0) break;
            s = next[s];
        }
        next[s] = second;
        for (s = second; s >= 0; s = next[s])
            ++length[s];
    }
    // A tree of 257 leaves is at most 256 deep.
    int bits[kReserved + 1] = {};
    for (int s = 0; s <= kReserved; ++s)
        if (length[s] > 0) ++bits[length[s]];
    for (int i = kReserved; i > 16; --i) {
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0)
                --j;
            bits[i] -= 2;
            bits[i - 1] += 1;
            bits[j + 1] += 2;
            bits[j] -= 1;
        }
    }
    int longest = 16;
    while (bits[longest] == 0)
        --longest;
    --bits[longest];  // the code point kept back
    std::memset(table->bits, 0, sizeof table->bits);
    for (int i = 1; i <= 16; ++i)
        table->bits[i] = static_cast<UINT8>(bits[i]);
    int at = 0;
    for (int size = 1; size <= kReserved; ++size)
        for (int s = 0; s < 256; ++s)
            if (length[s] == size) table->huffval[at++] = static_cast<UINT8>(s);
    table->sent_table = FALSE;
    return true;
}

// A band's file, coded in memory, and where its entropy-coded data lies in it.
struct BandOutput {
    unsigned char* bytes = nullptr;  // from libjpeg's memory destination
    unsigned long size = 0;
    std::size_t frameAt = 0;  // the frame header's marker
    std::size_t dataStart = 0, dataEnd = 0;
    char message[JMSG_LENGTH_MAX] = {};  // why the band failed
};

// A tile of whole units with a change in it, in units.
struct Tile {
    int unitX, unitY, unitsX, unitsY;
};

// Everything the run touches, held outside RunTranscode so that libjpeg's jump out of it loses
// nothing that must be freed: the structures are destroyed and the buffers freed by the caller.
struct Transcode {
    const Image* image;
    const WriteOptions* options;
    JpegCoefficients* input;  // the reader's held decoder, or the writer's own (TranscodeKept)
    StageProgress progress;
    Layout layout;
    JHUFF_TBL dcTables[NUM_HUFF_TBLS], acTables[NUM_HUFF_TBLS];
    bool hasDc[NUM_HUFF_TBLS] = {}, hasAc[NUM_HUFF_TBLS] = {};
    std::vector<BandOutput> outputs;
    std::vector<Tile> tiles;  // the tiles with a change in them
    std::mutex progressLock;  // for the progress and the failure, told from any thread
    int tilesDone = 0;
    int bandsDone = 0;
    char message[JMSG_LENGTH_MAX] = {};  // why the run failed
};

void Watch(Transcode* t, j_common_ptr cinfo, double start, double span) {
    StageProgress& p = t->progress;
    p.manager.progress_monitor = Monitor;
    p.options = t->options;
    p.start = start;
    p.span = span;
    cinfo->progress = &p.manager;
}

// Whether the unit at (ux, uy), in units of unitW x unitH pixels, has a changed cell.
bool UnitChanged(const ChangedCells& changed, int ux, int uy, int unitW, int unitH) {
    int firstColumn = ux * unitW / kCell, lastColumn = (ux * unitW + unitW) / kCell;
    int firstRow = uy * unitH / kCell, lastRow = (uy * unitH + unitH) / kCell;
    lastColumn = std::min(lastColumn, changed.columns);
    lastRow = std::min(lastRow, changed.rows);
    for (int r = firstRow; r < lastRow; ++r) {
        const unsigned char* row = changed.cells.data() + std::size_t(r) * changed.columns;
        for (int c = firstColumn; c < lastColumn; ++c)
            if (row[c] != 0) return true;
    }
    return false;
}

// One tile's coding, on whichever thread takes it: its own compressor, decoder and error state.
struct TileRun {
    ErrorState errors;
    jpeg_compress_struct tile;    // the tile's filtered pixels, coded
    jpeg_decompress_struct back;  // and read back as coefficients
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
};

// Codes the tile's pixels with the input's parameters, reads its coefficients back and puts the
// blocks of every changed unit of it in place of the input's. Tiles hold whole units, so no two
// write the same block.
bool RunTile(Transcode* t, const Tile& area, TileRun* run) {
    if (setjmp(run->errors.jump)) return false;
    const Image& image = *t->image;
    const Layout& layout = t->layout;
    int x = area.unitX * layout.unitW, y = area.unitY * layout.unitH;
    int w = std::min(area.unitsX * layout.unitW, image.width - x);
    int h = std::min(area.unitsY * layout.unitH, image.height - y);
    j_compress_ptr tile = &run->tile;
    tile->in_color_space = image.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    tile->input_components = image.channels;
    jpeg_copy_critical_parameters(&t->input->decoder, tile);
    // Taken from the source above; the pixels come in as they are held.
    tile->in_color_space = image.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    tile->input_components = image.channels;
    tile->image_width = static_cast<JDIMENSION>(w);
    tile->image_height = static_cast<JDIMENSION>(h);
    tile->dct_method = JDCT_ISLOW;
    tile->optimize_coding = FALSE;
    tile->write_JFIF_header = FALSE;
    tile->write_Adobe_marker = FALSE;
    jpeg_mem_dest(tile, &run->bytes, &run->size);
    jpeg_start_compress(tile, TRUE);
    std::size_t rowBytes = std::size_t(image.width) * image.channels;
    while (tile->next_scanline < tile->image_height) {
        const unsigned char* in =
            &image.pixels[(y + tile->next_scanline) * rowBytes + std::size_t(x) * image.channels];
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(in)};
        jpeg_write_scanlines(tile, rows, 1);
    }
    jpeg_finish_compress(tile);
    j_decompress_ptr back = &run->back;
    jpeg_mem_src(back, run->bytes, run->size);
    jpeg_read_header(back, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(back);
    for (int uy = 0; uy < area.unitsY; ++uy) {
        for (int ux = 0; ux < area.unitsX; ++ux) {
            if (!UnitChanged(image.changed, area.unitX + ux, area.unitY + uy, layout.unitW,
                             layout.unitH))
                continue;
            for (int c = 0; c < layout.components; ++c) {
                const jpeg_component_info& comp = back->comp_info[c];
                int bh = layout.h[c], bv = layout.v[c];
                for (int by = uy * bv; by < (uy + 1) * bv; ++by) {
                    int row = area.unitY * bv + by;
                    if (row >= layout.heightInBlocks[c] || JDIMENSION(by) >= comp.height_in_blocks)
                        break;
                    JBLOCKROW into = layout.rows[c][std::size_t(row)];
                    JBLOCKROW from =
                        back->mem->access_virt_barray(reinterpret_cast<j_common_ptr>(back),
                                                      arrays[c], JDIMENSION(by), 1, FALSE)[0];
                    for (int bx = ux * bh; bx < (ux + 1) * bh; ++bx) {
                        int column = area.unitX * bh + bx;
                        if (column >= layout.widthInBlocks[c] ||
                            JDIMENSION(bx) >= comp.width_in_blocks)
                            break;
                        std::memcpy(into[column], from[bx], sizeof(JBLOCK));
                    }
                }
            }
        }
    }
    jpeg_finish_decompress(back);
    return true;
}

bool CodeTile(Transcode* t, const Tile& area) {
    TileRun run;
    MakeErrorState(&run.errors, Warnings::kIgnored);
    CreateCompressor(&run.tile, &run.errors);
    CreateDecompressor(&run.back, &run.errors);
    bool done = RunTile(t, area, &run);
    jpeg_destroy_decompress(&run.back);
    jpeg_destroy_compress(&run.tile);
    std::free(run.bytes);
    std::lock_guard<std::mutex> lock(t->progressLock);
    if (!done && t->message[0] == '\0')
        std::memcpy(t->message, run.errors.message, sizeof t->message);
    ++t->tilesDone;
    t->options->ReportProgress(0.35 + 0.2 * double(t->tilesDone) / t->tiles.size());
    return done;
}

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

bool RunBand(Transcode* t, int band, j_compress_ptr cinfo, ErrorState* errors) {
    if (setjmp(errors->jump)) return false;
    const Layout& layout = t->layout;
    BandOutput& out = t->outputs[std::size_t(band)];
    jpeg_copy_critical_parameters(&t->input->decoder, cinfo);
    int first = band * layout.bandRows;
    int rows = std::min(layout.bandRows, layout.mcuRows - first);
    cinfo->image_height = static_cast<JDIMENSION>(
        std::min(rows * layout.unitH, t->image->height - first * layout.unitH));
    for (int c = 0; c < layout.components; ++c) {
        jpeg_component_info& comp = cinfo->comp_info[c];
        // A grey scan codes block by block whatever the sampling factors say.
        if (layout.components == 1) comp.h_samp_factor = comp.v_samp_factor = 1;
        comp.dc_tbl_no = comp.ac_tbl_no = layout.table[c];
    }
    for (int n = 0; n < NUM_HUFF_TBLS; ++n) {
        const JHUFF_TBL* from[2] = {t->hasDc[n] ? &t->dcTables[n] : nullptr,
                                    t->hasAc[n] ? &t->acTables[n] : nullptr};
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
    if (band == 0) SetJpegDensity(cinfo, t->image->metadata);
    HeldRows arrays[MAX_COMPONENTS];
    jvirt_barray_ptr pointers[MAX_COMPONENTS];
    for (int c = 0; c < layout.components; ++c) {
        arrays[c].rows = const_cast<JBLOCKROW*>(layout.rows[c].data()) + first * layout.v[c];
        pointers[c] = reinterpret_cast<jvirt_barray_ptr>(&arrays[c]);
    }
    cinfo->mem->access_virt_barray = AccessHeldRows;
    jpeg_mem_dest(cinfo, &out.bytes, &out.size);
    jpeg_write_coefficients(cinfo, pointers);
    if (band == 0) WriteJpegMarkers(cinfo, t->image->metadata);
    jpeg_finish_compress(cinfo);
    if (!FindData(&out)) {
        std::snprintf(out.message, sizeof out.message, "a band's data was not found");
        return false;
    }
    return true;
}

// Codes one band, with an error state of its own: the bands run on several threads.
bool CodeBand(Transcode* t, int band) {
    ErrorState errors;
    MakeErrorState(&errors, Warnings::kIgnored);
    jpeg_compress_struct cinfo;
    CreateCompressor(&cinfo, &errors);
    bool done = RunBand(t, band, &cinfo, &errors);
    jpeg_destroy_compress(&cinfo);
    BandOutput& out = t->outputs[std::size_t(band)];
    if (!done && out.message[0] == '\0')
        std::memcpy(out.message, errors.message, sizeof out.message);
    if (done) {
        std::lock_guard<std::mutex> lock(t->progressLock);
        ++t->bandsDone;
        t->options->ReportProgress(0.6 + 0.4 * double(t->bandsDone) / t->layout.bands);
    }
    return done;
}

// Whether the input's header allows keeping its blocks for this picture.
bool Suits(j_decompress_ptr source, const Image& image) {
    if (int(source->image_width) != image.width || int(source->image_height) != image.height)
        return false;
    if (source->data_precision != 8) return false;
    if (source->num_components == 1) {
        return source->jpeg_color_space == JCS_GRAYSCALE && image.channels == 1;
    }
    return source->num_components == 3 && source->jpeg_color_space == JCS_YCbCr &&
           image.channels == 3;
}

// kNotTried (before anything is written) when the input does not suit.
KeptBlocks RunTranscode(Transcode* t) {
    // The input decoder's errors leave through its own state, whichever decoder it is.
    ErrorState& errors = t->input->errors;
    if (setjmp(errors.jump)) {
        std::memcpy(t->message, errors.message, sizeof t->message);
        return KeptBlocks::kFailed;
    }
    const Image& image = *t->image;
    const KeptSource& kept = image.kept;
    j_decompress_ptr source = &t->input->decoder;
    if (kept.coefficients == nullptr) {
        std::size_t start = StartOf(kept.file, kept.fileSize);
        jpeg_mem_src(source, kept.file + start, static_cast<unsigned long>(kept.fileSize - start));
        jpeg_read_header(source, TRUE);
        if (!Suits(source, image)) return KeptBlocks::kNotTried;
        Watch(t, reinterpret_cast<j_common_ptr>(source), 0.0, 0.35);
        t->input->arrays = jpeg_read_coefficients(source);
    } else if (!Suits(source, image)) {
        return KeptBlocks::kNotTried;
    }
    jvirt_barray_ptr* sourceArrays = t->input->arrays;

    int unitW = kCell * source->max_h_samp_factor, unitH = kCell * source->max_v_samp_factor;
    if (source->num_components == 1) unitW = unitH = kCell;
    int unitsX = (image.width + unitW - 1) / unitW, unitsY = (image.height + unitH - 1) / unitH;
    // The blocks of every component, row by row, for the tiles and bands to reach side by side;
    // libjpeg's own access to the arrays is not for several threads at once.
    Layout& layout = t->layout;
    bool grey = source->num_components == 1;
    layout.components = source->num_components;
    layout.unitW = unitW;
    layout.unitH = unitH;
    layout.mcusPerRow = unitsX;
    layout.mcuRows = unitsY;
    for (int c = 0; c < layout.components; ++c) {
        const jpeg_component_info& comp = source->comp_info[c];
        layout.h[c] = grey ? 1 : comp.h_samp_factor;
        layout.v[c] = grey ? 1 : comp.v_samp_factor;
        layout.widthInBlocks[c] = int(comp.width_in_blocks);
        layout.heightInBlocks[c] = int(comp.height_in_blocks);
        layout.table[c] = c == 0 ? 0 : 1;  // the luminance tables and the chrominance ones
        layout.rows[c].resize(comp.height_in_blocks);
        for (JDIMENSION r = 0; r < comp.height_in_blocks; ++r)
            layout.rows[c][r] = source->mem->access_virt_barray(
                reinterpret_cast<j_common_ptr>(source), sourceArrays[c], r, 1, TRUE)[0];
    }
    int threads = std::max(1, t->options->threads);

    int tileUnitsX = std::max(1, kTilePixels / unitW),
        tileUnitsY = std::max(1, kTilePixels / unitH);
    for (int ty = 0; ty < unitsY; ty += tileUnitsY) {
        int rowsOfUnits = std::min(tileUnitsY, unitsY - ty);
        for (int tx = 0; tx < unitsX; tx += tileUnitsX) {
            int columnsOfUnits = std::min(tileUnitsX, unitsX - tx);
            bool any = false;
            for (int uy = 0; uy < rowsOfUnits && !any; ++uy)
                for (int ux = 0; ux < columnsOfUnits && !any; ++ux)
                    any = UnitChanged(image.changed, tx + ux, ty + uy, unitW, unitH);
            if (any) t->tiles.push_back(Tile{tx, ty, columnsOfUnits, rowsOfUnits});
        }
    }
    bool tiled = RunParts(int(t->tiles.size()), threads,
                          [&](int tile) { return CodeTile(t, t->tiles[std::size_t(tile)]); });
    if (!tiled) return KeptBlocks::kFailed;
    CutIntoBands(&layout);
    t->options->ReportProgress(0.55);

    // Huffman tables made for the output's own symbols, in one pass of counting (band by band,
    // side by side) rather than libjpeg's second pass of coding.
    std::vector<SymbolCounts> counts(std::size_t(layout.bands));
    RunParts(layout.bands, threads, [&](int band) {
        CountBand(layout, band, &counts[std::size_t(band)]);
        return true;
    });
    for (int n = 0; n < NUM_HUFF_TBLS; ++n) {
        long dc[256] = {}, ac[256] = {};
        for (const SymbolCounts& band : counts) {
            for (int s = 0; s < 256; ++s) {
                dc[s] += band.dc[n][s];
                ac[s] += band.ac[n][s];
            }
        }
        t->hasDc[n] = MakeTable(dc, &t->dcTables[n]);
        t->hasAc[n] = MakeTable(ac, &t->acTables[n]);
    }
    t->options->ReportProgress(0.6);

    t->outputs.resize(std::size_t(layout.bands));
    t->bandsDone = 0;
    bool coded = RunParts(layout.bands, threads, [&](int band) { return CodeBand(t, band); });
    if (!coded) {
        for (const BandOutput& band : t->outputs)
            if (band.message[0] != '\0') {
                std::memcpy(t->message, band.message, sizeof band.message);
                break;
            }
        return KeptBlocks::kFailed;
    }
    return KeptBlocks::kWritten;
}

// The output put together from its bands: the first band's headers, with the whole picture's
// height in the frame header, each band's entropy-coded data with the restart markers between
// them in turn, the end marker.
bool WriteBands(Transcode* t, FILE* file, std::string* error) {
    const BandOutput& first = t->outputs[0];
    std::vector<unsigned char> header(first.bytes, first.bytes + first.dataStart);
    if (t->layout.bands > 1) {
        std::size_t frame = first.frameAt;
        header[frame + 5] = static_cast<unsigned char>(t->image->height >> 8);
        header[frame + 6] = static_cast<unsigned char>(t->image->height & 0xFF);
    }
    if (!WriteAll(file, header.data(), header.size(), error)) return false;
    for (std::size_t b = 0; b < t->outputs.size(); ++b) {
        const BandOutput& band = t->outputs[b];
        if (!WriteAll(file, band.bytes + band.dataStart, band.dataEnd - band.dataStart, error))
            return false;
        unsigned char marker[2] = {0xFF, static_cast<unsigned char>(JPEG_RST0 + b % 8)};
        if (b + 1 == t->outputs.size()) marker[1] = JPEG_EOI;
        if (!WriteAll(file, marker, sizeof marker, error)) return false;
    }
    return true;
}

// The pixels of a wholly read file, decoded in bands of MCU rows side by side. libjpeg's output
// pass runs on one thread, so each band has a decoder of its own: it reads a small file of the
// band's size, made with the input's parameters and all-zero blocks (cheap to code and decode),
// and its access to its coefficient arrays is turned to the band's rows in the whole picture's
// arrays where it reads them, and to a scratch row where it decodes its own zero blocks, so that
// its output pass makes the band's pixels from the input's blocks and its own arrays are never
// touched (no memory faulted in for them). A band whose chroma is upsampled takes one MCU row more
// on each side, whose pixels are left out: the upsampling blends with the neighbouring rows, which
// the band then has as the whole picture does.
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

bool RunPixelBand(const PixelBands* p, int index, PixelBandRun* run) {
    if (setjmp(run->errors.jump)) return false;
    int first = index * p->bandRows, last = std::min(p->mcuRows, first + p->bandRows);
    int from = p->context ? std::max(0, first - 1) : first;
    int to = p->context ? std::min(p->mcuRows, last + 1) : last;
    j_compress_ptr zero = &run->zero;
    jpeg_copy_critical_parameters(p->source, zero);
    zero->image_height =
        static_cast<JDIMENSION>(std::min(to * p->unitH, p->height) - from * p->unitH);
    zero->optimize_coding = FALSE;
    HeldRows zeros[MAX_COMPONENTS];
    jvirt_barray_ptr zeroArrays[MAX_COMPONENTS];
    for (int c = 0; c < p->components; ++c) {
        zeros[c].rows = const_cast<JBLOCKROW*>(p->zeroRows.data());
        zeroArrays[c] = reinterpret_cast<jvirt_barray_ptr>(&zeros[c]);
    }
    zero->mem->access_virt_barray = AccessHeldRows;
    jpeg_mem_dest(zero, &run->bytes, &run->size);
    jpeg_write_coefficients(zero, zeroArrays);
    jpeg_finish_compress(zero);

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
        source.rows[c] = const_cast<JBLOCKROW*>(p->rows[c].data()) + from * p->v[c];
    }
    source.scratch = run->blockRows.data();
    band->client_data = &source;
    band->mem->access_virt_barray = AccessSourceBand;
    jpeg_start_output(band, 1);
    std::size_t rowBytes = std::size_t(p->width) * p->channels;
    int mineFrom = first * p->unitH, mineTo = std::min(last * p->unitH, p->height);
    while (band->output_scanline < band->output_height) {
        int y = from * p->unitH + int(band->output_scanline);
        JSAMPROW row = y >= mineFrom && y < mineTo ? p->pixels + std::size_t(y) * rowBytes
                                                   : run->scratch.data();
        jpeg_read_scanlines(band, &row, 1);
    }
    jpeg_finish_output(band);
    band->client_data = nullptr;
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

// The run over the coefficients the reader held, or, where it held none, over a decoder of the
// writer's own that reads the kept file again and is freed before the output is written.
KeptBlocks TranscodeKept(Transcode* t) {
    const std::shared_ptr<JpegCoefficients>& held = t->image->kept.coefficients;
    if (held != nullptr) {
        t->input = held.get();
        return RunTranscode(t);
    }
    JpegCoefficients own;
    MakeHeldDecoder(&own, Warnings::kIgnored);
    t->input = &own;
    KeptBlocks result = RunTranscode(t);
    t->input = nullptr;
    return result;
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

KeptBlocks WriteKeepingBlocks(const Image& image, const WriteOptions& options, FILE* file,
                              std::string* error) {
    const KeptSource& kept = image.kept;
    if (options.qualityGiven || kept.file == nullptr || !image.changed.Tracked() || kept.turn != 1)
        return KeptBlocks::kNotTried;
    Transcode t;
    t.image = &image;
    t.options = &options;
    KeptBlocks result = TranscodeKept(&t);
    if (result == KeptBlocks::kWritten && !WriteBands(&t, file, error))
        result = KeptBlocks::kFailed;
    else if (result == KeptBlocks::kFailed)
        *error = std::string("the JPEG encoder failed: ") + t.message;
    for (BandOutput& band : t.outputs)
        std::free(band.bytes);
    return result;
}
