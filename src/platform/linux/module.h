// module.h: what a module's instance handle is in the native build.
//
// There is no loader to map a module's resource section, so each module carries its compiled
// resources (the .res that windres makes from the same script the Windows build uses) as
// read-only data, and its instance handle points at a record naming them.
#pragma once

#include <cstddef>

struct HINSTANCE__ {
    const unsigned char* resources;  // a .res file's bytes: a sequence of resource entries
    std::size_t resourceBytes;
};
