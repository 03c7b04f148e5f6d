// jpeg_transcode.cpp: keeping a JPEG's coded blocks where the filter left them alone.
//
// The picture is cut into units of one MCU (the largest sampling factors times 8 pixels each
// way): a unit with a changed cell is coded again, every block of every component in it, and any
// other unit keeps the input's blocks. The new blocks come from small JPEGs of whole tiles of
// units, coded in memory with the input's parameters and read back as coefficients: a unit's
// coefficients depend on its own pixels alone (colour conversion is by pixel, downsampling
// within the unit, the transform within the block), so a tile that starts on a unit boundary
// gives the blocks the whole picture would. Only tiles with a change in them are coded.
#include "jpeg_transcode.h"

#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "picture_codec.h"

extern const PictureFormat kJpegFormat;

bool KeepsSourceFile(const PictureFormat* format) {
    return format == &kJpegFormat;
}

namespace {

constexpr int kCell = 8;          // the side of a cell of KeptSource::changed
constexpr int kTilePixels = 128;  // about the side of a tile coded again at once

struct ErrorState {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void Exit(j_common_ptr cinfo) {
    auto* state = reinterpret_cast<ErrorState*>(cinfo->err);
    cinfo->err->format_message(cinfo, state->message);
    std::longjmp(state->jump, 1);
}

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
    int bits = 0;
    while (magnitude != 0) {
        ++bits;
        magnitude >>= 1;
    }
    return bits;
}

// The symbols a Huffman table has codes for.
struct Symbols {
    bool has[256] = {};
};

void AddCoded(const JHUFF_TBL* table, Symbols* symbols) {
    int count = 0;
    for (int length = 1; length <= 16; ++length)
        count += table->bits[length];
    for (int i = 0; i < count && i < 256; ++i)
        symbols->has[table->huffval[i]] = true;
}

// The AC symbols a block needs: (zero run, size) pairs, a run of sixteen zeros, the block's end.
void AddAcNeeded(const JCOEF* block, Symbols* needed) {
    int run = 0;
    for (int k = 1; k < DCTSIZE2; ++k) {
        int value = block[kZigzag[k]];
        if (value == 0) {
            ++run;
            continue;
        }
        for (; run > 15; run -= 16)
            needed->has[0xF0] = true;
        needed->has[(run << 4) | Category(value)] = true;
        run = 0;
    }
    if (run > 0) needed->has[0x00] = true;
}

// Everything the run touches, held outside RunTranscode so that libjpeg's jump out of it loses
// nothing that must be freed: the structures are destroyed and the buffers freed by the caller.
struct Transcode {
    const Image* image;
    const WriteOptions* options;
    ErrorState errors;
    jpeg_decompress_struct source;    // the input file
    jpeg_compress_struct tile;        // a tile of filtered pixels, coded
    jpeg_decompress_struct tileBack;  // and read back
    jpeg_compress_struct output;
    unsigned char* tileBytes = nullptr;  // the tile's JPEG, from libjpeg's memory destination
    unsigned long tileSize = 0;
    unsigned char* out = nullptr;  // the file written
    unsigned long outSize = 0;
    StageProgress progress[3];
};

// Where the start marker is, after any fill bytes before it.
std::size_t StartOf(const unsigned char* data, std::size_t size) {
    std::size_t at = 0;
    while (at + 1 < size && data[at + 1] == 0xFF)
        ++at;
    return at;
}

void Watch(Transcode* t, j_common_ptr cinfo, int stage, double start, double span) {
    StageProgress& p = t->progress[stage];
    p.manager.progress_monitor = Monitor;
    p.options = t->options;
    p.start = start;
    p.span = span;
    cinfo->progress = &p.manager;
}

// Whether the unit at (ux, uy), in units of unitW x unitH pixels, has a changed cell.
bool UnitChanged(const KeptSource& kept, int ux, int uy, int unitW, int unitH) {
    int firstColumn = ux * unitW / kCell, lastColumn = (ux * unitW + unitW) / kCell;
    int firstRow = uy * unitH / kCell, lastRow = (uy * unitH + unitH) / kCell;
    lastColumn = std::min(lastColumn, kept.cellColumns);
    lastRow = std::min(lastRow, kept.cellRows);
    for (int r = firstRow; r < lastRow; ++r) {
        const unsigned char* row = kept.changed.data() + std::size_t(r) * kept.cellColumns;
        for (int c = firstColumn; c < lastColumn; ++c)
            if (row[c] != 0) return true;
    }
    return false;
}

// Codes the tile of pixels (x, y, w, h) with the input's parameters and reads its coefficients
// back into tileBack, which the caller finishes.
jvirt_barray_ptr* CodeTile(Transcode* t, int x, int y, int w, int h) {
    const Image& image = *t->image;
    j_compress_ptr tile = &t->tile;
    tile->in_color_space = image.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    tile->input_components = image.channels;
    jpeg_copy_critical_parameters(&t->source, tile);
    // Taken from the source above; the pixels come in as they are held.
    tile->in_color_space = image.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    tile->input_components = image.channels;
    tile->image_width = static_cast<JDIMENSION>(w);
    tile->image_height = static_cast<JDIMENSION>(h);
    tile->dct_method = JDCT_ISLOW;
    tile->optimize_coding = FALSE;
    tile->write_JFIF_header = FALSE;
    tile->write_Adobe_marker = FALSE;
    std::free(t->tileBytes);
    t->tileBytes = nullptr;
    t->tileSize = 0;
    jpeg_mem_dest(tile, &t->tileBytes, &t->tileSize);
    jpeg_start_compress(tile, TRUE);
    std::size_t rowBytes = std::size_t(image.width) * image.channels;
    while (tile->next_scanline < tile->image_height) {
        const unsigned char* in =
            &image.pixels[(y + tile->next_scanline) * rowBytes + std::size_t(x) * image.channels];
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(in)};
        jpeg_write_scanlines(tile, rows, 1);
    }
    jpeg_finish_compress(tile);
    jpeg_mem_src(&t->tileBack, t->tileBytes, t->tileSize);
    jpeg_read_header(&t->tileBack, TRUE);
    return jpeg_read_coefficients(&t->tileBack);
}

