// overlay_rows.h: overlays written and read as rows of grey values, top row first.
#pragma once

#include <vector>

#include "overlay/overlay_bitmap.h"

using GreyRows = std::vector<std::vector<int>>;

// A new overlay holding rows (all of equal length); release it with FreeLockedBlock.
OverlayBitmap* OverlayFromRows(const GreyRows& rows);

// The overlay's pixels as grey values (the red byte), top row first.
GreyRows RowsOf(const OverlayBitmap* bitmap);

// Whether every pixel's three bytes are equal and every byte after a row's last pixel is zero.
bool IsGreyWithZeroPadding(const OverlayBitmap* bitmap);
