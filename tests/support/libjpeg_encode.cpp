// libjpeg_encode.cpp: a picture through libjpeg's compressor into memory.
#include "support/libjpeg_encode.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <cstdlib>

std::vector<unsigned char> LibjpegEncode(const Picture& picture, const JpegCoding& coding) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = picture.channels;
    cinfo.in_color_space = picture.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, coding.quality, TRUE);
    cinfo.comp_info[0].h_samp_factor = coding.h;
    cinfo.comp_info[0].v_samp_factor = coding.v;
    cinfo.optimize_coding = coding.optimised ? TRUE : FALSE;
    cinfo.restart_in_rows = coding.restartRows;
    if (coding.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(
            &picture.pixels[std::size_t(cinfo.next_scanline) * picture.width * picture.channels]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<unsigned char> bytes(out, out + size);
    std::free(out);
    return bytes;
}
