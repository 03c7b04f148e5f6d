// image_read.cpp: one file, its format and size found from its first bytes, then read whole into
// memory (no more than its picture can need) and handed to the reader of its format.
#include "pictures/picture_read.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "pictures/exif_orientation.h"
#include "pictures/picture_format.h"
#include "pictures/picture_limits.h"

namespace {

// The size of any picture this program reads lies within its first bytes, except for a JPEG's
// that follows long application data, or a TIFF's whose directory comes after its pixels; such a
// file's size is then learnt by decoding it.
constexpr std::size_t kHeaderBytes = 1 << 20;

// Appends up to most bytes of the file to bytes; false when reading fails.
template <typename Bytes>
bool ReadBytes(FILE* file, std::size_t most, Bytes* bytes) {
    std::size_t start = bytes->size();
    bytes->resize(start + most);
    std::size_t count = std::fread(bytes->data() + start, 1, most, file);
    bytes->resize(start + count);
    return std::ferror(file) == 0;
}

std::int64_t FileSize(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(file);
    std::rewind(file);
    return size;
}

// "starts with 3c 68 74 6d ("<htm")", for a file of no format this program reads.
std::string StartText(const Samples<unsigned char>& bytes) {
    if (bytes.empty()) return "the file is empty";
    std::string hex, text;
    static const char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 8); ++i) {
        if (i > 0) hex += ' ';
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 15];
        text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
    }
    return "starts with " + hex + " (\"" + text + "\")";
}

std::string TooManyBytes(std::int64_t most, bool byPicture, int width, int height) {
    std::string picture =
        byPicture ? "a " + std::to_string(width) + " x " + std::to_string(height) + " picture"
                  : "a picture at the --max-pixels limit";
    return "holds more bytes than " + picture + " needs (at most " + std::to_string(most) +
           "); refused";
}

// Appends the rest of the stream, in growing steps, up to most bytes in all; false when reading
// fails. *over says whether there was more than most.
bool ReadRest(FILE* file, std::int64_t most, Samples<unsigned char>* bytes, bool* over) {
    std::size_t step = 1 << 16;
    *over = false;
    for (;;) {
        std::size_t before = bytes->size();
        std::int64_t room = most - std::int64_t(before);
        if (room < 0) {
            *over = true;
            return true;
        }
        std::size_t want = std::int64_t(step) > room ? std::size_t(room) + 1 : step;
        if (!ReadBytes(file, want, bytes)) return false;
        if (bytes->size() < before + want) return true;
        if (step < (std::size_t(1) << 26)) step *= 2;
    }
}

// The reason a read failed, for messages: a stream's descriptor that was closed when the program
// started (or opened the other way) reads "it is closed".
std::string ReadFault(int error, bool stream) {
    return stream && error == EBADF ? "it is closed" : std::strerror(error);
}

// The refusals a picture gets from its header alone, before its pixels take memory: one the filter
// cannot take either way up (it may yet be turned upright), one past the pixel limit, and, for a
// file (whose length is known), one whose work would not fit the memory budget. "" for none.
std::string SizeRefusal(const PictureFormat* format, int width, int height, std::int64_t size,
                        const ReadRequest& request) {
    if (!FitsFilter(width, height) && !FitsFilter(height, width)) {
        return TooLargeForFilter(width, height);
    }
    std::string refusal = PixelLimitProblem(width, height);
    if (!refusal.empty() || size < 0) return refusal;
    // A file longer than its picture can need is refused unread below.
    std::int64_t bytes = std::min(size, MostFileBytes(format, true, width, height));
    return MemoryProblem(width, height, bytes, request.output);
}

// A file's bytes as read for its format's reader: the format they are in, whether reading them
// succeeded (else why not: readError) and, when they are not to be decoded, the refusal.
struct FileBytes {
    Samples<unsigned char> bytes;  // left unset before the read fills it
    const PictureFormat* format = nullptr;
    bool read = false;
    int readError = ENOMEM;
    std::string fault;
};

// The format and, for most formats, the size come from the first bytes: a file of no format, or
// of a picture over the limits, is refused before the rest is read. size is the file's length,
// -1 for a stream.
void ReadFileBytes(FILE* file, std::int64_t size, const ReadRequest& request, FileBytes* in) {
    try {
        in->read = ReadBytes(file, kHeaderBytes, &in->bytes);
        in->readError = errno;
        const Samples<unsigned char>& bytes = in->bytes;
        const PictureFormat* format = in->read ? SniffFormat(bytes.data(), bytes.size()) : nullptr;
        in->format = format;
        int width = 0, height = 0;
        bool sized = format != nullptr && format->size != nullptr &&
                     format->size(bytes.data(), bytes.size(), &width, &height);
        std::int64_t most = MostFileBytes(format, sized, width, height);
        bool byPicture = sized && format->facts.picturesAFile > 0;
        if (in->read && format == nullptr) {
            in->fault = "not a picture this program reads: " + StartText(bytes);
        } else if (in->read && sized) {
            in->fault = SizeRefusal(format, width, height, size, request);
        }
        if (in->read && in->fault.empty() && size > most) {
            in->fault = TooManyBytes(most, byPicture, width, height);
        } else if (in->read && in->fault.empty()) {
            bool over = false;
            in->read = ReadRest(file, most, &in->bytes, &over);
            in->readError = errno;
            if (in->read && over) in->fault = TooManyBytes(most, byPicture, width, height);
        }
    } catch (const std::bad_alloc&) {
        in->read = false;
        in->readError = ENOMEM;
    }
}

}  // namespace

bool ReadImage(const PictureInput& input, const ReadRequest& request, Image* image,
               std::string* error) {
    *image = Image();
    FILE* file = input.file;
    FileBytes in;
    ReadFileBytes(file, input.stream ? -1 : FileSize(file), request, &in);
    if (!in.read) {
        *error = input.name + (in.readError == EISDIR
                                   ? ": is a folder, not a picture"
                                   : ": cannot read: " + ReadFault(in.readError, input.stream));
        return false;
    }
    const PictureFormat* format = in.format;
    std::string& fault = in.fault;
    Samples<unsigned char>& bytes = in.bytes;
    if (fault.empty() && !format->decode(bytes.data(), bytes.size(), request, image, &fault)) {
        *image = Image();
    }
    if (!fault.empty()) {
        *image = Image();
        *error = input.name + ": " + fault;
        return false;
    }
    // The file stays only for a writer that may keep its coded blocks; else its bytes go before
    // the filter runs, which would otherwise hold them beside the picture for nothing.
    if (format->facts.keepsBlocks && request.keepBlocks) {
        auto held = std::make_shared<Samples<unsigned char>>(std::move(bytes));
        image->kept.file = held->data();
        image->kept.fileSize = held->size();
        image->kept.owner = std::move(held);
    }
    Metadata& meta = image->metadata;
    if (meta.orientation == 0) meta.orientation = ExifOrientation(meta.exif);
    return true;
}

bool ReadImageSize(FILE* file, int* width, int* height, const PictureFormat** found) {
    std::vector<unsigned char> bytes;
    if (!ReadBytes(file, kHeaderBytes, &bytes)) return false;
    const PictureFormat* format = SniffFormat(bytes.data(), bytes.size());
    if (found != nullptr) *found = format;
    return format != nullptr && format->size != nullptr &&
           format->size(bytes.data(), bytes.size(), width, height);
}

void FreeImage(Image* image) {
    *image = Image();
}