// Puts the blocks of every changed unit of the tile in place of the input's.
void TakeTileBlocks(Transcode* t, jvirt_barray_ptr* sourceArrays, jvirt_barray_ptr* tileArrays,
                    int tileUnitX, int tileUnitY, int unitsX, int unitsY, int unitW, int unitH) {
    j_decompress_ptr source = &t->source;
    j_decompress_ptr back = &t->tileBack;
    for (int uy = 0; uy < unitsY; ++uy) {
        for (int ux = 0; ux < unitsX; ++ux) {
            if (!UnitChanged(t->image->kept, tileUnitX + ux, tileUnitY + uy, unitW, unitH))
                continue;
            for (int c = 0; c < source->num_components; ++c) {
                const jpeg_component_info& comp = source->comp_info[c];
                int h = comp.h_samp_factor, v = comp.v_samp_factor;
                if (source->num_components == 1) h = v = 1;  // one block a unit
                for (int by = uy * v; by < (uy + 1) * v; ++by) {
                    JDIMENSION row = JDIMENSION(tileUnitY * v + by);
                    if (row >= comp.height_in_blocks ||
                        JDIMENSION(by) >= back->comp_info[c].height_in_blocks)
                        break;
                    JBLOCKARRAY into = source->mem->access_virt_barray(
                        reinterpret_cast<j_common_ptr>(source), sourceArrays[c], row, 1, TRUE);
                    JBLOCKARRAY from =
                        back->mem->access_virt_barray(reinterpret_cast<j_common_ptr>(back),
                                                      tileArrays[c], JDIMENSION(by), 1, FALSE);
                    for (int bx = ux * h; bx < (ux + 1) * h; ++bx) {
                        JDIMENSION column = JDIMENSION(tileUnitX * h + bx);
                        if (column >= comp.width_in_blocks ||
                            JDIMENSION(bx) >= back->comp_info[c].width_in_blocks)
                            break;
                        std::memcpy(into[0][column], from[0][bx], sizeof(JBLOCK));
                    }
                }
            }
        }
    }
}

