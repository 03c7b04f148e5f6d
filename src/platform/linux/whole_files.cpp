// whole_files.cpp: the whole-file handle functions (_lopen, _lcreat, _lread, _lwrite, _lclose)
// over POSIX descriptors.
//
// A handle is the descriptor itself; HFILE_ERROR (-1) is never a descriptor. Reads and writes move
// everything asked for unless the file ends or the system refuses, and give the count moved, or
// HFILE_ERROR as a UINT when nothing could be moved because of an error.
//
// Two places where POSIX is more permissive than the platform are closed off, because the
// settings code counts on the refusal:
// - A path that names a folder opens on POSIX (read-only) but never as a file on the platform.
// - The platform's read-only attribute stops every caller, an administrator included, while root
//   on POSIX may write any file. A file with no write permission bit for anyone stands for a
//   read-only file and is refused by _lcreat whoever runs it.
// Share modes in _lopen are accepted and not enforced: POSIX has no mandatory sharing, and the
// module never holds a file open while another handle to it is wanted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32.h"

namespace {

constexpr int kAccessMask = 0x0003;         // OF_READ, OF_WRITE or OF_READWRITE
constexpr int kReadOnlyAttribute = 0x0001;  // the attribute _lcreat may give a new file
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

int OpenFlagsFor(int mode) {
    switch (mode & kAccessMask) {
        case OF_WRITE:
            return O_WRONLY;
        case OF_READWRITE:
            return O_RDWR;
        default:
            return O_RDONLY;
    }
}

bool IsFolder(int descriptor) {
    struct stat status;
    return fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}

HFILE Refuse(int descriptor) {
    close(descriptor);
    return HFILE_ERROR;
}

// An existing file, opened for writing and cut to length 0, unless it is marked read-only.
// Truncation waits until the permission bits have been seen on the opened file itself, so a
// refused file keeps its bytes. Devices cannot be truncated and are written as they are.
HFILE ReplaceExisting(LPCSTR path) {
    int descriptor = open(path, O_RDWR | O_CLOEXEC);
    if (descriptor < 0) return HFILE_ERROR;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || (status.st_mode & kAnyWrite) == 0) {
        return Refuse(descriptor);
    }
    if (S_ISREG(status.st_mode) && ftruncate(descriptor, 0) != 0) return Refuse(descriptor);
    return descriptor;
}

}  // namespace

extern "C" {

HFILE WINAPI _lopen(LPCSTR path, int mode) {
    int descriptor = open(path, OpenFlagsFor(mode) | O_CLOEXEC);
    if (descriptor < 0) return HFILE_ERROR;
    if (IsFolder(descriptor)) return Refuse(descriptor);
    return descriptor;
}

// A new file gets the read-only attribute as a mode without write bits; like the platform, the
// handle that creates it may still write to it. Other attributes have no POSIX counterpart.
HFILE WINAPI _lcreat(LPCSTR path, int attribute) {
    mode_t mode = (attribute & kReadOnlyAttribute) ? 0444 : 0666;
    int descriptor = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0) return descriptor;
    if (errno != EEXIST) return HFILE_ERROR;
    return ReplaceExisting(path);
}

UINT WINAPI _lread(HFILE file, LPVOID buffer, UINT bytes) {
    auto* cursor = static_cast<char*>(buffer);
    UINT moved = 0;
    while (moved < bytes) {
        ssize_t count = read(file, cursor + moved, bytes - moved);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return moved > 0 ? moved : static_cast<UINT>(HFILE_ERROR);
        if (count == 0) break;  // the end of the file
        moved += static_cast<UINT>(count);
    }
    return moved;
}

UINT WINAPI _lwrite(HFILE file, LPCCH buffer, UINT bytes) {
    UINT moved = 0;
    while (moved < bytes) {
        ssize_t count = write(file, buffer + moved, bytes - moved);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return moved > 0 ? moved : static_cast<UINT>(HFILE_ERROR);
        moved += static_cast<UINT>(count);
    }
    return moved;
}

HFILE WINAPI _lclose(HFILE file) {
    return close(file) == 0 ? 0 : HFILE_ERROR;
}

}  // extern "C"
