// standard_streams.cpp: "-" for the standard streams, and their names in messages.
#include "host/cli/standard_streams.h"

#include <cerrno>

#include "hostkit/file_paths.h"

bool IsStandardStream(const std::string& path) {
    return path == "-";
}

std::string StreamName(const std::string& path, bool output) {
    if (!IsStandardStream(path)) return path;
    return output ? "standard output" : "standard input";
}

std::string StandardStreamError(int error) {
    return error == EBADF ? "it is closed" : ErrorText(error);
}
