// jxl_codec.cpp: JPEG XL through libjxl, both ways: grey or colour, with alpha or not, 8 bits or
// more (more on the 16-bit path), with the ICC profile, EXIF and XMP. --quality 100 writes the
// picture losslessly (its own samples, its profile as it is); lower qualities code it lossily at
// the Butteraugli distance cjxl gives the same quality: an sRGB picture in libjxl's perceptual
// colour space (XYB), one with a profile of its own in that profile's space, so that the profile
// is written byte for byte and still matches the pixels.
//
// Another writer's lossy file whose original space was an ICC profile decodes to linear sRGB;
// such samples are read at 16 bits and put on the sRGB curve here, which needs no profile.
//
// libjxl applies the codestream's orientation as it decodes, so the pixels come as seen and the
// picture is marked upright, in its EXIF block too (whose tag says the same turn). The writer
// gives the codestream the picture's orientation, which is upright unless --keep-orientation kept
// the input's.
//
// One thread, so that the output is the same whatever the machine.
#if BUTTON_HAVE_JXL

#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/version.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pictures/exif_orientation.h"
#include "pictures/picture_codec.h"
#include "pictures/picture_depth.h"
#include "pictures/picture_read.h"

// Defined at the end of the file; its faults name it before.
extern const PictureFormat kJxlFormat;

namespace {

// The colour queries of the decoded pixels: libjxl 0.9 (Debian 13) dropped the unused pixel
// format that 0.7 (Debian 12) takes.
#if JPEGXL_NUMERIC_VERSION >= JPEGXL_COMPUTE_NUMERIC_VERSION(0, 9, 0)
bool DataEncoding(const JxlDecoder* decoder, JxlColorEncoding* encoding) {
    return JxlDecoderGetColorAsEncodedProfile(decoder, JXL_COLOR_PROFILE_TARGET_DATA, encoding) ==
           JXL_DEC_SUCCESS;
}
bool DataProfileSize(const JxlDecoder* decoder, std::size_t* size) {
    return JxlDecoderGetICCProfileSize(decoder, JXL_COLOR_PROFILE_TARGET_DATA, size) ==
           JXL_DEC_SUCCESS;
}
bool DataProfile(const JxlDecoder* decoder, std::uint8_t* bytes, std::size_t size) {
    return JxlDecoderGetColorAsICCProfile(decoder, JXL_COLOR_PROFILE_TARGET_DATA, bytes, size) ==
           JXL_DEC_SUCCESS;
}
#else
bool DataEncoding(const JxlDecoder* decoder, JxlColorEncoding* encoding) {
    return JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                              encoding) == JXL_DEC_SUCCESS;
}
bool DataProfileSize(const JxlDecoder* decoder, std::size_t* size) {
    return JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, size) ==
           JXL_DEC_SUCCESS;
}
bool DataProfile(const JxlDecoder* decoder, std::uint8_t* bytes, std::size_t size) {
    return JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, bytes,
                                          size) == JXL_DEC_SUCCESS;
}
#endif

