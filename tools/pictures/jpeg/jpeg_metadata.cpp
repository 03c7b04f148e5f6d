// jpeg_metadata.cpp: the ICC profile, EXIF, XMP, IPTC, comments and resolution of a JPEG, both
// ways (see jpeg_metadata.h).
//
// IPTC lives in APP13 as one resource of a Photoshop block; only that resource is carried (the
// block's others describe Photoshop's state of the picture, such as its thumbnail, which the
// bevel makes stale).
#include "pictures/jpeg/jpeg_metadata.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kExifName[] = "Exif\0";  // with the terminator: six bytes
constexpr std::size_t kExifNameSize = 6;
constexpr char kXmpName[] = "http://ns.adobe.com/xap/1.0/";  // and a zero byte
constexpr std::size_t kXmpNameSize = sizeof kXmpName;
constexpr std::size_t kMarkerMost = 65533;          // a marker segment's payload
constexpr char kPhotoshopName[] = "Photoshop 3.0";  // and a zero byte
constexpr std::size_t kPhotoshopNameSize = sizeof kPhotoshopName;
constexpr unsigned kIptcResource = 0x0404;

std::uint32_t Be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The IPTC resource's data from a Photoshop block: resources of "8BIM", a 16-bit id, a Pascal
// name padded to an even length, a 32-bit size and the data padded to even. Empty when it has
// none, or the block stops making sense first.
std::vector<unsigned char> IptcFromPhotoshop(const std::vector<unsigned char>& block) {
    std::size_t at = 0, size = block.size();
    while (size - at >= 12 && std::memcmp(&block[at], "8BIM", 4) == 0) {
        unsigned id = unsigned(block[at + 4]) << 8 | block[at + 5];
        std::size_t name = 1 + block[at + 6];
        name += name & 1;
        if (size - at - 6 < name + 4) break;
        std::size_t dataAt = at + 6 + name + 4;
        std::uint32_t length = Be32(&block[dataAt - 4]);
        if (length > size - dataAt) break;
        if (id == kIptcResource) {
            return std::vector<unsigned char>(block.begin() + dataAt,
                                              block.begin() + dataAt + length);
        }
        at = dataAt + length + (length & 1);
    }
    return {};
}

bool Starts(const jpeg_saved_marker_ptr m, const char* name, std::size_t n) {
    return m->data_length >= n && std::memcmp(m->data, name, n) == 0;
}

}  // namespace

void KeepJpegMetadataMarkers(j_decompress_ptr cinfo) {
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_save_markers(cinfo, JPEG_APP0 + 13, 0xFFFF);
    jpeg_save_markers(cinfo, JPEG_COM, 0xFFFF);
}

void TakeJpegMetadata(j_decompress_ptr cinfo, Metadata* meta) {
    std::vector<unsigned char> photoshop;  // a large block runs on through further segments
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m != nullptr; m = m->next) {
        if (m->marker == JPEG_APP0 + 13 && Starts(m, kPhotoshopName, kPhotoshopNameSize)) {
            photoshop.insert(photoshop.end(), m->data + kPhotoshopNameSize,
                             m->data + m->data_length);
        }
        if (m->marker == JPEG_APP0 + 1 && Starts(m, kExifName, kExifNameSize) &&
            meta->exif.empty()) {
            meta->exif.assign(m->data + kExifNameSize, m->data + m->data_length);
        } else if (m->marker == JPEG_APP0 + 1 && Starts(m, kXmpName, kXmpNameSize)) {
            meta->xmp.assign(reinterpret_cast<const char*>(m->data) + kXmpNameSize,
                             m->data_length - kXmpNameSize);
        } else if (m->marker == JPEG_COM) {
            meta->texts.push_back(
                {"Comment", std::string(reinterpret_cast<const char*>(m->data), m->data_length)});
        }
    }
    meta->iptc = IptcFromPhotoshop(photoshop);
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    if (jpeg_read_icc_profile(cinfo, &icc, &iccLength) && icc != nullptr) {
        meta->icc.assign(icc, icc + iccLength);
    }
    std::free(icc);
    if (cinfo->saw_JFIF_marker && cinfo->X_density > 0 && cinfo->Y_density > 0) {
        double scale = cinfo->density_unit == 1 ? 1.0 : cinfo->density_unit == 2 ? 2.54 : 0.0;
        meta->dpiX = cinfo->X_density * scale;
        meta->dpiY = cinfo->Y_density * scale;
    }
}

