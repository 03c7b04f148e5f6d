// webp_codec.cpp: WebP through libwebp: the first frame in, with the ICC profile, EXIF and XMP of
// its container; lossy out at the JPEG quality, lossless at quality 100, with the same chunks.
//
// WebP has no grey: grey pictures are written as colour. Its alpha is kept both ways.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <vector>

#include "picture_codec.h"

// Defined at the end of the file; its faults name it before.
extern const PictureFormat kWebpFormat;

namespace {

// Copies the first chunk named fourcc out of the container. The iterator's bytes point into the
// file's own data, so the copy is what lets them outlive it. When there is no such chunk, out is
// left as it was, not emptied.
void TakeChunk(WebPDemuxer* demux, const char* fourcc, std::vector<unsigned char>* out) {
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) {
        out->assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
}

// Turns a decoder status into the words of a fault message. The two statuses that mean the data
// ran out share one text, and a status without a case of its own gets the general one.
const char* StatusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY:
            return "memory short for the WebP decoder";
        case VP8_STATUS_INVALID_PARAM:
            return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR:
            return "its data does not decode";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "a feature libwebp does not read";
        case VP8_STATUS_SUSPENDED:
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "ends early";
        default:
            return "its data does not decode";
    }
}

// The first frame's size, which is the decoded picture's (an animation's canvas may be larger).
bool WebpSize(const unsigned char* data, std::size_t size, int* width, int* height) {
    WebPData whole = {data, size};
    // WebPDemux accepts only a complete container, so a truncated file gives null here and no
    // size, just as DecodeWebp refuses it. The demuxer does not copy data, which must stay in
    // place until it is deleted.
    WebPDemuxer* demux = WebPDemux(&whole);
    if (demux == nullptr) return false;
    WebPIterator frame;
    bool known = false;
    if (WebPDemuxGetFrame(demux, 1, &frame)) {
        WebPBitstreamFeatures features;
        // Only the frame's bitstream header is read here; no pixels are decoded.
        known =
            WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features) == VP8_STATUS_OK;
        if (known) {
            *width = features.width;
            *height = features.height;
        }
        WebPDemuxReleaseIterator(&frame);
    }
    WebPDemuxDelete(demux);
    return known;
}