bool IsSrgb(const JxlColorEncoding& c) {
    return (c.color_space == JXL_COLOR_SPACE_RGB || c.color_space == JXL_COLOR_SPACE_GRAY) &&
           c.white_point == JXL_WHITE_POINT_D65 &&
           (c.color_space == JXL_COLOR_SPACE_GRAY || c.primaries == JXL_PRIMARIES_SRGB) &&
           c.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

// An Exif box holds four bytes giving where its TIFF header starts after them.
std::vector<unsigned char> ExifFromBox(const std::vector<unsigned char>& box) {
    if (box.size() < 4) return {};
    std::size_t skip =
        std::size_t(box[0]) << 24 | std::size_t(box[1]) << 16 | std::size_t(box[2]) << 8 | box[3];
    if (skip > box.size() - 4) return {};
    return std::vector<unsigned char>(box.begin() + 4 + skip, box.end());
}

struct BoxReader {
    std::vector<unsigned char> bytes;
    std::string type;  // "" when no box of interest is being read
};

// Ends the box being read, keeping what it held.
void FinishBox(JxlDecoder* decoder, BoxReader* box, Metadata* meta) {
    if (box->type.empty()) return;
    std::size_t left = JxlDecoderReleaseBoxBuffer(decoder);
    box->bytes.resize(box->bytes.size() - left);
    if (box->type == "Exif" && meta->exif.empty()) meta->exif = ExifFromBox(box->bytes);
    if (box->type == "xml " && meta->xmp.empty())
        meta->xmp.assign(box->bytes.begin(), box->bytes.end());
    box->type.clear();
    box->bytes.clear();
}

bool IsLinearSrgb(const JxlColorEncoding& c) {
    return (c.color_space == JXL_COLOR_SPACE_RGB || c.color_space == JXL_COLOR_SPACE_GRAY) &&
           c.white_point == JXL_WHITE_POINT_D65 &&
           (c.color_space == JXL_COLOR_SPACE_GRAY || c.primaries == JXL_PRIMARIES_SRGB) &&
           c.transfer_function == JXL_TRANSFER_FUNCTION_LINEAR;
}

// Linear samples at 16 bits onto the sRGB curve, alpha left as it is.
void ToSrgbCurve(Image* image) {
    std::vector<std::uint16_t> curve(65536);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        double v = double(i) / 65535.0;
        double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
        curve[i] = static_cast<std::uint16_t>(std::lround(std::min(1.0, s) * 65535.0));
    }
    std::size_t channels = std::size_t(image->channels);
    bool alpha = channels == 2 || channels == 4;
    for (std::size_t i = 0; i < image->wide.size(); ++i) {
        if (alpha && i % channels == channels - 1) continue;
        image->wide[i] = curve[image->wide[i]];
    }
}

