// png_chunks.cpp: the chunks of metadata a PNG carries beside its pixels, both ways: the ICC
// profile (iCCP), EXIF (eXIf), XMP (an iTXt of Adobe's keyword), the other texts (tEXt, zTXt,
// iTXt), the resolution (pHYs, kept only in metres) and the colour chunks (gAMA, cHRM, sRGB),
// which pass through as numbers for the writer to put back.
#include <string>

#include "pictures/png/png_codec.h"

namespace {

constexpr char kXmpKey[] = "XML:com.adobe.xmp";

void TakeTexts(png_structp png, png_infop info, Metadata* meta) {
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    for (int i = 0; i < count; ++i) {
        std::string key = texts[i].key;
        std::string value(texts[i].text, texts[i].compression >= PNG_ITXT_COMPRESSION_NONE
                                             ? texts[i].itxt_length
                                             : texts[i].text_length);
        if (key == kXmpKey) {
            meta->xmp = value;
        } else {
            bool compressed = texts[i].compression == PNG_TEXT_COMPRESSION_zTXt ||
                              texts[i].compression == PNG_ITXT_COMPRESSION_zTXt;
            meta->texts.push_back({key, value, compressed});
        }
    }
}

void TakeColourChunks(png_structp png, png_infop info, Metadata* meta) {
    png_fixed_point gamma = 0;
    if (png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA_fixed(png, info, &gamma)) {
        meta->hasGamma = true;
        meta->gamma = static_cast<std::uint32_t>(gamma);
    }
    png_fixed_point c[8];
    if (png_get_valid(png, info, PNG_INFO_cHRM) &&
        png_get_cHRM_fixed(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7])) {
        meta->hasChromaticities = true;
        for (int i = 0; i < 8; ++i)
            meta->chromaticities[i] = static_cast<std::uint32_t>(c[i]);
    }
    int intent = 0;
    if (png_get_valid(png, info, PNG_INFO_sRGB) && png_get_sRGB(png, info, &intent)) {
        meta->srgbIntent = intent;
    }
}

// A text as libpng is to write it: ASCII as tEXt or zTXt, anything else as iTXt (compressed or
// not), so that a text that came compressed goes out compressed (a 7 KB zTXt that inflates to
// 7 MB stays 7 KB).
png_text TextChunk(const std::string& key, const std::string& value, bool compressed) {
    png_text text = {};
    bool ascii = true;
    for (unsigned char c : value)
        ascii = ascii && c < 0x80;
    if (ascii) {
        text.compression = compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
    } else {
        text.compression = compressed ? PNG_ITXT_COMPRESSION_zTXt : PNG_ITXT_COMPRESSION_NONE;
    }
    text.key = const_cast<char*>(key.c_str());
    text.text = const_cast<char*>(value.c_str());
    if (ascii) {
        text.text_length = value.size();
    } else {
        text.itxt_length = value.size();
    }
    return text;
}

}  // namespace

void TakePngMetadata(png_structp png, png_infop info, Metadata* meta) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && length > 0) {
        meta->icc.assign(profile, profile + length);
    }
    png_uint_32 exifLength = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifLength, &exif) && exifLength > 0) {
        meta->exif.assign(exif, exif + exifLength);
    }
    TakeTexts(png, info, meta);
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER) {
        meta->dpiX = x * kMetresPerInch;
        meta->dpiY = y * kMetresPerInch;
    }
    TakeColourChunks(png, info, meta);
}

std::vector<png_text> PngTexts(const Metadata& meta) {
    std::vector<png_text> texts;
    for (const PictureText& t : meta.texts) {
        // A PNG keyword is 1 to 79 bytes.
        if (!t.key.empty() && t.key.size() <= 79) {
            texts.push_back(TextChunk(t.key, t.value, t.compressed));
        }
    }
    static const std::string kXmp = kXmpKey;
    if (!meta.xmp.empty()) {
        texts.push_back(TextChunk(kXmp, meta.xmp, false));
        texts.back().compression = PNG_ITXT_COMPRESSION_NONE;
        texts.back().itxt_length = meta.xmp.size();
        texts.back().text_length = 0;
    }
    return texts;
}

void PutPngMetadata(png_structp png, png_infop info, const Metadata& meta,
                    const std::vector<png_text>& texts) {
    if (!meta.icc.empty()) {
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, meta.icc.data(),
                     static_cast<png_uint_32>(meta.icc.size()));
    }
    if (!meta.exif.empty()) {
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(meta.exif.size()),
                       const_cast<png_bytep>(meta.exif.data()));
    }
    if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    if (meta.dpiX > 0 && meta.dpiY > 0) {
        png_set_pHYs(png, info, static_cast<png_uint_32>(meta.dpiX / kMetresPerInch + 0.5),
                     static_cast<png_uint_32>(meta.dpiY / kMetresPerInch + 0.5),
                     PNG_RESOLUTION_METER);
    }
    if (meta.hasGamma) png_set_gAMA_fixed(png, info, static_cast<png_fixed_point>(meta.gamma));
    if (meta.hasChromaticities) {
        const std::uint32_t* c = meta.chromaticities;
        png_set_cHRM_fixed(png, info, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    }
    if (meta.srgbIntent >= 0) png_set_sRGB(png, info, meta.srgbIntent);
}
