// picture_metadata.h: what a picture file says about its pixels besides the pixels, as the host
// carries it from the input to the output.
//
// Each reader fills what its format holds; each writer writes what its format can hold and leaves
// out the rest. Blocks are kept as the file had them, so a profile or an EXIF block moves from
// one format to another byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PictureText {
    std::string key;  // PNG's keyword; "Comment" for a JPEG or GIF comment
    std::string value;
    bool compressed = false;  // PNG: it came in a zTXt or a compressed iTXt, and goes out so
};

struct Metadata {
    std::vector<unsigned char> icc;   // the ICC colour profile
    std::vector<unsigned char> exif;  // the EXIF block from its byte-order mark ("II*" or "MM*")
    std::string xmp;                  // the XMP packet
    // The IPTC records (keywords, caption, credit: each 0x1C, record, dataset, length, data), as
    // a JPEG's Photoshop block (resource 0x0404) or TIFF's IPTC tag holds them.
    std::vector<unsigned char> iptc;
    double dpiX = 0;  // dots per inch; 0 when the file gives none
    double dpiY = 0;
    std::vector<PictureText> texts;
    // PNG's colour chunks: gAMA (gamma x 100000), cHRM (white and the three primaries, x and y,
    // x 100000) and sRGB (the rendering intent, or -1).
    bool hasGamma = false;
    std::uint32_t gamma = 0;
    bool hasChromaticities = false;
    std::uint32_t chromaticities[8] = {};
    int srgbIntent = -1;
    // The EXIF orientation (1 to 8: how the stored rows are to be turned to stand upright), from
    // the EXIF block or TIFF's tag of the same meaning; 0 when the file gives none.
    int orientation = 0;
    // What the reader left out and the user should hear of ("a zTXt text chunk inflating past
    // 8000000 bytes was dropped"), for notes.
    std::vector<std::string> notes;
};