// Works in stages: parse the container, find the first frame, decode its pixels, then take the
// metadata. Each failure after parsing still deletes the demuxer, and the reason is left in fault.
bool DecodeWebp(const unsigned char* data, std::size_t size, Image* image, std::string* fault) {
    WebPData whole = {data, size};
    WebPDemuxState state;
    // The partial parser also reports how far it got, which tells a file that stops short from one
    // that is malformed. It can return a demuxer for an incomplete file, so the state is checked
    // as well as the pointer.
    WebPDemuxer* demux = WebPDemuxPartial(&whole, &state);
    if (demux == nullptr || state != WEBP_DEMUX_DONE) {
        if (demux != nullptr) WebPDemuxDelete(demux);
        *fault = Damaged(kWebpFormat,
                         state == WEBP_DEMUX_PARSING_HEADER || state == WEBP_DEMUX_PARSED_HEADER
                             ? "ends early"
                             : "its container does not parse");
        return false;
    }
    int width = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH));
    int height = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT));
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux, 1, &frame)) {
        WebPDemuxDelete(demux);
        *fault = Damaged(kWebpFormat, "it has no frame");
        return false;
    }
    bool ok = false;
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features);
    // An animation's first frame may lie inside the canvas; the picture is then the frame.
    if (status == VP8_STATUS_OK) {
        width = features.width;
        height = features.height;
        int channels = features.has_alpha ? 4 : 3;
        if (StartPicture(image, width, height, channels, false, fault)) {
            // Rows are packed without padding: 100 pixels with alpha make a stride of 400, and 50
            // such rows make 20000 bytes. The decoder is given both numbers and fails rather than
            // write past that size.
            std::size_t stride = std::size_t(width) * channels;
            std::size_t bytes = stride * height;
            uint8_t* out = features.has_alpha
                               ? WebPDecodeRGBAInto(frame.fragment.bytes, frame.fragment.size,
                                                    image->pixels.data(), bytes, int(stride))
                               : WebPDecodeRGBInto(frame.fragment.bytes, frame.fragment.size,
                                                   image->pixels.data(), bytes, int(stride));
            // The Into functions return null without saying why, so the frame is decoded again
            // through WebPDecode just for its status. That output goes to a buffer of libwebp's
            // own, freed at once. Should the second attempt succeed, the picture is still refused,
            // as the first left its pixels unfinished.
            if (out == nullptr) {
                WebPDecoderConfig config;
                WebPInitDecoderConfig(&config);
                status = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
                WebPFreeDecBuffer(&config.output);
                *fault = Damaged(
                    kWebpFormat,
                    StatusText(status == VP8_STATUS_OK ? VP8_STATUS_BITSTREAM_ERROR : status));
            } else {
                ok = true;
            }
        }
    } else {
        *fault = Damaged(kWebpFormat, StatusText(status));
    }
    // The frame goes before the demuxer it came from, which stays open for the metadata chunks
    // below.
    WebPDemuxReleaseIterator(&frame);
    if (ok) {
        Metadata& meta = image->metadata;
        TakeChunk(demux, "ICCP", &meta.icc);
        TakeChunk(demux, "EXIF", &meta.exif);
        std::vector<unsigned char> xmp;
        TakeChunk(demux, "XMP ", &xmp);
        meta.xmp.assign(xmp.begin(), xmp.end());
        // Some writers keep the JPEG marker's name in front of the block.
        if (meta.exif.size() >= 6 && std::memcmp(meta.exif.data(), "Exif\0\0", 6) == 0) {
            // The prefix is four letters and two zero bytes; without it the block begins at its
            // TIFF header.
            meta.exif.erase(meta.exif.begin(), meta.exif.begin() + 6);
        }
    }
    WebPDemuxDelete(demux);
    return ok;
}

// The encoder hands over its output in pieces, which are appended in order to the vector in
// custom_ptr. Returning 1 lets it go on; 0 would stop the encoding.
int Collect(const uint8_t* data, size_t size, const WebPPicture* picture) {
    auto* out = static_cast<std::vector<unsigned char>*>(picture->custom_ptr);
    out->insert(out->end(), data, data + size);
    return 1;
}

