// image_write.cpp: one encode per file: stb's encoders for PNG, JPEG, BMP and TGA, and PNM
// written here, as it is no more than a header and the rows.
#include <cerrno>
#include <cstring>
#include <vector>

#include "file_system.h"
#include "image_write.h"
#include "stb_image_write.h"

namespace {

// Encodes an Image into a FILE the caller has opened, with the encoder chosen by output format.
// stb's encoders hand their bytes piece by piece to WriteToSink, and the PNM writer sends its
// header and converted rows the same way. The callback returns nothing, so it has no way to stop
// an encoder or report an error; a Sink on WriteImage's stack carries the file in and the first
// write error out, and WriteImage looks at it once the encoder has returned.
struct Sink {
    FILE* file;
    bool failed;
    int error;
};

void WriteToSink(void* context, void* data, int size) {
    auto* sink = static_cast<Sink*>(context);
    // After the first failed write the encoder's remaining pieces are dropped, so error keeps the
    // errno of the write that went wrong first.
    if (sink->failed || size <= 0) return;
    if (std::fwrite(data, 1, static_cast<size_t>(size), sink->file) != static_cast<size_t>(size)) {
        sink->failed = true;
        sink->error = errno;
    }
}

// stb writes a two-channel picture to BMP as grey alone; as red green blue alpha the alpha
// channel survives.
std::vector<unsigned char> GreyAlphaToRgba(const Image& image) {
    size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<unsigned char> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        unsigned char grey = image.pixels[2 * i];
        // Pixel i moves from bytes 2i and 2i + 1 to bytes 4i to 4i + 3: grey 80 with alpha 200
        // becomes 80 80 80 200.
        rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = grey;
        rgba[4 * i + 3] = image.pixels[2 * i + 1];
    }
    return rgba;
}

// P5 (grey) or P6 (colour), maximum 255, binary rows. Alpha has no place in these files.
bool WritePnm(const Image& image, bool grey, Sink* sink) {
    char header[64];
    // A colour picture of 640 by 480 gives "P6\n640 480\n255\n", 15 bytes. Even two ints of 11
    // characters each fit in the 64.
    int length = std::snprintf(header, sizeof header, "P%c\n%d %d\n255\n", grey ? '5' : '6',
                               image.width, image.height);
    WriteToSink(sink, header, length);
    int outChannels = grey ? 1 : 3;
    size_t rowBytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.channels);
    if (image.channels == outChannels) {
        // The decoded rows are already the file's rows: one write, no copy.
        size_t total = rowBytes * static_cast<size_t>(image.height);
        // Written directly because WriteToSink takes an int size, which a large picture exceeds:
        // 30000 by 30000 in three channels is 2.7 billion bytes. If the header already failed, its
        // errno is kept.
        if (std::fwrite(image.pixels, 1, total, sink->file) != total && !sink->failed) {
            sink->failed = true;
            sink->error = errno;
        }
        return !sink->failed;
    }
    // One row buffer is reused for the whole picture, so the conversion needs memory for a single
    // row whatever the height.
    std::vector<unsigned char> row(static_cast<size_t>(image.width) * outChannels);
    for (int y = 0; y < image.height && !sink->failed; ++y) {
        const unsigned char* in = image.pixels + rowBytes * static_cast<size_t>(y);
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* pixel = in + static_cast<size_t>(x) * image.channels;
            unsigned char* out = &row[static_cast<size_t>(x) * outChannels];
            // With one or two channels the grey value comes first: P5 takes it once, P6 three
            // times, and alpha is skipped. With more, the leading bytes are copied, so red green
            // blue alpha loses its last byte.
            if (image.channels <= 2) {
                for (int k = 0; k < outChannels; ++k)
                    out[k] = pixel[0];
            } else {
                std::memcpy(out, pixel, static_cast<size_t>(outChannels));
            }
        }
        WriteToSink(sink, row.data(), static_cast<int>(row.size()));
    }
    return !sink->failed;
}

}  // namespace

bool WriteImage(const Image& image, OutputFormat format, int quality, FILE* file,
                std::string* error) {
    Sink sink = {file, false, 0};
    // Stays 1 for the PNM formats, whose failures show only in the sink.
    int encoded = 1;
    int w = image.width, h = image.height, n = image.channels;
    switch (format) {
        case OutputFormat::kPng:
            encoded = stbi_write_png_to_func(WriteToSink, &sink, w, h, n, image.pixels, w * n);
            break;
        case OutputFormat::kJpeg:
            encoded = stbi_write_jpg_to_func(WriteToSink, &sink, w, h, n, image.pixels, quality);
            break;
        case OutputFormat::kBmp:
            if (n == 2) {
                std::vector<unsigned char> rgba = GreyAlphaToRgba(image);
                encoded = stbi_write_bmp_to_func(WriteToSink, &sink, w, h, 4, rgba.data());
            } else {
                encoded = stbi_write_bmp_to_func(WriteToSink, &sink, w, h, n, image.pixels);
            }
            break;
        case OutputFormat::kTga:
            encoded = stbi_write_tga_to_func(WriteToSink, &sink, w, h, n, image.pixels);
            break;
        case OutputFormat::kPgm:
            // Refused before a byte is written. kPnm cannot meet this case, as it picks P5 or P6
            // from the channel count.
            if (n > 2) {
                *error = "a colour picture cannot be written as PGM (use .ppm or .pnm)";
                return false;
            }
            WritePnm(image, true, &sink);
            break;
        case OutputFormat::kPpm:
            WritePnm(image, false, &sink);
            break;
        case OutputFormat::kPnm:
            WritePnm(image, n <= 2, &sink);
            break;
        case OutputFormat::kUnknown:
            *error = "unknown output format";
            return false;
    }
    // Tested before the encoder's own result, so that a failed write is reported with its system
    // error and not as a memory shortage.
    if (sink.failed) {
        *error = "cannot write: " + ErrorText(sink.error);
        return false;
    }
    if (!encoded) {
        *error = "the encoder failed (memory short)";
        return false;
    }
    return true;
}
