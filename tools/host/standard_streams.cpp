// standard_streams.cpp: "-" and the two streams in binary mode.
#include "standard_streams.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

bool IsStandardStream(const std::string& path) {
    return path == "-";
}

std::string StreamName(const std::string& path, bool output) {
    if (!IsStandardStream(path)) return path;
    return output ? "standard output" : "standard input";
}

FILE* BinaryStandardInput() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    return stdin;
}

FILE* BinaryStandardOutput() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    return stdout;
}
