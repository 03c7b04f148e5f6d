// kept_blocks.cpp: keeping a JPEG's coded blocks where the filter left them alone.
//
// The picture is cut into units of one MCU (the largest sampling factors times 8 pixels each
// way): a unit with a changed cell is coded again, every block of every component in it, and any
// other unit keeps the input's blocks. The new blocks come from small JPEGs of whole tiles of
// units, coded in memory with the input's parameters and read back as coefficients: a unit's
// coefficients depend on its own pixels alone (colour conversion is by pixel, downsampling
// within the unit, the transform within the block), so a tile that starts on a unit boundary
// gives the blocks the whole picture would. Only tiles with a change in them are coded.
//
// The run is one record (Transcode) worked through named steps: the input opened, the layout
// taken, the tiles found and coded, the tables made, the bands coded; the caller writes the bands.
#include "pictures/jpeg/kept_blocks.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "pictures/jpeg/band_splice.h"
#include "pictures/jpeg/held_coefficients.h"
#include "pictures/jpeg/huffman_tables.h"
#include "pictures/jpeg/libjpeg_glue.h"
#include "pictures/jpeg/scan_layout.h"
#include "pictures/parallel_parts.h"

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
    int threads = 1;
    StageProgress progress;
    ScanLayout layout;
    HuffmanTables tables;
    BandSplice splice;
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

// Codes the tile's filtered pixels in memory with the input's parameters.
void CodeTilePixels(const Transcode& t, const Tile& area, TileRun* run) {
    const Image& image = *t.image;
    const ScanLayout& layout = t.layout;
    int x = area.unitX * layout.unitW, y = area.unitY * layout.unitH;
    int w = std::min(area.unitsX * layout.unitW, image.width - x);
    int h = std::min(area.unitsY * layout.unitH, image.height - y);
    j_compress_ptr tile = &run->tile;
    tile->in_color_space = image.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    tile->input_components = image.channels;
    jpeg_copy_critical_parameters(&t.input->decoder, tile);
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
}

// Puts the blocks of the tile's unit (ux, uy), read back from the tile's file, in place of the
// input's: every block of every component that lies in the picture.
void TakeUnitBlocks(const ScanLayout& layout, const Tile& area, int ux, int uy,
                    j_decompress_ptr back, jvirt_barray_ptr* arrays) {
    for (int c = 0; c < layout.components; ++c) {
        const jpeg_component_info& comp = back->comp_info[c];
        int bh = layout.h[c], bv = layout.v[c];
        for (int by = uy * bv; by < (uy + 1) * bv; ++by) {
            int row = area.unitY * bv + by;
            if (row >= layout.heightInBlocks[c] || JDIMENSION(by) >= comp.height_in_blocks) break;
            JBLOCKROW into = layout.rows[c][std::size_t(row)];
            JBLOCKROW from = back->mem->access_virt_barray(reinterpret_cast<j_common_ptr>(back),
                                                           arrays[c], JDIMENSION(by), 1, FALSE)[0];
            for (int bx = ux * bh; bx < (ux + 1) * bh; ++bx) {
                int column = area.unitX * bh + bx;
                if (column >= layout.widthInBlocks[c] || JDIMENSION(bx) >= comp.width_in_blocks)
                    break;
                std::memcpy(into[column], from[bx], sizeof(JBLOCK));
            }
        }
    }
}