// Whether the input's own Huffman tables code every symbol the output needs; they then code the
// output too, which saves the pass that would make tables for it, and the input's tables (made for
// nearly the same blocks when the input's were optimised) keep its size. Only a sequential,
// Huffman-coded input of one scan has tables that coded all its blocks. The symbols of a kept
// block's coefficients were coded in the input; its DC difference may not be (its neighbour in
// the scan may be new, and the input may have had restarts), so every block's is checked, and the
// new blocks' coefficients.
bool SourceTablesSuffice(Transcode* t, jvirt_barray_ptr* arrays, int unitW, int unitH) {
    j_decompress_ptr source = &t->source;
    if (source->progressive_mode || source->arith_code ||
        source->comps_in_scan != source->num_components)
        return false;
    int count = source->num_components;
    Symbols dcNeeded[NUM_HUFF_TBLS], acNeeded[NUM_HUFF_TBLS];
    for (int c = 0; c < count; ++c) {
        const jpeg_component_info& comp = source->comp_info[c];
        if (comp.dc_tbl_no < 0 || comp.dc_tbl_no >= NUM_HUFF_TBLS || comp.ac_tbl_no < 0 ||
            comp.ac_tbl_no >= NUM_HUFF_TBLS ||
            source->dc_huff_tbl_ptrs[comp.dc_tbl_no] == nullptr ||
            source->ac_huff_tbl_ptrs[comp.ac_tbl_no] == nullptr)
            return false;
    }
    // In an interleaved scan each component's blocks come MCU by MCU; blocks that pad a partial
    // MCU repeat the DC before them (a difference of 0) and end at once.
    bool one = count == 1;
    int rows = one ? int(source->comp_info[0].height_in_blocks) : int(source->total_iMCU_rows);
    int columns = one ? int(source->comp_info[0].width_in_blocks) : int(source->MCUs_per_row);
    int previous[MAX_COMPONENTS] = {};
    for (int my = 0; my < rows; ++my) {
        JBLOCKARRAY blockRows[MAX_COMPONENTS];
        for (int c = 0; c < count; ++c) {
            const jpeg_component_info& comp = source->comp_info[c];
            int v = one ? 1 : comp.v_samp_factor;
            JDIMENSION first = JDIMENSION(my * v);
            JDIMENSION take = std::min<JDIMENSION>(JDIMENSION(v), comp.height_in_blocks - first);
            blockRows[c] = source->mem->access_virt_barray(reinterpret_cast<j_common_ptr>(source),
                                                           arrays[c], first, take, FALSE);
        }
        for (int mx = 0; mx < columns; ++mx) {
            for (int c = 0; c < count; ++c) {
                const jpeg_component_info& comp = source->comp_info[c];
                int h = one ? 1 : comp.h_samp_factor, v = one ? 1 : comp.v_samp_factor;
                Symbols& dc = dcNeeded[comp.dc_tbl_no];
                Symbols& ac = acNeeded[comp.ac_tbl_no];
                for (int yi = 0; yi < v; ++yi) {
                    for (int xi = 0; xi < h; ++xi) {
                        JDIMENSION by = JDIMENSION(my * v + yi), bx = JDIMENSION(mx * h + xi);
                        if (by >= comp.height_in_blocks || bx >= comp.width_in_blocks) {
                            dc.has[0] = true;
                            ac.has[0x00] = true;
                            continue;
                        }
                        const JCOEF* block = blockRows[c][yi][bx];
                        dc.has[Category(block[0] - previous[c])] = true;
                        previous[c] = block[0];
                        // Pixel units of the block: the unit it belongs to tells whether it is new.
                        int ux = one ? int(bx) * kCell / unitW : mx;
                        int uy = one ? int(by) * kCell / unitH : my;
                        if (UnitChanged(t->image->kept, ux, uy, unitW, unitH))
                            AddAcNeeded(block, &ac);
                    }
                }
            }
        }
    }
    for (int n = 0; n < NUM_HUFF_TBLS; ++n) {
        Symbols dcCoded, acCoded;
        if (source->dc_huff_tbl_ptrs[n] != nullptr) AddCoded(source->dc_huff_tbl_ptrs[n], &dcCoded);
        if (source->ac_huff_tbl_ptrs[n] != nullptr) AddCoded(source->ac_huff_tbl_ptrs[n], &acCoded);
        for (int symbol = 0; symbol < 256; ++symbol)
            if ((dcNeeded[n].has[symbol] && !dcCoded.has[symbol]) ||
                (acNeeded[n].has[symbol] && !acCoded.has[symbol]))
                return false;
    }
    return true;
}

