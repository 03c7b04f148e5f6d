// jpeg_metadata.h: what a JPEG holds besides the coded picture, read and written: the ICC profile,
// EXIF, XMP, IPTC, comments and resolution.
//
// The reader and both writers (the codec's encoder and the kept-block transcode) share these, so
// that a file written either way carries the same markers.
#pragma once

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "pictures/picture_metadata.h"

// Asks the decoder to keep the markers TakeJpegMetadata reads; before jpeg_read_header.
void KeepJpegMetadataMarkers(j_decompress_ptr cinfo);

// What the kept markers and the JFIF header say; after jpeg_read_header, and before the
// decompression ends (the profile can be read only until then).
void TakeJpegMetadata(j_decompress_ptr cinfo, Metadata* meta);

// The resolution is set before jpeg_start_compress (or jpeg_write_coefficients), the markers
// written after it.
void SetJpegDensity(j_compress_ptr cinfo, const Metadata& meta);
void WriteJpegMarkers(j_compress_ptr cinfo, const Metadata& meta);