// Codes the tile's pixels with the input's parameters, reads its coefficients back and puts the
// blocks of every changed unit of it in place of the input's. Tiles hold whole units, so no two
// write the same block.
bool RunTile(const Transcode* t, const Tile& area, TileRun* run) {
    if (setjmp(run->errors.jump)) return false;
    const ScanLayout& layout = t->layout;
    CodeTilePixels(*t, area, run);
    j_decompress_ptr back = &run->back;
    jpeg_mem_src(back, run->bytes, run->size);
    jpeg_read_header(back, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(back);
    for (int uy = 0; uy < area.unitsY; ++uy) {
        for (int ux = 0; ux < area.unitsX; ++ux) {
            if (UnitChanged(t->image->changed, area.unitX + ux, area.unitY + uy, layout.unitW,
                            layout.unitH))
                TakeUnitBlocks(layout, area, ux, uy, back, arrays);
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

// The input's coefficients: those the reader held, or the kept file's, read here. false when its
// header does not suit the picture.
bool OpenInput(Transcode* t) {
    const Image& image = *t->image;
    const KeptSource& kept = image.kept;
    j_decompress_ptr source = &t->input->decoder;
    if (kept.coefficients != nullptr) return Suits(source, image);
    std::size_t start = StartOf(kept.file, kept.fileSize);
    jpeg_mem_src(source, kept.file + start, static_cast<unsigned long>(kept.fileSize - start));
    jpeg_read_header(source, TRUE);
    if (!Suits(source, image)) return false;
    Watch(t, reinterpret_cast<j_common_ptr>(source), 0.0, 0.35);
    t->input->arrays = jpeg_read_coefficients(source);
    return true;
}

// The units, the sampling and every block row of every component, for the tiles and bands to
// reach side by side.
void LayOut(Transcode* t) {
    const Image& image = *t->image;
    j_decompress_ptr source = &t->input->decoder;
    int unitW = kCell * source->max_h_samp_factor, unitH = kCell * source->max_v_samp_factor;
    if (source->num_components == 1) unitW = unitH = kCell;
    ScanLayout& layout = t->layout;
    bool grey = source->num_components == 1;
    layout.components = source->num_components;
    layout.unitW = unitW;
    layout.unitH = unitH;
    layout.mcusPerRow = (image.width + unitW - 1) / unitW;
    layout.mcuRows = (image.height + unitH - 1) / unitH;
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
                reinterpret_cast<j_common_ptr>(source), t->input->arrays[c], r, 1, TRUE)[0];
    }
}

// The tiles of about kTilePixels a side with a changed unit in them, row by row.
void FindTiles(Transcode* t) {
    const ScanLayout& layout = t->layout;
    int unitsX = layout.mcusPerRow, unitsY = layout.mcuRows;
    int tileUnitsX = std::max(1, kTilePixels / layout.unitW),
        tileUnitsY = std::max(1, kTilePixels / layout.unitH);
    for (int ty = 0; ty < unitsY; ty += tileUnitsY) {
        int rowsOfUnits = std::min(tileUnitsY, unitsY - ty);
        for (int tx = 0; tx < unitsX; tx += tileUnitsX) {
            int columnsOfUnits = std::min(tileUnitsX, unitsX - tx);
            bool any = false;
            for (int uy = 0; uy < rowsOfUnits && !any; ++uy)
                for (int ux = 0; ux < columnsOfUnits && !any; ++ux)
                    any = UnitChanged(t->image->changed, tx + ux, ty + uy, layout.unitW,
                                      layout.unitH);
            if (any) t->tiles.push_back(Tile{tx, ty, columnsOfUnits, rowsOfUnits});
        }
    }
}

// Huffman tables made for the output's own symbols, in one pass of counting (band by band, side
// by side) rather than libjpeg's second pass of coding.
void MakeTables(Transcode* t) {
    const ScanLayout& layout = t->layout;
    std::vector<SymbolCounts> counts(std::size_t(layout.bands));
    RunParts(layout.bands, t->threads, [&](int band) {
        CountBandSymbols(layout, band, &counts[std::size_t(band)]);
        return true;
    });
    MakeHuffmanTables(counts, &t->tables);
}

// The bands coded side by side; false with the first failed band's reason in t->message.
bool CodeBands(Transcode* t) {
    BandSplice& splice = t->splice;
    splice.source = &t->input->decoder;
    splice.layout = &t->layout;
    splice.tables = &t->tables;
    splice.metadata = &t->image->metadata;
    splice.height = t->image->height;
    splice.outputs.resize(std::size_t(t->layout.bands));
    t->bandsDone = 0;
    bool coded = RunParts(t->layout.bands, t->threads, [&](int band) {
        if (!CodeBand(&splice, band)) return false;
        std::lock_guard<std::mutex> lock(t->progressLock);
        ++t->bandsDone;
        t->options->ReportProgress(0.6 + 0.4 * double(t->bandsDone) / t->layout.bands);
        return true;
    });
    if (coded) return true;
    for (const BandOutput& band : splice.outputs)
        if (band.message[0] != '\0') {
            std::memcpy(t->message, band.message, sizeof band.message);
            break;
        }
    return false;
}

// kNotTried (before anything is written) when the input does not suit.
KeptBlocks RunTranscode(Transcode* t) {
    // The input decoder's errors leave through its own state, whichever decoder it is.
    ErrorState& errors = t->input->errors;
    if (setjmp(errors.jump)) {
        std::memcpy(t->message, errors.message, sizeof t->message);
        return KeptBlocks::kFailed;
    }
    if (!OpenInput(t)) return KeptBlocks::kNotTried;
    LayOut(t);
    t->threads = std::max(1, t->options->threads);
    FindTiles(t);
    bool tiled = RunParts(int(t->tiles.size()), t->threads,
                          [&](int tile) { return CodeTile(t, t->tiles[std::size_t(tile)]); });
    if (!tiled) return KeptBlocks::kFailed;
    CutIntoBands(&t->layout);
    t->options->ReportProgress(0.55);
    MakeTables(t);
    t->options->ReportProgress(0.6);
    return CodeBands(t) ? KeptBlocks::kWritten : KeptBlocks::kFailed;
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
    t->splice.source = nullptr;
    return result;
}

}  // namespace

KeptBlocks WriteKeepingBlocks(const Image& image, const WriteOptions& options, FILE* file,
                              std::string* error) {
    const KeptSource& kept = image.kept;
    if (options.qualityGiven || kept.file == nullptr || !image.changed.Tracked() || kept.turn != 1)
        return KeptBlocks::kNotTried;
    Transcode t;
    t.image = &image;
    t.options = &options;
    KeptBlocks result = TranscodeKept(&t);
    if (result == KeptBlocks::kWritten && !WriteBands(t.splice, file, error))
        result = KeptBlocks::kFailed;
    else if (result == KeptBlocks::kFailed)
        *error = std::string("the JPEG encoder failed: ") + t.message;
    for (BandOutput& band : t.splice.outputs)
        std::free(band.bytes);
    return result;
}
