// image_write.cpp: one encode per file, by the format the output's extension names.
#include "image_write.h"

#include "picture_codec.h"

// Hands one picture to the encoder for the chosen format and returns that encoder's result.
// Quality travels in the options, which only the JPEG, WebP and PNM calls pass on. PGM, PPM, PNM
// and PAM share EncodePnm and differ in the flags set before the call; a colour picture for PGM is
// refused before anything is written.
bool WriteImage(const Image& image, OutputFormat format, int quality, FILE* file,
                std::string* error) {
    WriteOptions options;
    options.quality = quality;
    bool grey = image.channels <= 2;
    switch (format) {
        case OutputFormat::kPng:
            return EncodePng(image, file, error);
        case OutputFormat::kJpeg:
            return EncodeJpeg(image, options, file, error);
        case OutputFormat::kTiff:
            return EncodeTiff(image, file, error);
        case OutputFormat::kWebp:
            return EncodeWebp(image, options, file, error);
        case OutputFormat::kBmp:
            return EncodeBmp(image, file, error);
        case OutputFormat::kTga:
            return EncodeTga(image, file, error);
        case OutputFormat::kPgm:
            if (!grey) {
                *error = "a colour picture cannot be written as PGM (use .ppm or .pnm)";
                return false;
            }
            options.pnmGrey = true;
            return EncodePnm(image, options, file, error);
        case OutputFormat::kPpm:
            return EncodePnm(image, options, file, error);
        case OutputFormat::kPnm:
            // The flag follows the picture: 1 or 2 channels set it, 3 or 4 clear it, so colour is
            // not refused here.
            options.pnmGrey = grey;
            return EncodePnm(image, options, file, error);
        case OutputFormat::kPam:
            options.pam = true;
            return EncodePnm(image, options, file, error);
        case OutputFormat::kUnknown:
            break;
    }
    *error = "unknown output format";
    return false;
}
