// heif_codec.cpp: HEIF (HEIC, the HEVC pictures phones take) and AVIF through libheif, read only:
// the primary picture, with its alpha, ICC profile, EXIF and XMP; 10 and 12 bits a channel on the
// 16-bit path (scaled to 16 bits with rounding).
//
// The orientation rule: libheif applies the container's own rotation and mirroring (irot, imir),
// so the decoded pixels are the picture as it is seen. A phone's EXIF block repeats that turn in
// its orientation tag, which readers are to pass over when the container gives one: the picture is
// then marked upright, in its EXIF block too, so that neither this program nor a viewer of its
// output turns it again (and --keep-orientation has no stored rows to keep). A file with no turn
// of its own (heif-enc's from a JPEG keeps the JPEG's EXIF) is stored as its EXIF says, and goes
// by the EXIF orientation as a JPEG does.
#if BUTTON_HAVE_HEIF

#include <libheif/heif.h>

#include <cstring>
#include <vector>

#include "pictures/exif_orientation.h"
#include "pictures/picture_codec.h"
#include "pictures/picture_limits.h"
#include "pictures/picture_read.h"

// Defined at the end of the file; their faults name them before.
extern const PictureFormat kHeifFormat, kAvifFormat;

namespace {

// The file's major brand and its compatible ones, from its leading ftyp box; empty when it has
// none.
std::vector<std::string> Brands(const unsigned char* data, std::size_t size) {
    if (size < 16 || std::memcmp(data + 4, "ftyp", 4) != 0) return {};
    std::size_t boxSize = std::size_t(data[0]) << 24 | std::size_t(data[1]) << 16 |
                          std::size_t(data[2]) << 8 | data[3];
    if (boxSize < 16 || boxSize > size) boxSize = size;
    std::vector<std::string> brands = {std::string(reinterpret_cast<const char*>(data + 8), 4)};
    for (std::size_t at = 16; at + 4 <= boxSize; at += 4)
        brands.emplace_back(reinterpret_cast<const char*>(data + at), 4);
    return brands;
}

bool IsAvif(const std::vector<std::string>& brands) {
    for (const std::string& brand : brands)
        if (brand == "avif" || brand == "avis") return true;
    return false;
}

bool SniffAvif(const unsigned char* data, std::size_t size) {
    std::vector<std::string> brands = Brands(data, size);
    return !brands.empty() &&
           (brands[0] == "avif" || brands[0] == "avis" || (brands[0] == "mif1" && IsAvif(brands)));
}

bool SniffHeif(const unsigned char* data, std::size_t size) {
    std::vector<std::string> brands = Brands(data, size);
    if (brands.empty()) return false;
    static const char* const kBrands[] = {"heic", "heix", "heim", "heis",
                                          "hevc", "hevx", "mif1", "msf1"};
    for (const char* brand : kBrands)
        if (brands[0] == brand) return !IsAvif(brands);
    return false;
}

std::uint32_t Be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Whether the boxes from at to end hold one of type, or a path of boxes down to it (each given
// with the bytes its header has after the size and type: 4 for a full box's version and flags).
bool HasBox(const unsigned char* data, std::size_t at, std::size_t end,
            const std::vector<std::pair<const char*, std::size_t>>& path, std::size_t depth) {
    if (depth >= path.size()) return false;
    while (end - at >= 8) {
        std::size_t size = Be32(data + at);
        if (size < 8 || size > end - at) return false;  // 64-bit and open-ended sizes: not here
        const auto& step = path[depth];
        if (std::memcmp(data + at + 4, step.first, 4) == 0) {
            if (depth + 1 == path.size()) return true;
            std::size_t inside = at + 8 + step.second;
            if (inside <= at + size && HasBox(data, inside, at + size, path, depth + 1))
                return true;
        }
        at += size;
    }
    return false;
}

// Whether the item properties hold a rotation or a mirroring.
bool ContainerTurns(const unsigned char* data, std::size_t size) {
    for (const char* turn : {"irot", "imir"}) {
        if (HasBox(data, 0, size, {{"meta", 4}, {"iprp", 0}, {"ipco", 0}, {turn, 0}}, 0)) {
            return true;
        }
    }
    return false;
}

std::string Fault(const PictureFormat& format, const heif_error& error) {
    std::string text = error.message != nullptr ? error.message : "its data does not decode";
    // No decoder for the file's codec, or a kind of file libheif does not handle: it may be
    // sound.
    if (error.code == heif_error_Unsupported_feature ||
        error.code == heif_error_Unsupported_filetype) {
        return Unsupported(format, text);
    }
    if (error.code == heif_error_Memory_allocation_error) return "memory short for " + text;
    return Damaged(format, text);
}

// The metadata blocks of one type ("Exif", "mime"), each in full.
std::vector<std::vector<unsigned char>> Blocks(const heif_image_handle* handle, const char* type) {
    int count = heif_image_handle_get_number_of_metadata_blocks(handle, type);
    std::vector<heif_item_id> ids(count > 0 ? std::size_t(count) : 0);
    if (count > 0)
        heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), count);
    std::vector<std::vector<unsigned char>> blocks;
    for (heif_item_id id : ids) {
        std::vector<unsigned char> block(heif_image_handle_get_metadata_size(handle, id));
        if (heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok)
            continue;
        if (std::strcmp(type, "mime") == 0) {
            const char* content = heif_image_handle_get_metadata_content_type(handle, id);
            if (content == nullptr || std::strcmp(content, "application/rdf+xml") != 0) continue;
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

void TakeMetadata(const heif_image_handle* handle, bool turned, Metadata* meta) {
    heif_color_profile_type profile = heif_image_handle_get_color_profile_type(handle);
    if (profile == heif_color_profile_type_prof || profile == heif_color_profile_type_rICC) {
        meta->icc.resize(heif_image_handle_get_raw_color_profile_size(handle));
        if (heif_image_handle_get_raw_color_profile(handle, meta->icc.data()).code !=
            heif_error_Ok) {
            meta->icc.clear();
        }
    }
    for (const std::vector<unsigned char>& block : Blocks(handle, "Exif")) {
        // Four bytes give where the block's TIFF header starts after them.
        if (block.size() < 4) continue;
        std::size_t skip = std::size_t(block[0]) << 24 | std::size_t(block[1]) << 16 |
                           std::size_t(block[2]) << 8 | block[3];
        if (skip > block.size() - 4) continue;
        meta->exif.assign(block.begin() + 4 + skip, block.end());
        break;
    }
    for (const std::vector<unsigned char>& block : Blocks(handle, "mime")) {
        meta->xmp.assign(block.begin(), block.end());
        break;
    }
    if (turned) {
        meta->orientation = 1;
        SetExifOrientation(&meta->exif, 1);
    }
}

// The decoded picture into image: 8 bits as they are, more scaled to 16.
bool TakePixels(const heif_image* decoded, int bits, bool alpha, Image* image, std::string* fault) {
    int width = heif_image_get_primary_width(decoded);
    int height = heif_image_get_primary_height(decoded);
    int channels = alpha ? 4 : 3;
    bool wide = bits > 8;
    if (!StartPicture(image, width, height, channels, wide, fault)) return false;
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (plane == nullptr) {
        *fault = "the HEIF decoder gave no pixels";
        return false;
    }
    std::size_t rowSamples = std::size_t(width) * channels;
    std::uint32_t most = (1u << bits) - 1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = plane + std::size_t(y) * stride;
        if (!wide) {
            std::memcpy(&image->pixels[y * rowSamples], row, rowSamples);
            continue;
        }
        for (std::size_t i = 0; i < rowSamples; ++i) {
            std::uint32_t v = std::uint32_t(row[2 * i]) | std::uint32_t(row[2 * i + 1]) << 8;
            if (v > most) v = most;
            auto v16 = static_cast<std::uint16_t>((v * 65535u + most / 2) / most);
            image->wide[y * rowSamples + i] = v16;
            image->pixels[y * rowSamples + i] =
                static_cast<unsigned char>((v16 * 255u + 32767u) / 65535u);
        }
    }
    return true;
}

bool Decode(const PictureFormat& format, const unsigned char* data, std::size_t size, Image* image,
            std::string* fault) {
    heif_context* context = heif_context_alloc();
    if (context == nullptr) {
        *fault = "memory short for the HEIF decoder";
        return false;
    }
    heif_image_handle* handle = nullptr;
    heif_image* decoded = nullptr;
    heif_error error = heif_context_read_from_memory_without_copy(context, data, size, nullptr);
    if (error.code == heif_error_Ok)
        error = heif_context_get_primary_image_handle(context, &handle);
    bool done = false;
    int width = handle != nullptr ? heif_image_handle_get_width(handle) : 0;
    int height = handle != nullptr ? heif_image_handle_get_height(handle) : 0;
    std::string limit = error.code == heif_error_Ok ? PixelLimitProblem(width, height) : "";
    if (error.code == heif_error_Ok && !FitsFilter(width, height) && !FitsFilter(height, width)) {
        // Refused before libheif allocates the decoded picture.
        *fault = TooLargeForFilter(width, height);
    } else if (!limit.empty()) {
        *fault = limit;
    } else if (error.code == heif_error_Ok) {
        int bits = heif_image_handle_get_luma_bits_per_pixel(handle);
        bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
        bool wide = bits > 8;
        heif_chroma chroma =
            wide ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                 : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
        error = heif_decode_image(handle, &decoded, heif_colorspace_RGB, chroma, nullptr);
        if (error.code == heif_error_Ok) {
            done = TakePixels(decoded, wide ? bits : 8, alpha, image, fault);
            if (done) TakeMetadata(handle, ContainerTurns(data, size), &image->metadata);
        } else {
            *fault = Fault(format, error);
        }
    } else {
        *fault = Fault(format, error);
    }
    int pictures = heif_context_get_number_of_top_level_images(context);
    if (done && pictures > 1) {
        image->metadata.notes.push_back("only the primary picture of its " +
                                        std::to_string(pictures) + " is used");
    }
    if (decoded != nullptr) heif_image_release(decoded);
    if (handle != nullptr) heif_image_handle_release(handle);
    heif_context_free(context);
    return done;
}

bool DecodeHeif(const unsigned char* data, std::size_t size, const ReadRequest&, Image* image,
                std::string* fault) {
    return Decode(kHeifFormat, data, size, image, fault);
}

bool DecodeAvif(const unsigned char* data, std::size_t size, const ReadRequest&, Image* image,
                std::string* fault) {
    return Decode(kAvifFormat, data, size, image, fault);
}

}  // namespace

const PictureFormat kHeifFormat = {
    "HEIF",
    "HEIF (HEIC)",
    nullptr,
    0,
    SniffHeif,
    nullptr,  // the size is in the item properties: the decoder reads it
    DecodeHeif,
    nullptr,
    /* grey, alpha, wide, icc, exif, xmp, frames */ {false, true, true, true, true, true, false},
    /* pictures a file, encoder bytes, quality, lossless at 100, keeps blocks,
       media type */
    {0, 1, false, false, false, "image/heic"},
};

const PictureFormat kAvifFormat = {
    "AVIF",
    "AVIF",
    nullptr,
    0,
    SniffAvif,
    nullptr,
    DecodeAvif,
    nullptr,
    /* grey, alpha, wide, icc, exif, xmp, frames */ {false, true, true, true, true, true, false},
    /* pictures a file, encoder bytes, quality, lossless at 100, keeps blocks,
       media type */
    {0, 1, false, false, false, "image/avif"},
};

#endif  // BUTTON_HAVE_HEIF
