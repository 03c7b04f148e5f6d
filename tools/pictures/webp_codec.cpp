// webp_codec.cpp: WebP through libwebp: the first frame in, with the ICC profile, EXIF and XMP of
// its container; lossy out at the JPEG quality, lossless at quality 100, with the same chunks.
//
// WebP has no grey: grey pictures are written as colour. Its alpha is kept both ways. An
// animation, where the output holds one, is read frame by frame as seen on its canvas (libwebp's
// animation decoder) and written back through its animation encoder, with delays and loop count.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <vector>

#include "pictures/picture_codec.h"
#include "pictures/picture_read.h"

// Defined at the end of the file; its faults name it before.
extern const PictureFormat kWebpFormat;

namespace {

void TakeChunk(WebPDemuxer* demux, const char* fourcc, std::vector<unsigned char>* out) {
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) {
        out->assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
}

const char* StatusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY:
            return "memory short for the WebP decoder";
        case VP8_STATUS_INVALID_PARAM:
            return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR:
            return "its data does not decode";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "a feature libwebp does not read";  // given as Unsupported
        case VP8_STATUS_SUSPENDED:
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "ends early";
        default:
            return "its data does not decode";
    }
}

// The first frame's size, which is the decoded picture's (an animation's canvas may be larger).
bool WebpSize(const unsigned char* data, std::size_t size, int* width, int* height) {
    // Demuxed as the reader demuxes it: libwebp's strict demuxer refuses a file whose RIFF length
    // says more than its chunks hold, which the reader (and libwebp's own decoder) reads, so the
    // size would be unknown before the decode for exactly such files.
    WebPData whole = {data, size};
    WebPDemuxState state;
    WebPDemuxer* demux = WebPDemuxPartial(&whole, &state);
    if (demux != nullptr && state != WEBP_DEMUX_DONE) {
        WebPDemuxDelete(demux);
        demux = nullptr;
    }
    if (demux == nullptr) return false;
    WebPIterator frame;
    bool known = false;
    if (WebPDemuxGetFrame(demux, 1, &frame)) {
        WebPBitstreamFeatures features;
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

// The first frame's bitstream decoded into the picture's own rows (an animation's first frame
// may lie inside the canvas; the picture is then the frame); false with the fault when it does
// not decode.
bool ReadFirstFrame(const WebPIterator& frame, Image* image, std::string* fault) {
    bool ok = false;
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features);
    if (status == VP8_STATUS_OK) {
        int width = features.width, height = features.height;
        int channels = features.has_alpha ? 4 : 3;
        if (StartPicture(image, width, height, channels, false, fault)) {
            std::size_t stride = std::size_t(width) * channels;
            std::size_t bytes = stride * height;
            uint8_t* out = features.has_alpha
                               ? WebPDecodeRGBAInto(frame.fragment.bytes, frame.fragment.size,
                                                    image->pixels.data(), bytes, int(stride))
                               : WebPDecodeRGBInto(frame.fragment.bytes, frame.fragment.size,
                                                   image->pixels.data(), bytes, int(stride));
            if (out == nullptr) {
                // The Into calls give no reason: the full decode, run again, says why.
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
    if (status == VP8_STATUS_UNSUPPORTED_FEATURE) {
        *fault = Unsupported(kWebpFormat, StatusText(status));
    }
    return ok;
}

// The container's ICC profile, EXIF and XMP chunks.
void TakeChunks(WebPDemuxer* demux, Metadata* meta) {
    TakeChunk(demux, "ICCP", &meta->icc);
    TakeChunk(demux, "EXIF", &meta->exif);
    std::vector<unsigned char> xmp;
    TakeChunk(demux, "XMP ", &xmp);
    meta->xmp.assign(xmp.begin(), xmp.end());
    // Some writers keep the JPEG marker's name in front of the block.
    if (meta->exif.size() >= 6 && std::memcmp(meta->exif.data(), "Exif\0\0", 6) == 0) {
        meta->exif.erase(meta->exif.begin(), meta->exif.begin() + 6);
    }
}

// An animation's frames as libwebp's animation decoder gives them, each the canvas's size.
struct AnimationFrames {
    std::vector<Image> frames;
    int dropped = 0;     // past kFramesMostBytes
    bool opaque = true;  // no pixel of any frame shows through
};

// Every frame of the animation into out; false with the fault when one does not decode.
bool DecodeFrames(WebPAnimDecoder* decoder, int width, int height, AnimationFrames* out,
                  std::string* fault) {
    int before = 0;
    std::size_t bytes = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) {
            *fault = Damaged(kWebpFormat, "a frame of its animation does not decode");
            return false;
        }
        bytes += std::size_t(width) * height * 4;
        if (bytes > kFramesMostBytes) {
            ++out->dropped;
            continue;
        }
        Image frame;
        if (!StartPicture(&frame, width, height, 4, false, fault)) return false;
        std::memcpy(frame.pixels.data(), canvas, frame.pixels.size());
        for (std::size_t i = 3; out->opaque && i < frame.pixels.size(); i += 4)
            out->opaque = frame.pixels[i] == 255;
        frame.delayMs = timestamp - before;
        before = timestamp;
        out->frames.push_back(std::move(frame));
    }
    return true;
}

// Every frame of an animation on its canvas, after the first (already in image, and replaced by
// the canvas-sized first frame here); false with fault when one does not decode.
bool ReadAnimation(const unsigned char* data, std::size_t size, WebPDemuxer* demux, Image* image,
                   std::string* fault) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return false;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    WebPData whole = {data, size};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&whole, &options);
    if (decoder == nullptr) {
        *fault = Damaged(kWebpFormat, "its animation does not decode");
        return false;
    }
    int width = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH));
    int height = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT));
    AnimationFrames read;
    bool ok = DecodeFrames(decoder, width, height, &read, fault);
    WebPAnimDecoderDelete(decoder);
    std::vector<Image>& frames = read.frames;
    if (!ok || frames.empty()) {
        if (ok) *fault = Damaged(kWebpFormat, "it has no frame");
        return false;
    }
    for (Image& frame : frames) {
        if (!read.opaque) continue;
        std::size_t count = std::size_t(width) * height;
        for (std::size_t i = 0; i < count; ++i)
            std::memmove(&frame.pixels[i * 3], &frame.pixels[i * 4], 3);
        frame.pixels.resize(count * 3);
        frame.channels = 3;
    }
    Metadata meta = image->metadata;
    *image = std::move(frames[0]);
    image->metadata = meta;
    if (read.dropped > 0) image->metadata.notes.push_back(LeftOutNote(read.dropped, "frames"));
    image->loops = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_LOOP_COUNT));
    for (std::size_t i = 1; i < frames.size(); ++i)
        image->frames.push_back(std::move(frames[i]));
    return true;
}