// The output takes the input's Huffman tables, each component the ones it had.
void UseSourceTables(j_decompress_ptr source, j_compress_ptr output) {
    for (int n = 0; n < NUM_HUFF_TBLS; ++n) {
        const JHUFF_TBL* from[2] = {source->dc_huff_tbl_ptrs[n], source->ac_huff_tbl_ptrs[n]};
        JHUFF_TBL** into[2] = {&output->dc_huff_tbl_ptrs[n], &output->ac_huff_tbl_ptrs[n]};
        for (int kind = 0; kind < 2; ++kind) {
            if (from[kind] == nullptr) continue;
            if (*into[kind] == nullptr)
                *into[kind] = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(output));
            std::memcpy((*into[kind])->bits, from[kind]->bits, sizeof from[kind]->bits);
            std::memcpy((*into[kind])->huffval, from[kind]->huffval, sizeof from[kind]->huffval);
            (*into[kind])->sent_table = FALSE;
        }
    }
    for (int c = 0; c < source->num_components; ++c) {
        output->comp_info[c].dc_tbl_no = source->comp_info[c].dc_tbl_no;
        output->comp_info[c].ac_tbl_no = source->comp_info[c].ac_tbl_no;
    }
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
    if (setjmp(t->errors.jump)) return KeptBlocks::kFailed;
    const Image& image = *t->image;
    const KeptSource& kept = image.kept;
    j_decompress_ptr source = &t->source;
    std::size_t start = StartOf(kept.file, kept.fileSize);
    jpeg_mem_src(source, kept.file + start, static_cast<unsigned long>(kept.fileSize - start));
    jpeg_read_header(source, TRUE);
    if (!Suits(source, image)) return KeptBlocks::kNotTried;
    Watch(t, reinterpret_cast<j_common_ptr>(source), 0, 0.0, 0.35);
    jvirt_barray_ptr* sourceArrays = jpeg_read_coefficients(source);

    int unitW = kCell * source->max_h_samp_factor, unitH = kCell * source->max_v_samp_factor;
    if (source->num_components == 1) unitW = unitH = kCell;
    int unitsX = (image.width + unitW - 1) / unitW, unitsY = (image.height + unitH - 1) / unitH;
    int tileUnitsX = std::max(1, kTilePixels / unitW),
        tileUnitsY = std::max(1, kTilePixels / unitH);
    for (int ty = 0; ty < unitsY; ty += tileUnitsY) {
        int rowsOfUnits = std::min(tileUnitsY, unitsY - ty);
        for (int tx = 0; tx < unitsX; tx += tileUnitsX) {
            int columnsOfUnits = std::min(tileUnitsX, unitsX - tx);
            bool any = false;
            for (int uy = 0; uy < rowsOfUnits && !any; ++uy)
                for (int ux = 0; ux < columnsOfUnits && !any; ++ux)
                    any = UnitChanged(kept, tx + ux, ty + uy, unitW, unitH);
            if (!any) continue;
            int x = tx * unitW, y = ty * unitH;
            int w = std::min(columnsOfUnits * unitW, image.width - x);
            int h = std::min(rowsOfUnits * unitH, image.height - y);
            jvirt_barray_ptr* tileArrays = CodeTile(t, x, y, w, h);
            TakeTileBlocks(t, sourceArrays, tileArrays, tx, ty, columnsOfUnits, rowsOfUnits, unitW,
                           unitH);
            jpeg_finish_decompress(&t->tileBack);
        }
        t->options->ReportProgress(0.35 + 0.15 * double(ty + rowsOfUnits) / unitsY);
    }

    j_compress_ptr output = &t->output;
    jpeg_copy_critical_parameters(source, output);
    // Else Huffman tables made for this picture: the input's own may have been, and the file
    // would grow for nothing with the standard ones.
    if (SourceTablesSuffice(t, sourceArrays, unitW, unitH)) {
        UseSourceTables(source, output);
        output->optimize_coding = FALSE;
    } else {
        output->optimize_coding = TRUE;
    }
    SetJpegDensity(output, image.metadata);
    jpeg_mem_dest(output, &t->out, &t->outSize);
    Watch(t, reinterpret_cast<j_common_ptr>(output), 1, 0.5, 0.5);
    jpeg_write_coefficients(output, sourceArrays);
    WriteJpegMarkers(output, image.metadata);
    jpeg_finish_compress(output);
    jpeg_finish_decompress(source);
    return KeptBlocks::kWritten;
}

template <typename Info>
void Make(Info* info, ErrorState* errors, void (*create)(Info*, int, size_t)) {
    info->err = &errors->manager;
    create(info, JPEG_LIB_VERSION, sizeof(Info));
}

}  // namespace

KeptBlocks WriteKeepingBlocks(const Image& image, const WriteOptions& options, FILE* file,
                              std::string* error) {
    const KeptSource& kept = image.kept;
    if (options.qualityGiven || kept.file == nullptr || !kept.tracked || kept.turn != 1)
        return KeptBlocks::kNotTried;
    Transcode t;
    t.image = &image;
    t.options = &options;
    std::memset(&t.errors, 0, sizeof t.errors);
    jpeg_std_error(&t.errors.manager);
    t.errors.manager.error_exit = Exit;
    // The input was read whole once already: anything libjpeg would warn of was refused then.
    t.errors.manager.emit_message = [](j_common_ptr, int) {};
    Make(&t.source, &t.errors, jpeg_CreateDecompress);
    Make(&t.tile, &t.errors, jpeg_CreateCompress);
    Make(&t.tileBack, &t.errors, jpeg_CreateDecompress);
    Make(&t.output, &t.errors, jpeg_CreateCompress);
    KeptBlocks result = RunTranscode(&t);
    jpeg_destroy_compress(&t.output);
    jpeg_destroy_decompress(&t.tileBack);
    jpeg_destroy_compress(&t.tile);
    jpeg_destroy_decompress(&t.source);
    std::free(t.tileBytes);
    if (result == KeptBlocks::kWritten && !WriteAll(file, t.out, t.outSize, error))
        result = KeptBlocks::kFailed;
    else if (result == KeptBlocks::kFailed)
        *error = std::string("the JPEG encoder failed: ") + t.errors.message;
    std::free(t.out);
    return result;
}
