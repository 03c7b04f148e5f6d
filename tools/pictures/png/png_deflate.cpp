// png_deflate.cpp: libpng's row filters and its choice among them, then libdeflate's streams of
// the parts, joined into one.
#include "pictures/png/png_deflate.h"

#ifdef BUTTON_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "pictures/parallel_parts.h"
#include "pictures/picture_depth.h"

namespace {

enum Filter : unsigned char { kNone, kSub, kUp, kAverage, kPaeth, kFilterCount };

// A filtered byte's weight in libpng's choice: its magnitude taken as signed.
inline unsigned Weight(unsigned char v) {
    return v < 128 ? v : 256u - v;
}

// Each filter's loop reads the unfiltered rows only and writes a row of its own, so that the
// compiler vectorises it; Paeth's choice is written without branches for the same reason.
#if defined(__GNUC__)
#define BUTTON_RESTRICT __restrict__
#else
#define BUTTON_RESTRICT
#endif

std::size_t Weigh(const unsigned char* BUTTON_RESTRICT row, std::size_t n) {
    std::size_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += Weight(row[i]);
    return sum;
}

void Sub(const unsigned char* BUTTON_RESTRICT raw, std::size_t n, std::size_t bpp,
         unsigned char* BUTTON_RESTRICT out) {
    for (std::size_t i = 0; i < bpp; ++i)
        out[i] = raw[i];
    for (std::size_t i = bpp; i < n; ++i)
        out[i] = static_cast<unsigned char>(raw[i] - raw[i - bpp]);
}

void Up(const unsigned char* BUTTON_RESTRICT raw, const unsigned char* BUTTON_RESTRICT prev,
        std::size_t n, unsigned char* BUTTON_RESTRICT out) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(raw[i] - prev[i]);
}

void Average(const unsigned char* BUTTON_RESTRICT raw, const unsigned char* BUTTON_RESTRICT prev,
             std::size_t n, std::size_t bpp, unsigned char* BUTTON_RESTRICT out) {
    for (std::size_t i = 0; i < bpp; ++i)
        out[i] = static_cast<unsigned char>(raw[i] - (prev[i] >> 1));
    for (std::size_t i = bpp; i < n; ++i)
        out[i] = static_cast<unsigned char>(raw[i] - ((raw[i - bpp] + prev[i]) >> 1));
}

void Paeth(const unsigned char* BUTTON_RESTRICT raw, const unsigned char* BUTTON_RESTRICT prev,
           std::size_t n, std::size_t bpp, unsigned char* BUTTON_RESTRICT out) {
    // With no left neighbour the predictor is the byte above.
    for (std::size_t i = 0; i < bpp; ++i)
        out[i] = static_cast<unsigned char>(raw[i] - prev[i]);
    for (std::size_t i = bpp; i < n; ++i) {
        std::int16_t a = raw[i - bpp], b = prev[i], c = prev[i - bpp];
        std::int16_t pa = static_cast<std::int16_t>(b - c), pb = static_cast<std::int16_t>(a - c);
        std::int16_t pc = static_cast<std::int16_t>(pa + pb);
        pa = pa < 0 ? static_cast<std::int16_t>(-pa) : pa;
        pb = pb < 0 ? static_cast<std::int16_t>(-pb) : pb;
        pc = pc < 0 ? static_cast<std::int16_t>(-pc) : pc;
        std::int16_t predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        out[i] = static_cast<unsigned char>(raw[i] - predictor);
    }
}

// The row filtered four ways (Sub, Up, Average, Paeth) into out[1..4], with each one's weight
// and the unfiltered row's.
void FilterRow(const unsigned char* raw, const unsigned char* prev, std::size_t n, std::size_t bpp,
               unsigned char* out[kFilterCount], std::size_t weights[kFilterCount]) {
    if (bpp > n) bpp = n;
    Sub(raw, n, bpp, out[kSub]);
    Up(raw, prev, n, out[kUp]);
    Average(raw, prev, n, bpp, out[kAverage]);
    Paeth(raw, prev, n, bpp, out[kPaeth]);
    weights[kNone] = Weigh(raw, n);
    for (int f = kSub; f < kFilterCount; ++f)
        weights[f] = Weigh(out[f], n);
}

