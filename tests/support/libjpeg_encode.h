// libjpeg_encode.h: JPEG files made by libjpeg itself, the suites' inputs for the host's JPEG
// reader and for its writer that keeps an input's blocks. The encoder is not the host's, so an
// input is one any JPEG tool could have made.
#pragma once

#include <vector>

#include "support/made_pictures.h"

struct JpegCoding {
    int quality;
    int h, v;             // the first component's sampling; the others take 1 x 1
    bool optimised;       // Huffman tables made for the picture, else libjpeg's standard ones
    bool progressive;     // libjpeg's simple progression, else one sequential scan
    int restartRows = 0;  // the restart interval in MCU rows; 0 for none
};

// The picture (8 bits, grey or colour) as a JPEG file's bytes.
std::vector<unsigned char> LibjpegEncode(const Picture& picture, const JpegCoding& coding);
