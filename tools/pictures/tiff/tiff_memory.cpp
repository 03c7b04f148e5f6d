// tiff_memory.cpp: libtiff over a file in memory, both ways: the read, write, seek and size
// procedures of its client interface over TiffMemory, with no mapping, and the handlers that keep
// its first error or warning for the fault message instead of printing it.
//
// libtiff's errors and warnings both make the file a fault, except its notes about private tags
// it does not know, which many good files carry.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pictures/tiff/tiff_codec.h"

namespace {

int Record(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* faults = static_cast<TiffFaults*>(user);
    if (!faults->any) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        std::snprintf(faults->first, sizeof faults->first, "%s: %s", module ? module : "", text);
        faults->any = true;
    }
    return 1;  // handled: not passed on to the global handlers, which print
}

int RecordWarning(TIFF* tif, void* user, const char* module, const char* format, va_list args) {
    if (std::strstr(format, "Unknown field") != nullptr ||
        std::strstr(format, "unknown field") != nullptr) {
        return 1;
    }
    return Record(tif, user, module, format, args);
}

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* m = static_cast<TiffMemory*>(handle);
    if (m->data == nullptr) {
        std::uint64_t n = m->at < m->size ? std::min<std::uint64_t>(size, m->size - m->at) : 0;
        std::memcpy(buffer, m->out->data() + m->at, n);
        m->at += n;
        return static_cast<tmsize_t>(n);
    }
    std::uint64_t n = m->at < m->size ? std::min<std::uint64_t>(size, m->size - m->at) : 0;
    std::memcpy(buffer, m->data + m->at, n);
    m->at += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* m = static_cast<TiffMemory*>(handle);
    if (m->out == nullptr) return 0;
    if (m->at + size > m->out->size()) m->out->resize(m->at + size);
    std::memcpy(m->out->data() + m->at, buffer, size);
    m->at += size;
    if (m->at > m->size) m->size = m->at;
    return size;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* m = static_cast<TiffMemory*>(handle);
    std::uint64_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
    m->at = base + offset;
    return m->at;
}

int CloseProc(thandle_t) {
    return 0;
}

toff_t SizeProc(thandle_t handle) {
    return static_cast<TiffMemory*>(handle)->size;
}

int MapProc(thandle_t, void**, toff_t*) {
    return 0;
}

void UnmapProc(thandle_t, void*, toff_t) {}

}  // namespace

TIFF* OpenTiff(TiffMemory* memory, const char* mode, TiffFaults* faults) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, Record, faults);
    TIFFOpenOptionsSetWarningHandlerExtR(options, RecordWarning, faults);
    // No single block above 1 GiB, whatever a damaged directory promises.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(1) << 30);
    TIFF* tif = TIFFClientOpenExt("picture", mode, memory, ReadProc, WriteProc, SeekProc, CloseProc,
                                  SizeProc, MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return tif;
}