// The rows first to first + count of the picture, filtered, into out ((n + 1) bytes a row). The
// row above the first is read from the picture, so a band's bytes are those of the whole.
// scratch holds 6 rows.
void FilterBand(const Image& image, std::size_t first, std::size_t count, unsigned char* out,
                unsigned char* scratch) {
    bool wide = !image.wide.empty();
    std::size_t bpp = std::size_t(image.channels) * (wide ? 2 : 1);
    std::size_t n = std::size_t(image.width) * bpp;
    std::size_t height = std::size_t(image.height);
    // libpng leaves out the filters that would look at a row or column the picture lacks.
    bool across = image.width > 1, down = height > 1;
    bool allowed[kFilterCount] = {true, across, down, across && down, across && down};
    unsigned char* filtered[kFilterCount] = {nullptr, scratch, scratch + n, scratch + 2 * n,
                                             scratch + 3 * n};
    unsigned char* wideRows[2] = {scratch + 4 * n, scratch + 5 * n};
    std::size_t samples = n / 2;
    auto rowAt = [&](std::size_t y, int slot) -> const unsigned char* {
        if (!wide) return &image.pixels[y * n];
        unsigned char* row = wideRows[slot];
        for (std::size_t i = 0; i < samples; ++i) {
            std::uint16_t v = Wide16(image, y * samples + i);
            row[2 * i] = static_cast<unsigned char>(v >> 8);
            row[2 * i + 1] = static_cast<unsigned char>(v & 255);
        }
        return row;
    };
    // The first row of the picture has a row of zeros above it, as libpng takes it.
    const unsigned char* prev = nullptr;
    if (first == 0) {
        std::memset(wideRows[1], 0, n);
        prev = wideRows[1];
    } else {
        prev = rowAt(first - 1, 1);
    }
    for (std::size_t y = first; y < first + count; ++y) {
        const unsigned char* raw = rowAt(y, int(y % 2 == first % 2 ? 0 : 1));
        std::size_t weights[kFilterCount];
        FilterRow(raw, prev, n, bpp, filtered, weights);
        filtered[kNone] = const_cast<unsigned char*>(raw);
        int best = kNone;
        for (int f = kSub; f < kFilterCount; ++f)
            if (allowed[f] && weights[f] < weights[best]) best = f;
        unsigned char* into = out + (y - first) * (n + 1);
        into[0] = static_cast<unsigned char>(best);
        std::memcpy(into + 1, filtered[best], n);
        prev = raw;
    }
}

std::size_t RowBytes(const Image& image) {
    return std::size_t(image.width) * std::size_t(image.channels) * (image.wide.empty() ? 1 : 2);
}

}  // namespace