namespace {

void WriteMarker(j_compress_ptr cinfo, int marker, const char* name, std::size_t nameSize,
                 const unsigned char* data, std::size_t size) {
    if (nameSize + size > kMarkerMost) return;  // does not fit one segment: left out
    jpeg_write_m_header(cinfo, marker, static_cast<unsigned int>(nameSize + size));
    for (std::size_t i = 0; i < nameSize; ++i)
        jpeg_write_m_byte(cinfo, static_cast<unsigned char>(name[i]));
    for (std::size_t i = 0; i < size; ++i)
        jpeg_write_m_byte(cinfo, data[i]);
}

// The IPTC records as the one resource of a Photoshop block with no name, written straight into
// the marker: nothing is allocated where libjpeg may jump out.
void WriteIptcMarker(j_compress_ptr cinfo, const std::vector<unsigned char>& iptc) {
    std::size_t pad = iptc.size() & 1;
    std::size_t size = kPhotoshopNameSize + 12 + iptc.size() + pad;
    if (size > kMarkerMost) return;  // does not fit one segment: left out
    jpeg_write_m_header(cinfo, JPEG_APP0 + 13, static_cast<unsigned int>(size));
    for (std::size_t i = 0; i < kPhotoshopNameSize; ++i)
        jpeg_write_m_byte(cinfo, static_cast<unsigned char>(kPhotoshopName[i]));
    const unsigned char resource[8] = {'8', 'B', 'I', 'M', kIptcResource >> 8, kIptcResource & 0xFF,
                                       0,   0};
    for (unsigned char c : resource)
        jpeg_write_m_byte(cinfo, c);
    auto length = static_cast<std::uint32_t>(iptc.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        jpeg_write_m_byte(cinfo, static_cast<unsigned char>(length >> shift));
    for (unsigned char c : iptc)
        jpeg_write_m_byte(cinfo, c);
    if (pad != 0) jpeg_write_m_byte(cinfo, 0);
}

}  // namespace

void SetJpegDensity(j_compress_ptr cinfo, const Metadata& meta) {
    if (meta.dpiX > 0 && meta.dpiY > 0 && meta.dpiX < 65535.5 && meta.dpiY < 65535.5) {
        cinfo->density_unit = 1;
        cinfo->X_density = static_cast<UINT16>(meta.dpiX + 0.5);
        cinfo->Y_density = static_cast<UINT16>(meta.dpiY + 0.5);
    }
}

void WriteJpegMarkers(j_compress_ptr cinfo, const Metadata& meta) {
    if (!meta.exif.empty()) {
        WriteMarker(cinfo, JPEG_APP0 + 1, kExifName, kExifNameSize, meta.exif.data(),
                    meta.exif.size());
    }
    if (!meta.icc.empty()) {
        jpeg_write_icc_profile(cinfo, meta.icc.data(), static_cast<unsigned int>(meta.icc.size()));
    }
    if (!meta.xmp.empty()) {
        WriteMarker(cinfo, JPEG_APP0 + 1, kXmpName, kXmpNameSize,
                    reinterpret_cast<const unsigned char*>(meta.xmp.data()), meta.xmp.size());
    }
    if (!meta.iptc.empty()) WriteIptcMarker(cinfo, meta.iptc);
    for (const PictureText& text : meta.texts) {
        std::string comment = text.key == "Comment" ? text.value : text.key + ": " + text.value;
        WriteMarker(cinfo, JPEG_COM, "", 0, reinterpret_cast<const unsigned char*>(comment.data()),
                    comment.size());
    }
}
