// image.h: a decoded picture as the host keeps it while the module works on it.
//
// pixels holds 8 bits a channel, rows top first (as stored in the file, before any turn), packed
// with no padding: grey (1), grey and alpha (2), red green blue (3) or red green blue alpha (4).
// The module works on these. A file with 16 bits a channel also keeps its own samples in wide,
// in the same layout, so that a writer that holds 16 bits can give back the input's value
// wherever the filter left a sample as it was (see picture_depth.h).
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pictures/kept_source.h"
#include "pictures/picture_metadata.h"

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
    KeptSource kept;       // what the writer may reuse of the input file
    ChangedCells changed;  // what the filter changed, for that writer
    // The pictures after this one, in a file of several (see FormatHolds::frames), each whole and
    // with its own size, channels and depth: an animation's frames as they are seen, composed on
    // its canvas, or a document's pages. Read only when the read asks for them (ReadRequest::
    // frames, for an output that holds them); else the readers note that only the first is used.
    std::vector<Image> frames;
    int delayMs = 0;  // how long an animation shows this frame
    int loops = 0;    // on the first frame: how many times the animation plays, 0 for ever
};

void FreeImage(Image* image);