bool FilterPngRows(const Image& image, Samples<unsigned char>* filtered) {
    std::size_t n = RowBytes(image);
    try {
        filtered->resize((n + 1) * std::size_t(image.height));
        std::vector<unsigned char> scratch(n * 6);
        FilterBand(image, 0, std::size_t(image.height), filtered->data(), scratch.data());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

std::size_t PngPartRows(const Image& image) {
    return std::max<std::size_t>(1, kPngPartBytes / (RowBytes(image) + 1));
}

// zlib's inflate, asked to stop at every block's end (Z_BLOCK), says where each block ends: the
// bits it has not used of what it took are data_type's low six bits, and it adds 128 when it
// stopped at a block boundary, 64 once it has read the final block's header. So the final block
// starts at the last boundary without 64, and its first bit is the final-block flag; the
// boundary with 64 is its end.
bool EndDeflatePart(std::vector<unsigned char>* part) {
    z_stream z = {};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    unsigned char sink[1 << 15];
    z.next_in = part->data();
    z.avail_in = static_cast<uInt>(part->size());
    std::size_t lastStart = 0, end = 0;
    bool whole = false;
    for (;;) {
        z.next_out = sink;
        z.avail_out = sizeof sink;
        int status = inflate(&z, Z_BLOCK);
        std::size_t used = std::size_t(z.next_in - part->data()) * 8 - (z.data_type & 63);
        if (status == Z_STREAM_END) {
            whole = end > 0;
            break;
        }
        if (status != Z_OK) break;  // a stream that stops short or is not deflate
        if (z.data_type & 128) {
            if (z.data_type & 64) {
                end = used;
            } else {
                lastStart = used;
            }
        }
    }
    inflateEnd(&z);
    if (!whole) return false;
    (*part)[lastStart / 8] &= static_cast<unsigned char>(~(1u << (lastStart % 8)));
    // The stored block's three header bits are all zeros, put where the last block ends (the
    // bits after it in its byte are cleared, whatever the compressor padded with): they fit in
    // the last byte when it has three bits to spare, else in one more.
    part->resize((end + 7) / 8);
    if (end % 8 != 0) part->back() &= static_cast<unsigned char>((1u << (end % 8)) - 1);
    if (part->size() * 8 - end < 3) part->push_back(0);
    static const unsigned char kEmptyStored[4] = {0, 0, 0xff, 0xff};
    part->insert(part->end(), kEmptyStored, kEmptyStored + 4);
    return true;
}

#ifdef BUTTON_HAVE_LIBDEFLATE
int PngPartLevel(const unsigned char* filtered, std::size_t bytes) {
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        zeros += filtered[i] == 0;
    if (zeros * 20 >= bytes * 19) return kPngFlatLevel;
    return zeros * 2 >= bytes ? kPngMixedLevel : kPngLevel;
}

namespace {

// What one thread needs for a part, kept for the next part it takes: a compressor for each level
// it has met (the near-optimal ones hold about 8 MiB each) and the buffers, made and faulted in
// once a thread.
struct PartWorker {
    libdeflate_compressor* compressors[kPngLevel + 1] = {};
    std::vector<unsigned char> filtered, scratch, out;
    ~PartWorker() {
        for (libdeflate_compressor* compressor : compressors)
            libdeflate_free_compressor(compressor);
    }
    // The compressor at level, made when first asked for; null when memory is short.
    libdeflate_compressor* At(int level) {
        if (compressors[level] == nullptr) compressors[level] = libdeflate_alloc_compressor(level);
        return compressors[level];
    }
};

class WorkerPool {
  public:
    ~WorkerPool() {
        for (PartWorker* worker : all_)
            delete worker;
    }
    // Room for as many workers as there are threads, so that Take and Give never allocate but
    // for the worker itself.
    void Reserve(std::size_t count) {
        all_.reserve(count);
        free_.reserve(count);
    }
    // A worker not in use, null when memory is short.
    PartWorker* Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!free_.empty()) {
            PartWorker* worker = free_.back();
            free_.pop_back();
            return worker;
        }
        auto* worker = new (std::nothrow) PartWorker;
        if (worker != nullptr) all_.push_back(worker);
        return worker;
    }
    void Give(PartWorker* worker) {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(worker);
    }

  private:
    std::mutex mutex_;
    std::vector<PartWorker*> all_, free_;
};

// The progress of parts done, reported one report at a time and never going back, in whatever
// order the parts end.
class PartProgress {
  public:
    PartProgress(const WriteOptions& options, int parts) : options_(options), parts_(parts) {}
    void PartDone() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
        options_.ReportProgress(0.9 * double(done_) / double(parts_));
    }

  private:
    const WriteOptions& options_;
    int parts_;
    int done_ = 0;
    std::mutex mutex_;
};

// Part part of the rows filtered and compressed by worker into *into, ended for the next part
// unless it is the last; its Adler-32 into *adler.
bool MakePart(const Image& image, std::size_t part, std::size_t partRows, bool last,
              PartWorker* worker, std::vector<unsigned char>* into, std::uint32_t* adler) {
    std::size_t n = RowBytes(image);
    std::size_t first = part * partRows;
    std::size_t rows = std::min(partRows, std::size_t(image.height) - first);
    std::size_t bytes = rows * (n + 1);
    if (worker->filtered.size() < bytes) worker->filtered.resize(bytes);
    if (worker->scratch.size() < 6 * n) worker->scratch.resize(6 * n);
    FilterBand(image, first, rows, worker->filtered.data(), worker->scratch.data());
    *adler = libdeflate_adler32(1, worker->filtered.data(), bytes);
    libdeflate_compressor* compressor = worker->At(PngPartLevel(worker->filtered.data(), bytes));
    if (compressor == nullptr) return false;
    std::size_t bound = libdeflate_deflate_compress_bound(compressor, bytes);
    if (worker->out.size() < bound) worker->out.resize(bound);
    std::size_t size = libdeflate_deflate_compress(compressor, worker->filtered.data(), bytes,
                                                   worker->out.data(), bound);
    if (size == 0) return false;
    // Held at its own size, with room for the ending a part but the last is given.
    into->reserve(size + 5);
    into->assign(worker->out.begin(), worker->out.begin() + std::ptrdiff_t(size));
    return last || EndDeflatePart(into);
}