bool EncodeWebp(const Image& image, const WriteOptions& options, FILE* file, std::string* error) {
    WebPConfig config;
    // This fills in every default, so it must come before the settings below or it would undo
    // them.
    if (!WebPConfigInit(&config)) {
        *error = "the WebP encoder failed: version mismatch";
        return false;
    }
    // Quality 99 is lossy at 99, while 100 and above is lossless. In lossless mode the quality
    // number sets the effort spent on compression, not fidelity, so the 75 loses no detail.
    config.lossless = options.quality >= 100 ? 1 : 0;
    config.quality = options.quality >= 100 ? 75.0f : float(options.quality);
    // One thread: the encoder's results must not hang on the machine's cores.
    config.thread_level = 0;
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.width = image.width;
    picture.height = image.height;
    // Must be set before the import, which looks at it to decide whether to store ARGB, as
    // lossless needs, or to convert to YUV for lossy.
    picture.use_argb = config.lossless;
    std::vector<unsigned char> colour;
    const unsigned char* rows = image.pixels.data();
    int channels = image.channels;
    if (channels <= 2) {
        // Grey as colour; grey and alpha as colour and alpha.
        int out = channels == 1 ? 3 : 4;
        std::size_t count = std::size_t(image.width) * image.height;
        colour.resize(count * out);
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char* p = &image.pixels[i * channels];
            // A grey 80 becomes 80, 80, 80; a grey 80 with alpha 128 becomes 80, 80, 80, 128.
            colour[i * out] = colour[i * out + 1] = colour[i * out + 2] = p[0];
            if (out == 4) colour[i * out + 3] = p[1];
        }
        rows = colour.data();
        channels = out;
    }
    // The last argument is the bytes in a row. The import copies the pixels into memory owned by
    // picture, which WebPPictureFree gives back.
    int imported = channels == 4 ? WebPPictureImportRGBA(&picture, rows, image.width * 4)
                                 : WebPPictureImportRGB(&picture, rows, image.width * 3);
    std::vector<unsigned char> stream;
    picture.writer = Collect;
    picture.custom_ptr = &stream;
    // user_data is a plain void pointer, so const is cast away here; the hook puts it back before
    // use.
    picture.user_data = const_cast<WriteOptions*>(&options);
    picture.progress_hook = [](int percent, const WebPPicture* p) {
        // The encoder's 50 is reported as 0.5. The hook returns 1 to continue, as 0 would cancel
        // the encoding.
        static_cast<const WriteOptions*>(p->user_data)->ReportProgress(percent / 100.0);
        return 1;
    };
    // A failed import skips the encoding, and both outcomes share the one free below. The encoded
    // bytes are in stream, so they outlast the picture.
    bool encoded = imported && WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    if (!encoded) {
        *error = "the WebP encoder failed (memory short or the picture too large for WebP)";
        return false;
    }
    const Metadata& meta = image.metadata;
    if (meta.icc.empty() && meta.exif.empty() && meta.xmp.empty()) {
        // The encoder's output is already a complete WebP file, so the container is rebuilt only
        // when there is metadata to add.
        return WriteAll(file, stream.data(), stream.size(), error);
    }
    WebPMux* mux = WebPMuxNew();
    WebPData bitstream = {stream.data(), stream.size()};
    // The 0 means the mux refers to stream instead of copying it, so stream must stay unchanged
    // until the mux is deleted.
    bool muxed = mux != nullptr && WebPMuxSetImage(mux, &bitstream, 0) == WEBP_MUX_OK;
    // Adds one chunk, or does nothing when it is empty or an earlier step failed. The first
    // failure thus stays in muxed to the end.
    auto chunk = [&](const char* fourcc, const void* bytes, std::size_t size) {
        if (size == 0 || !muxed) return;
        WebPData data = {static_cast<const uint8_t*>(bytes), size};
        muxed = WebPMuxSetChunk(mux, fourcc, &data, 1) == WEBP_MUX_OK;
    };
    chunk("ICCP", meta.icc.data(), meta.icc.size());
    chunk("EXIF", meta.exif.data(), meta.exif.size());
    chunk("XMP ", meta.xmp.data(), meta.xmp.size());
    WebPData assembled = {nullptr, 0};
    muxed = muxed && WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
    // The assembled file has its own memory, so the mux can go before the write; deleting a null
    // mux is allowed.
    WebPMuxDelete(mux);
    bool written = muxed && WriteAll(file, assembled.bytes, assembled.size, error);
    // Only a container failure sets this text; when the write fails, error is left as WriteAll
    // made it.
    if (!muxed) *error = "the WebP container could not be assembled";
    WebPDataClear(&assembled);
    return written;
}

bool SniffWebp(const unsigned char* data, std::size_t size) {
    // The size test comes first so that a short buffer is not read past its end. Bytes 4 to 7, the
    // RIFF length, are not compared.
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

constexpr FormatExtension kExtensions[] = {{"webp", 0, true}};

}  // namespace

const PictureFormat kWebpFormat = {
    "WebP",
    "WebP",
    kExtensions,
    sizeof kExtensions / sizeof kExtensions[0],
    SniffWebp,
    WebpSize,
    DecodeWebp,
    EncodeWebp,
    /* grey, alpha, wide, icc, exif, xmp */ {false, true, false, true, true, true},
};