// One decode as libjxl's events come: the picture's basic info and the pixel format asked for,
// the box being read, and whether the samples are linear light. The events' steps, in the order
// libjxl gives them: TakeBasicInfo, TakeColourEncoding, SetImageBuffer, with StartBox and GrowBox
// for the boxes around them; FinishPicture once libjxl is done.
struct JxlRead {
    JxlDecoder* decoder = nullptr;
    Image* image = nullptr;
    std::string* fault = nullptr;
    JxlBasicInfo info = {};
    JxlPixelFormat format = {0, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    BoxReader box;
    bool done = false, failed = false, linear = false;
};

void TakeBasicInfo(JxlRead* read) {
    JxlBasicInfo& info = read->info;
    JxlDecoderGetBasicInfo(read->decoder, &info);
    int channels = int(info.num_color_channels) + (info.alpha_bits > 0 ? 1 : 0);
    bool wide = info.bits_per_sample > 8;
    read->format = {std::uint32_t(channels), wide ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8,
                    JXL_NATIVE_ENDIAN, 0};
    read->failed =
        !StartPicture(read->image, int(info.xsize), int(info.ysize), channels, wide, read->fault);
}

// The pixels' own colour space: a profile unless it is sRGB, which goes unsaid.
void TakeColourEncoding(JxlRead* read) {
    Image* image = read->image;
    Metadata& meta = image->metadata;
    JxlColorEncoding encoding;
    bool encoded = DataEncoding(read->decoder, &encoding);
    bool srgb = encoded && IsSrgb(encoding);
    read->linear = encoded && IsLinearSrgb(encoding);
    if (read->linear && image->wide.empty()) {
        // Eight bits of linear light band in the shadows: read at 16.
        read->format.data_type = JXL_TYPE_UINT16;
        read->failed = !StartPicture(image, int(read->info.xsize), int(read->info.ysize),
                                     int(read->format.num_channels), true, read->fault);
    }
    srgb = srgb || read->linear;
    std::size_t iccSize = 0;
    if (!srgb && DataProfileSize(read->decoder, &iccSize)) {
        meta.icc.resize(iccSize);
        if (!DataProfile(read->decoder, meta.icc.data(), iccSize)) {
            meta.icc.clear();
        }
    }
}

void SetImageBuffer(JxlRead* read) {
    Image* image = read->image;
    void* out = image->wide.empty() ? static_cast<void*>(image->pixels.data())
                                    : static_cast<void*>(image->wide.data());
    std::size_t bytes = image->wide.empty() ? image->pixels.size() : image->wide.size() * 2;
    read->failed =
        JxlDecoderSetImageOutBuffer(read->decoder, &read->format, out, bytes) != JXL_DEC_SUCCESS;
    if (read->failed) *read->fault = Damaged(kJxlFormat, "the decoder takes no buffer");
}

// A box begins: the one before it ends, and an Exif or XMP box is read into a buffer of its own.
void StartBox(JxlRead* read) {
    BoxReader& box = read->box;
    FinishBox(read->decoder, &box, &read->image->metadata);
    JxlBoxType type;
    if (JxlDecoderGetBoxType(read->decoder, type, JXL_TRUE) == JXL_DEC_SUCCESS) {
        std::string name(type, 4);
        if (name == "Exif" || name == "xml ") {
            box.type = name;
            box.bytes.resize(1 << 16);
            JxlDecoderSetBoxBuffer(read->decoder, box.bytes.data(), box.bytes.size());
        }
    }
}

// The box's buffer is full: twice the room, the rest of the box to go after what it holds.
void GrowBox(JxlRead* read) {
    BoxReader& box = read->box;
    std::size_t left = JxlDecoderReleaseBoxBuffer(read->decoder);
    std::size_t used = box.bytes.size() - left;
    box.bytes.resize(box.bytes.size() * 2);
    JxlDecoderSetBoxBuffer(read->decoder, box.bytes.data() + used, box.bytes.size() - used);
}

void OnEvent(JxlRead* read, JxlDecoderStatus status) {
    switch (status) {
        case JXL_DEC_BASIC_INFO:
            TakeBasicInfo(read);
            break;
        case JXL_DEC_COLOR_ENCODING:
            TakeColourEncoding(read);
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            SetImageBuffer(read);
            break;
        case JXL_DEC_BOX:
            StartBox(read);
            break;
        case JXL_DEC_BOX_NEED_MORE_OUTPUT:
            GrowBox(read);
            break;
        case JXL_DEC_FULL_IMAGE:
            // The first frame is the picture; the boxes that follow it are read on.
            if (read->info.have_animation) {
                read->image->metadata.notes.push_back(
                    "only the first frame of its animation is used");
                read->done = true;
            }
            break;
        case JXL_DEC_SUCCESS:
            FinishBox(read->decoder, &read->box, &read->image->metadata);
            read->done = true;
            break;
        case JXL_DEC_NEED_MORE_INPUT:
            *read->fault =
                Damaged(kJxlFormat,
                        read->image->pixels.empty() ? "ends early, in its header" : "ends early");
            read->failed = true;
            break;
        default:
            *read->fault = Damaged(kJxlFormat, "its data does not decode");
            read->failed = true;
            break;
    }
}

// The samples decoded: on the sRGB curve, at 8 bits beside 16, and marked upright, as libjxl
// turned them.
bool FinishPicture(const JxlRead& read) {
    Image* image = read.image;
    if (image->pixels.empty()) {
        *read.fault = Damaged(kJxlFormat, "it has no picture");
        return false;
    }
    if (read.linear) ToSrgbCurve(image);
    if (!image->wide.empty()) {
        // libjxl gives every depth above 8 bits scaled to the full 16-bit range.
        for (std::size_t i = 0; i < image->wide.size(); ++i)
            image->pixels[i] = To8(image->wide[i]);
    }
    Metadata& meta = image->metadata;
    meta.orientation = 1;
    SetExifOrientation(&meta.exif, 1);
    return true;
}

bool DecodeJxl(const unsigned char* data, std::size_t size, const ReadRequest&, Image* image,
               std::string* fault) {
    JxlDecoder* decoder = JxlDecoderCreate(nullptr);
    if (decoder == nullptr) {
        *fault = "memory short for the JPEG XL decoder";
        return false;
    }
    JxlDecoderSubscribeEvents(
        decoder, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE | JXL_DEC_BOX);
    JxlDecoderSetDecompressBoxes(decoder, JXL_TRUE);
    JxlDecoderSetInput(decoder, data, size);
    JxlDecoderCloseInput(decoder);
    JxlRead read;
    read.decoder = decoder;
    read.image = image;
    read.fault = fault;
    while (!read.done && !read.failed)
        OnEvent(&read, JxlDecoderProcessInput(decoder));
    JxlDecoderDestroy(decoder);
    return !read.failed && FinishPicture(read);
}

// cjxl's mapping from a JPEG-like quality to a Butteraugli distance.
float Distance(int quality) {
    if (quality >= 30) return 0.1f + float(100 - quality) * 0.09f;
    return 6.4f + std::pow(2.5f, float(30 - quality) / 5.0f) / 6.25f;
}

bool Check(JxlEncoderStatus status, const char* step, std::string* error) {
    if (status == JXL_ENC_SUCCESS) return true;
    *error = std::string("the JPEG XL encoder failed: ") + step;
    return false;
}

// The picture's size, channels, depth and orientation as libjxl's basic info; its original
// profile is used when lossless or when the picture has a profile of its own.
JxlBasicInfo BasicInfoOf(const Image& image, bool lossless) {
    const Metadata& meta = image.metadata;
    bool alpha = image.channels == 2 || image.channels == 4;
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = std::uint32_t(image.width);
    info.ysize = std::uint32_t(image.height);
    info.bits_per_sample = image.wide.empty() ? 8 : 16;
    info.num_color_channels = image.channels >= 3 ? 3 : 1;
    info.num_extra_channels = alpha ? 1 : 0;
    info.alpha_bits = alpha ? info.bits_per_sample : 0;
    info.uses_original_profile = lossless || !meta.icc.empty() ? JXL_TRUE : JXL_FALSE;
    if (meta.orientation >= 1 && meta.orientation <= 8) {
        info.orientation = static_cast<JxlOrientation>(meta.orientation);
    }
    return info;
}

// The basic info, the alpha channel and the colour space: the picture's profile, else sRGB.
bool SetLayout(JxlEncoder* encoder, const Image& image, const JxlBasicInfo& info,
               std::string* error) {
    bool alpha = image.channels == 2 || image.channels == 4;
    bool ok = Check(JxlEncoderUseBoxes(encoder), "boxes", error) &&
              Check(JxlEncoderSetBasicInfo(encoder, &info), "basic info", error);
    if (ok && alpha) {
        JxlExtraChannelInfo extra;
        JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_ALPHA, &extra);
        extra.bits_per_sample = info.bits_per_sample;
        ok = Check(JxlEncoderSetExtraChannelInfo(encoder, 0, &extra), "alpha", error);
    }
    const std::vector<unsigned char>& icc = image.metadata.icc;
    if (ok && !icc.empty()) {
        ok = Check(JxlEncoderSetICCProfile(encoder, icc.data(), icc.size()), "profile", error);
    } else if (ok) {
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, image.channels <= 2 ? JXL_TRUE : JXL_FALSE);
        ok = Check(JxlEncoderSetColorEncoding(encoder, &srgb), "colour encoding", error);
    }
    return ok;
}

