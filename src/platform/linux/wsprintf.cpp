// wsprintf.cpp: wsprintfA's formatting, over the C library's.
//
// The platform's function knows a small set of conversions: c, d, i, u, x, X and s, with the flags
// '-', '0' and '#', a width, a precision, and the size prefixes h and l (long is 32 bits on the
// platform, so both leave the argument an int). It has no floating point, writes at most 1024
// bytes including the zero, and returns the count of characters written without the zero. A
// conversion it does not know is copied as its letter alone.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/win32.h"

namespace {

constexpr int kOutputLimit = 1024;

struct Output {
    char* buffer;
    int length;
    void Append(const char* text, int count) {
        int room = kOutputLimit - 1 - length;
        if (count > room) count = room;
        if (count <= 0) return;
        std::memcpy(buffer + length, text, static_cast<std::size_t>(count));
        length += count;
    }
};

}  // namespace

extern "C" int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    if (buffer == nullptr || format == nullptr) return 0;
    Output out = {buffer, 0};
    va_list args;
    va_start(args, format);
    for (const char* p = format; *p != 0;) {
        if (*p != '%') {
            out.Append(p++, 1);
            continue;
        }
        // The conversion is rebuilt for the C library without its size prefix.
        char piecePattern[32] = "%";
        int at = 1;
        ++p;
        while ((*p == '-' || *p == '0' || *p == '#') && at < 8)
            piecePattern[at++] = *p++;
        while (*p >= '0' && *p <= '9' && at < 16)
            piecePattern[at++] = *p++;
        if (*p == '.') {
            piecePattern[at++] = *p++;
            while (*p >= '0' && *p <= '9' && at < 24)
                piecePattern[at++] = *p++;
        }
        while (*p == 'h' || *p == 'l')
            ++p;
        char conversion = *p;
        if (conversion == 0) break;
        ++p;
        piecePattern[at++] = conversion;
        piecePattern[at] = 0;
        char piece[kOutputLimit];
        int written = 0;
        switch (conversion) {
            case 'd':
            case 'i':
            case 'c':
                written = std::snprintf(piece, sizeof piece, piecePattern, va_arg(args, int));
                break;
            case 'u':
            case 'x':
            case 'X':
                written =
                    std::snprintf(piece, sizeof piece, piecePattern, va_arg(args, unsigned int));
                break;
            case 's': {
                const char* text = va_arg(args, const char*);
                written = std::snprintf(piece, sizeof piece, piecePattern, text ? text : "(null)");
                break;
            }
            default:
                piece[0] = conversion;
                written = 1;
                break;
        }
        if (written > static_cast<int>(sizeof piece) - 1) written = sizeof piece - 1;
        if (written > 0) out.Append(piece, written);
    }
    va_end(args);
    buffer[out.length] = 0;
    return out.length;
}
