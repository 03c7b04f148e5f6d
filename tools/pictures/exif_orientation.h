// exif_orientation.h: the orientation tag of an EXIF block, read and rewritten in place, and the
// turn that stands a picture upright by it.
//
// An EXIF block is a small TIFF structure: a byte-order mark, the offset of the first
// directory, and in it 12-byte entries; the orientation is entry 0x0112, one 16-bit value from 1
// (stored upright) to 8. Only that entry is touched, so every other byte of the block is kept.
#pragma once

#include <vector>

#include "pictures/image.h"

// The orientation the block gives, 1 to 8; 0 when it gives none or is damaged.
int ExifOrientation(const std::vector<unsigned char>& exif);

// Sets the block's orientation entry, where it has one, to value.
void SetExifOrientation(std::vector<unsigned char>* exif, int value);

// Turns the picture (its 8 and 16-bit samples, and its resolution) from its stored rows to the
// way the orientation says it is seen, and marks it upright (1), in the EXIF block too.
void TurnUpright(Image* image);
