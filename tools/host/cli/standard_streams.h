// standard_streams.h: "-" for standard input or output, as Unix tools take it.
//
// Pictures are bytes, so on Windows both streams are switched to binary mode before they are used
// (os/host_os.h): text mode would turn every line feed of a PNG into two bytes and stop reading at
// a 0x1A byte.
#pragma once

#include <cstdio>
#include <string>

#include "host/os/host_os.h"

// Whether a path on the command line is "-".
bool IsStandardStream(const std::string& path);

// The path, or "standard input" / "standard output" for "-" in messages.
std::string StreamName(const std::string& path, bool output = false);

// The reason a standard stream failed, for messages: EBADF (the stream was closed when the program
// started, or was opened the other way) reads "it is closed".
std::string StandardStreamError(int error);