bool DecodeWebp(const unsigned char* data, std::size_t size, const ReadRequest& request,
                Image* image, std::string* fault) {
    WebPData whole = {data, size};
    WebPDemuxState state;
    WebPDemuxer* demux = WebPDemuxPartial(&whole, &state);
    if (demux == nullptr || state != WEBP_DEMUX_DONE) {
        if (demux != nullptr) WebPDemuxDelete(demux);
        *fault = Damaged(kWebpFormat,
                         state == WEBP_DEMUX_PARSING_HEADER || state == WEBP_DEMUX_PARSED_HEADER
                             ? "ends early"
                             : "its container does not parse");
        return false;
    }
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux, 1, &frame)) {
        WebPDemuxDelete(demux);
        *fault = Damaged(kWebpFormat, "it has no frame");
        return false;
    }
    bool ok = ReadFirstFrame(frame, image, fault);
    WebPDemuxReleaseIterator(&frame);
    int frames = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT));
    if (ok && frames > 1 && !request.frames) {
        image->metadata.notes.push_back(FirstOnlyNote(frames, "frames"));
    }
    if (ok) TakeChunks(demux, &image->metadata);
    if (ok && frames > 1 && request.frames) ok = ReadAnimation(data, size, demux, image, fault);
    WebPDemuxDelete(demux);
    return ok;
}

int Collect(const uint8_t* data, size_t size, const WebPPicture* picture) {
    auto* out = static_cast<std::vector<unsigned char>*>(picture->custom_ptr);
    out->insert(out->end(), data, data + size);
    return 1;
}