// The EXIF and XMP boxes, then no more.
bool AddBoxes(JxlEncoder* encoder, const Metadata& meta, std::string* error) {
    bool ok = true;
    if (!meta.exif.empty()) {
        std::vector<unsigned char> box = {0, 0, 0, 0};  // the TIFF header follows at once
        box.insert(box.end(), meta.exif.begin(), meta.exif.end());
        ok = Check(JxlEncoderAddBox(encoder, "Exif", box.data(), box.size(), JXL_FALSE), "EXIF",
                   error);
    }
    if (ok && !meta.xmp.empty()) {
        ok = Check(JxlEncoderAddBox(encoder, "xml ",
                                    reinterpret_cast<const std::uint8_t*>(meta.xmp.data()),
                                    meta.xmp.size(), JXL_FALSE),
                   "XMP", error);
    }
    if (ok) JxlEncoderCloseBoxes(encoder);
    return ok;
}

// The one frame, lossless at quality 100, else at the quality's distance.
bool AddFrame(JxlEncoder* encoder, const Image& image, const WriteOptions& options,
              std::string* error) {
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    bool ok = options.quality >= 100
                  ? Check(JxlEncoderSetFrameLossless(settings, JXL_TRUE), "lossless", error)
                  : Check(JxlEncoderSetFrameDistance(settings, Distance(options.quality)),
                          "distance", error);
    bool wide = !image.wide.empty();
    JxlPixelFormat format = {std::uint32_t(image.channels), wide ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8,
                             JXL_NATIVE_ENDIAN, 0};
    if (ok && wide) {
        std::vector<std::uint16_t> samples(image.wide.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = Wide16(image, i);
        ok = Check(JxlEncoderAddImageFrame(settings, &format, samples.data(), samples.size() * 2),
                   "frame", error);
    } else if (ok) {
        ok = Check(
            JxlEncoderAddImageFrame(settings, &format, image.pixels.data(), image.pixels.size()),
            "frame", error);
    }
    return ok;
}

// The coded file, into out, in a buffer that doubles as libjxl asks for more.
bool TakeOutput(JxlEncoder* encoder, std::vector<unsigned char>* out, std::string* error) {
    JxlEncoderCloseInput(encoder);
    out->resize(1 << 16);
    std::uint8_t* next = out->data();
    std::size_t room = out->size();
    bool ok = false;
    for (;;) {
        JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &room);
        if (status != JXL_ENC_NEED_MORE_OUTPUT) {
            ok = Check(status, "output", error);
            break;
        }
        std::size_t used = std::size_t(next - out->data());
        out->resize(out->size() * 2);
        next = out->data() + used;
        room = out->size() - used;
    }
    out->resize(std::size_t(next - out->data()));
    return ok;
}

