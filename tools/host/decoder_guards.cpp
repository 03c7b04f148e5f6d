// decoder_guards.cpp: the JPEG table check and the PNM header and length check.
//
// Each walks the file the way the decoder does, reading a 0 past the end as the decoder does, so
// that every table the decoder would build and every number it would read is seen here first.
#include "decoder_guards.h"

#include <cstdint>

namespace {

// ---- JPEG ----

constexpr int kHuffmanTable = 0xC4;
constexpr int kMostCodes = 256;

bool StartsFrame(int marker) {
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
}

// Segments the decoder reads by their length before the frame: application data, comments,
// quantisation tables and the restart interval.
bool SkippedByLength(int marker) {
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDB || marker == 0xDD;
}

// The decoder's view of bytes in memory: a 0 for every byte past the end.
struct Bytes {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;

    bool AtEnd() const { return at >= size; }
    int Get8() { return at < size ? data[at++] : 0; }
    int Get16() {
        int high = Get8();
        return (high << 8) | Get8();
    }
};

// The marker that starts at the cursor, past any 0xFF fill bytes; -1 when no marker starts there.
int NextMarker(Bytes* in) {
    int byte = in->Get8();
    if (byte != 0xFF) return -1;
    while (byte == 0xFF)
        byte = in->Get8();
    return byte;
}

// The tables of a Huffman table segment whose length is at the cursor, read table after table
// while the length lasts, as the decoder reads them; false when one counts more than 256 codes.
bool HuffmanTablesFit(Bytes* in) {
    int left = in->Get16() - 2;
    while (left > 0) {
        in->Get8();  // table class and slot
        int codes = 0;
        for (int i = 0; i < 16; ++i)
            codes += in->Get8();
        if (codes > kMostCodes) return false;
        in->at += codes;
        left -= 17 + codes;
    }
    return true;
}

bool JpegTablesFit(const unsigned char* data, std::size_t size) {
    Bytes in{data, size, 0};
    // The decoder takes the file for a JPEG when it starts with the start-of-image marker, fill
    // bytes before it included.
    if (NextMarker(&in) != 0xD8) return true;
    // Up to the frame the decoder goes segment by segment, stepping over stray bytes between them.
    for (;;) {
        int marker = NextMarker(&in);
        while (marker < 0) {
            if (in.AtEnd()) return true;
            marker = NextMarker(&in);
        }
        if (StartsFrame(marker)) break;
        if (marker == kHuffmanTable) {
            if (!HuffmanTablesFit(&in)) return false;
        } else if (SkippedByLength(marker)) {
            int length = in.Get16();
            if (length < 2) return true;  // the decoder stops here
            in.at += length - 2;
        } else {
            return true;  // any other marker stops the decoder
        }
    }
    // From the frame on the decoder finds markers by scanning, in and after the coded data, so
    // every 0xFF 0xC4 from here may start a table segment that it reads.
    for (std::size_t i = in.at; i + 1 < size; ++i) {
        if (data[i] != 0xFF || data[i + 1] != kHuffmanTable) continue;
        Bytes table{data, size, i + 2};
        if (!HuffmanTablesFit(&table)) return false;
    }
    return true;
}

// ---- PNM ----

constexpr std::int64_t kMostSide = 1 << 24;  // the decoder refuses longer sides
constexpr std::int64_t kMostValue = 65535;   // and larger maximum values

bool IsPnmSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// White space and '#' comments to the end of their line; *c is the first byte not skipped.
void SkipSpace(Bytes* in, int* c) {
    for (;;) {
        while (!in->AtEnd() && IsPnmSpace(*c))
            *c = in->Get8();
        if (in->AtEnd() || *c != '#') return;
        while (!in->AtEnd() && *c != '\n' && *c != '\r')
            *c = in->Get8();
    }
}

// Decimal digits from *c on; *c becomes the byte after them, which is read. A number past most
// gives most + 1, where the decoder's int would overflow.
std::int64_t Number(Bytes* in, int* c, std::int64_t most) {
    std::int64_t value = 0;
    while (!in->AtEnd() && *c >= '0' && *c <= '9') {
        value = value * 10 + (*c - '0');
        if (value > most) value = most + 1;
        *c = in->Get8();
    }
    return value;
}

// The decoder reads a header of P5 or P6, width, height and maximum value, and then takes the
// pixels from the byte after the one that ends the maximum value, without noticing where the
// file ends.
// fileSize is -1 when only the header is to be read.
bool PnmSound(const unsigned char* data, std::size_t size, std::int64_t fileSize,
              std::string* reason) {
    Bytes in{data, size, 0};
    int p = in.Get8(), kind = in.Get8();
    if (p != 'P' || (kind != '5' && kind != '6')) return true;
    std::int64_t channels = kind == '6' ? 3 : 1;

    int c = in.Get8();
    SkipSpace(&in, &c);
    std::int64_t width = Number(&in, &c, kMostSide);
    SkipSpace(&in, &c);
    std::int64_t height = Number(&in, &c, kMostSide);
    SkipSpace(&in, &c);
    std::int64_t maxValue = Number(&in, &c, kMostValue);
    if (width > kMostSide || height > kMostSide) {
        *reason = "a side of more than 16777216 pixels";
        return false;
    }
    if (maxValue > kMostValue) {
        *reason = "a maximum value above 65535";
        return false;
    }
    if (fileSize < 0) return true;
    if (in.AtEnd() && std::int64_t(size) < fileSize) {
        *reason = "a header that goes on past the bytes read for it";
        return false;
    }
    std::int64_t pixels = width * height * channels * (maxValue > 255 ? 2 : 1);
    if (std::int64_t(in.at) + pixels > fileSize) {
        *reason = "the file ends before its pixels do";
        return false;
    }
    return true;
}

bool Sound(const unsigned char* data, std::size_t size, std::int64_t fileSize,
           std::string* reason) {
    if (size > 0 && data[0] == 0xFF && !JpegTablesFit(data, size)) {
        *reason = "a Huffman table of more than 256 codes";
        return false;
    }
    if (size > 0 && data[0] == 'P') return PnmSound(data, size, fileSize, reason);
    return true;
}

}  // namespace

bool HeaderSafeToRead(const unsigned char* data, std::size_t size, std::string* reason) {
    return Sound(data, size, -1, reason);
}

bool SafeToDecode(const unsigned char* data, std::size_t size, std::int64_t fileSize,
                  std::string* reason) {
    return Sound(data, size, fileSize, reason);
}