// The picture into libwebp's own, grey as colour and grey and alpha as colour and alpha.
bool Import(const Image& image, WebPPicture* picture) {
    picture->width = image.width;
    picture->height = image.height;
    std::vector<unsigned char> colour;
    const unsigned char* rows = image.pixels.data();
    int channels = image.channels;
    if (channels <= 2) {
        int out = channels == 1 ? 3 : 4;
        std::size_t count = std::size_t(image.width) * image.height;
        colour.resize(count * out);
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char* p = &image.pixels[i * channels];
            colour[i * out] = colour[i * out + 1] = colour[i * out + 2] = p[0];
            if (out == 4) colour[i * out + 3] = p[1];
        }
        rows = colour.data();
        channels = out;
    }
    return channels == 4 ? WebPPictureImportRGBA(picture, rows, image.width * 4)
                         : WebPPictureImportRGB(picture, rows, image.width * 3);
}

// An animation's frames, each the canvas's size, through libwebp's animation encoder (which
// stores each frame as what changed from the one before).
bool EncodeAnimation(const Image& image, const WebPConfig& config, std::vector<unsigned char>* out,
                     std::string* error) {
    for (const Image& frame : image.frames) {
        if (frame.width != image.width || frame.height != image.height) {
            *error = "a WebP animation's frames are all one size, and these differ";
            return false;
        }
    }
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) return false;
    options.anim_params.loop_count = image.loops;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(image.width, image.height, &options);
    if (encoder == nullptr) {
        *error = "memory short for the WebP animation encoder";
        return false;
    }
    int timestamp = 0;
    bool ok = true;
    for (std::size_t i = 0; ok && i <= image.frames.size(); ++i) {
        const Image& frame = i == 0 ? image : image.frames[i - 1];
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        ok = Import(frame, &picture) && WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += frame.delayMs;
    }
    WebPData assembled = {nullptr, 0};
    ok = ok && WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) &&
         WebPAnimEncoderAssemble(encoder, &assembled);
    if (ok) out->assign(assembled.bytes, assembled.bytes + assembled.size);
    if (!ok) *error = "the WebP animation encoder failed";
    WebPDataClear(&assembled);
    WebPAnimEncoderDelete(encoder);
    return ok;
}

bool EncodeWebp(const Image& image, const WriteOptions& options, FILE* file, std::string* error) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) {
        *error = "the WebP encoder failed: version mismatch";
        return false;
    }
    config.lossless = options.quality >= 100 ? 1 : 0;
    config.quality = options.quality >= 100 ? 75.0f : float(options.quality);
    // One thread: the encoder's results must not hang on the machine's cores.
    config.thread_level = 0;
    std::vector<unsigned char> stream;
    bool animated = !image.frames.empty();
    if (animated) {
        if (!EncodeAnimation(image, config, &stream, error)) return false;
    } else {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = config.lossless;
        picture.writer = Collect;
        picture.custom_ptr = &stream;
        picture.user_data = const_cast<WriteOptions*>(&options);
        picture.progress_hook = [](int percent, const WebPPicture* p) {
            static_cast<const WriteOptions*>(p->user_data)->ReportProgress(percent / 100.0);
            return 1;
        };
        bool encoded = Import(image, &picture) && WebPEncode(&config, &picture);
        WebPPictureFree(&picture);
        if (!encoded) {
            *error = "the WebP encoder failed (memory short or the picture too large for WebP)";
            return false;
        }
    }
    const Metadata& meta = image.metadata;
    if (meta.icc.empty() && meta.exif.empty() && meta.xmp.empty()) {
        return WriteAll(file, stream.data(), stream.size(), error);
    }
    WebPData bitstream = {stream.data(), stream.size()};
    WebPMux* mux = animated ? WebPMuxCreate(&bitstream, 1) : WebPMuxNew();
    bool muxed = mux != nullptr && (animated || WebPMuxSetImage(mux, &bitstream, 0) == WEBP_MUX_OK);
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
    if (mux != nullptr) WebPMuxDelete(mux);
    bool written = muxed && WriteAll(file, assembled.bytes, assembled.size, error);
    if (!muxed) *error = "the WebP container could not be assembled";
    WebPDataClear(&assembled);
    return written;
}

bool SniffWebp(const unsigned char* data, std::size_t size) {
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
    /* grey, alpha, wide, icc, exif, xmp, frames */ {false, true, false, true, true, true, true},
    /* pictures a file, encoder bytes, quality, lossless at 100, keeps blocks,
       media type */
    {0, 32, true, true, false, "image/webp"},
};
