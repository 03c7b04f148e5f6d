// size_rule.h: which picture sizes the module takes, stated once for the module and its hosts.
//
// The overlay is a packed 24-bit bottom-up DIB: a 40-byte header, then one stored row of
// DibStride bytes per picture row. Every size is computed in signed 32 bits, so a side is
// accepted only where each of its sizes fits: the width while its stride's own product,
// width * 24 + 31, does, and for that width the heights whose block, 40 + height * stride bytes,
// does. An empty row (width 0) takes any height. Constant expressions only: a host links none of
// the module's code.
#pragma once

#include <climits>

constexpr int kDibHeaderBytes = 40;

// Bytes of one stored row: width * bitCount bits made up to a multiple of 4 bytes.
constexpr int DibStride(int width, int bitCount) {
    return ((width * bitCount + 31) / 32) * 4;
}

constexpr int kMaxOverlayWidth = (INT_MAX - 31) / 24;

constexpr int MaxOverlayHeight(int width) {
    return width == 0 ? INT_MAX : (INT_MAX - kDibHeaderBytes) / DibStride(width, 24);
}

// 1 when width and height are 0 or more and within the rule above; 0 otherwise. Creation refuses
// exactly the sizes this refuses, and the filter run refuses them before it allocates anything.
// The run's row buffer and the builder's scratch block, sized by the width alone, are checked
// against kMaxOverlayWidth at compile time where they are allocated, and need no rule of their own.
constexpr int OverlayBitmapFits(int width, int height) {
    return width >= 0 && height >= 0 && width <= kMaxOverlayWidth &&
           height <= MaxOverlayHeight(width);
}