bool EncodeJxl(const Image& image, const WriteOptions& options, FILE* file, std::string* error) {
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    if (encoder == nullptr) {
        *error = "memory short for the JPEG XL encoder";
        return false;
    }
    JxlBasicInfo info = BasicInfoOf(image, options.quality >= 100);
    std::vector<unsigned char> out;
    bool ok = SetLayout(encoder, image, info, error) && AddBoxes(encoder, image.metadata, error) &&
              AddFrame(encoder, image, options, error) && TakeOutput(encoder, &out, error);
    JxlEncoderDestroy(encoder);
    return ok && WriteAll(file, out.data(), out.size(), error);
}

bool SniffJxl(const unsigned char* data, std::size_t size) {
    // A bare codestream, or the container's signature box.
    return StartsWith(data, size, "\xFF\x0A", 2) ||
           StartsWith(data, size, "\0\0\0\x0CJXL \x0D\x0A\x87\x0A", 12);
}

constexpr FormatExtension kExtensions[] = {{"jxl", 0, true}};

}  // namespace

const PictureFormat kJxlFormat = {
    "JPEG XL",
    "JPEG XL",
    kExtensions,
    sizeof kExtensions / sizeof kExtensions[0],
    SniffJxl,
    nullptr,  // the size lies in bit-packed header fields: the decoder reads it
    DecodeJxl,
    EncodeJxl,
    /* grey, alpha, wide, icc, exif, xmp, frames */ {true, true, true, true, true, true, false},
    /* pictures a file, encoder bytes, quality, lossless at 100, keeps blocks,
       media type */
    {0, 44, true, true, false, "image/jxl"},
};

#endif  // BUTTON_HAVE_JXL
