// image.h: a decoded picture as the host keeps it while the module works on it.
//
// pixels holds 8 bits a channel, rows top first (as stored in the file, before any turn), packed
// with no padding: grey (1), grey and alpha (2), red green blue (3) or red green blue alpha (4).
// The module works on these. A file with 16 bits a channel also keeps its own samples in wide,
// in the same layout, so that a writer that holds 16 bits can give back the input's value
// wherever the filter left a sample as it was (see Wide16 in picture_depth.h).
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kept_source.h"
#include "picture_metadata.h"

// Blocks for whole pictures: large ones on huge pages where the system has them, since faulting
// a picture's tens of megabytes in page by page took as long as reading a plain file.
void* AllocateSamples(std::size_t bytes);
void FreeSamples(void* block, std::size_t bytes);
// Advises the whole huge pages of a large block that a library allocated, before it is touched,
// onto huge pages where the system has them (libjpeg's coefficient arrays).
void AdviseHugePages(void* block, std::size_t bytes);

// An allocator whose resize leaves new samples unset: every reader writes each sample (or sets
// what it leaves, see StartPicture's callers), and clearing tens of megabytes first would cost
// as much again.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <typename U>
    UnsetAllocator(const UnsetAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateSamples(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { FreeSamples(p, n * sizeof(T)); }
    template <typename U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using Samples = std::vector<T, UnsetAllocator<T>>;

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;
    Samples<unsigned char> pixels;
    Samples<std::uint16_t> wide;  // empty unless the file had 16 bits a channel
    Metadata metadata;
    KeptSource kept;  // what the writer may reuse of the input file
    // The pictures after this one, in a file of several (see FormatHolds::frames), each whole and
    // with its own size, channels and depth: an animation's frames as they are seen, composed on
    // its canvas, or a document's pages. Read only when framesWanted, which ReadImage's caller
    // sets for an output that holds them; else the readers note that only the first is used.
    std::vector<Image> frames;
    bool framesWanted = false;
    int delayMs = 0;  // how long an animation shows this frame
    int loops = 0;    // on the first frame: how many times the animation plays, 0 for ever
};

// Decodes a PNG, JPEG, GIF (first frame), TIFF (first page), WebP, BMP, TGA or PNM file, chosen
// by its content. false with a message naming the file and the fault when it cannot be opened,
// is no picture this program reads, or is damaged: a file that ends early, fails a checksum its
// format defines, or lies about its size is refused, never patched up.
// With frames, every picture of a file of several (Image::frames).
bool ReadImage(const std::string& path, Image* image, std::string* error, bool frames = false);

// The picture's stored size from the file's first bytes alone, without decoding it. false when
// the file cannot be opened or its size is not found there (ReadImage then decides).
// *format (when given) is the format found.
struct PictureFormat;
bool ReadImageSize(const std::string& path, int* width, int* height,
                   const PictureFormat** format = nullptr);

void FreeImage(Image* image);