// The Adler-32 of two runs of bytes, one after the other, from each run's own and the second's
// length. A checksum is (B << 16) | A, where A is 1 plus the sum of the bytes and B the sum of
// A's values after each byte, both modulo 65521: over the second run, A goes on from the first
// run's A instead of 1, which adds first A - 1 to each of its length's B terms.
std::uint32_t JoinAdler32(std::uint32_t first, std::uint32_t second, std::size_t secondLength) {
    constexpr std::uint64_t kModulus = 65521;
    std::uint64_t a1 = first & 0xffff, b1 = first >> 16;
    std::uint64_t a2 = second & 0xffff, b2 = second >> 16;
    std::uint64_t length = secondLength % kModulus;
    std::uint64_t a = (a1 + a2 + kModulus - 1) % kModulus;
    std::uint64_t b = (b1 + b2 + length * ((a1 + kModulus - 1) % kModulus)) % kModulus;
    return static_cast<std::uint32_t>(b << 16 | a);
}

// The zlib header as libdeflate writes it for the level (the same for all three): the first
// two bytes of its stream of nothing, into header. false when memory is short.
bool ZlibHeader(WorkerPool* pool, unsigned char header[2]) {
    unsigned char made[64];
    PartWorker* worker = pool->Take();
    if (worker == nullptr) return false;
    libdeflate_compressor* compressor = worker->At(kPngLevel);
    std::size_t size = compressor == nullptr
                           ? 0
                           : libdeflate_zlib_compress(compressor, nullptr, 0, made, sizeof made);
    pool->Give(worker);
    if (size < 2) return false;
    header[0] = made[0];
    header[1] = made[1];
    return true;
}

// The whole stream's Adler-32, from its parts' own (partRows rows of n bytes each, the last part
// what is left of the picture's height).
std::uint32_t StreamAdler32(const std::vector<std::uint32_t>& adlers, std::size_t partRows,
                            std::size_t height, std::size_t n) {
    std::uint32_t adler = adlers[0];
    for (std::size_t part = 1; part < adlers.size(); ++part) {
        std::size_t rows = std::min(partRows, height - part * partRows);
        adler = JoinAdler32(adler, adlers[part], rows * (n + 1));
    }
    return adler;
}

// The zlib header and the Adler-32 trailer around the parts, and the stream's size; false when
// memory is short.
bool CloseStream(const unsigned char header[2], std::uint32_t adler, DeflatedRows* stream) {
    try {
        stream->parts.front().assign(header, header + 2);
        stream->parts.back() = {
            static_cast<unsigned char>(adler >> 24), static_cast<unsigned char>(adler >> 16),
            static_cast<unsigned char>(adler >> 8), static_cast<unsigned char>(adler)};
    } catch (const std::bad_alloc&) {
        return false;
    }
    stream->size = 0;
    for (const std::vector<unsigned char>& part : stream->parts)
        stream->size += part.size();
    return true;
}

}  // namespace

bool DeflatePngRows(const Image& image, const WriteOptions& options, DeflatedRows* stream) {
    std::size_t n = RowBytes(image), height = std::size_t(image.height);
    std::size_t partRows = PngPartRows(image);
    std::size_t partCount = (height + partRows - 1) / partRows;
    if (partCount > std::size_t(1) << 30) return false;
    int parts = static_cast<int>(partCount);
    int threads = std::max(1, std::min(options.threads, parts));
    WorkerPool pool;
    std::vector<std::uint32_t> adlers;
    try {
        pool.Reserve(std::size_t(threads) + 1);
        stream->parts.assign(partCount + 2, {});
        adlers.assign(partCount, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    unsigned char header[2];
    if (!ZlibHeader(&pool, header)) return false;
    PartProgress progress(options, parts);
    bool done = RunParts(parts, threads, [&](int part) {
        PartWorker* worker = pool.Take();
        if (worker == nullptr) return false;
        bool made = false;
        try {
            made = MakePart(image, std::size_t(part), partRows, part + 1 == parts, worker,
                            &stream->parts[std::size_t(part) + 1], &adlers[std::size_t(part)]);
        } catch (const std::bad_alloc&) {
            made = false;
        }
        pool.Give(worker);
        if (made) progress.PartDone();
        return made;
    });
    return done && CloseStream(header, StreamAdler32(adlers, partRows, height, n), stream);
}
#endif
