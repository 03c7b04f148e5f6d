// resources.cpp: FindResource, LoadResource and LoadStringA over a module's embedded .res bytes.
//
// A .res file is a sequence of entries, each a header followed by its data, both aligned to 4
// bytes. The header holds the data's size, the header's own size, the type and the name (each a
// 0xFFFF-marked ordinal or a zero-terminated UTF-16 name), then version, flags and language.
// Names compare without regard to ASCII case, and "#123" names ordinal 123, as on the platform.
// A resource handle is the address of its entry; the data stays where it is, as in a mapped image.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/linux/module.h"
#include "platform/win32.h"

namespace {

struct Entry {
    const unsigned char* start;
    std::uint32_t dataSize;
    std::uint32_t headerSize;
    const unsigned char* type;  // in the header
    const unsigned char* name;  // in the header
    WORD language;
};

std::uint32_t Read32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
WORD Read16(const unsigned char* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

// Bytes taken by a type or name field at p, or 0 when it runs past end.
std::size_t IdBytes(const unsigned char* p, const unsigned char* end) {
    if (end - p < 2) return 0;
    if (Read16(p) == 0xFFFF) return end - p < 4 ? 0 : 4;
    for (const unsigned char* q = p; end - q >= 2; q += 2) {
        if (Read16(q) == 0) return static_cast<std::size_t>(q - p) + 2;
    }
    return 0;
}

// Parses the entry at p; false when the bytes do not hold a whole entry.
bool ParseEntry(const unsigned char* p, const unsigned char* end, Entry* entry) {
    if (end - p < 8) return false;
    entry->start = p;
    entry->dataSize = Read32(p);
    entry->headerSize = Read32(p + 4);
    if (entry->headerSize < 24 ||
        std::uint64_t(entry->headerSize) + entry->dataSize > static_cast<std::uint64_t>(end - p)) {
        return false;
    }
    const unsigned char* headerEnd = p + entry->headerSize;
    entry->type = p + 8;
    std::size_t typeBytes = IdBytes(entry->type, headerEnd);
    if (typeBytes == 0) return false;
    entry->name = entry->type + typeBytes;
    std::size_t nameBytes = IdBytes(entry->name, headerEnd);
    if (nameBytes == 0) return false;
    std::size_t fixed = (8 + typeBytes + nameBytes + 3) & ~std::size_t(3);
    if (fixed + 16 > entry->headerSize) return false;
    entry->language = Read16(p + fixed + 6);
    return true;
}

std::size_t EntryBytes(const Entry& entry) {
    return (std::size_t(entry.headerSize) + entry.dataSize + 3) & ~std::size_t(3);
}

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether a type or name field matches what the caller gave (an ordinal, "#n" or a name).
bool IdMatches(const unsigned char* field, LPCSTR wanted) {
    bool fieldIsOrdinal = Read16(field) == 0xFFFF;
    if (IS_INTRESOURCE(wanted) || wanted[0] == '#') {
        unsigned long ordinal =
            IS_INTRESOURCE(wanted) ? static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(wanted))
                                   : std::strtoul(wanted + 1, nullptr, 10);
        return fieldIsOrdinal && Read16(field + 2) == ordinal;
    }
    if (fieldIsOrdinal) return false;
    std::size_t i = 0;
    for (;; ++i) {
        WORD c = Read16(field + 2 * i);
        char w = wanted[i];
        if (c == 0 || w == 0) return c == 0 && w == 0;
        if (c > 0x7F || UpperAscii(static_cast<char>(c)) != UpperAscii(w)) return false;
    }
}

// The entry of a type and name; any language when language is LANG_NEUTRAL.
const unsigned char* FindEntry(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    if (module == nullptr || module->resources == nullptr || type == nullptr || name == nullptr) {
        return nullptr;
    }
    const unsigned char* p = module->resources;
    const unsigned char* end = p + module->resourceBytes;
    Entry entry;
    while (ParseEntry(p, end, &entry)) {
        bool languageMatches = language == LANG_NEUTRAL || entry.language == language;
        if (languageMatches && IdMatches(entry.type, type) && IdMatches(entry.name, name)) {
            return entry.start;
        }
        std::size_t step = EntryBytes(entry);
        if (step > static_cast<std::size_t>(end - p)) break;
        p += step;
    }
    return nullptr;
}

const unsigned char* EntryData(HRSRC resource) {
    auto* start = static_cast<const unsigned char*>(resource);
    return start + Read32(start + 4);
}

}  // namespace

extern "C" {

HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    return const_cast<unsigned char*>(FindEntry(module, type, name, language));
}

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    return FindResourceExA(module, type, name, LANG_NEUTRAL);
}

HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
    if (module == nullptr || resource == nullptr) return nullptr;
    return const_cast<unsigned char*>(EntryData(resource));
}

LPVOID WINAPI LockResource(HGLOBAL resource) {
    return resource;
}

DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
    if (module == nullptr || resource == nullptr) return 0;
    return Read32(static_cast<const unsigned char*>(resource));
}

// Strings live in blocks of 16: block id / 16 + 1 holds, for each of its ids in turn, a 16-bit
// length and that many UTF-16 characters. Characters outside 8 bits become '?'.
int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
    if (buffer == nullptr || bufferMax <= 0) return 0;
    HRSRC block = FindResourceA(instance, MAKEINTRESOURCEA((id >> 4) + 1), RT_STRING);
    if (block == nullptr) {
        buffer[0] = 0;
        return 0;
    }
    const unsigned char* p = EntryData(block);
    const unsigned char* end = p + SizeofResource(instance, block);
    for (UINT i = 0; i < (id & 15); ++i) {
        if (end - p < 2) break;
        p += 2 + 2 * std::size_t(Read16(p));
    }
    int length = end - p >= 2 ? Read16(p) : 0;
    if (2 + 2 * std::ptrdiff_t(length) > end - p) length = 0;
    int copied = length < bufferMax - 1 ? length : bufferMax - 1;
    for (int i = 0; i < copied; ++i) {
        WORD c = Read16(p + 2 + 2 * i);
        buffer[i] = c < 0x100 ? static_cast<char>(c) : '?';
    }
    buffer[copied] = 0;
    return copied;
}

}  // extern "C"
