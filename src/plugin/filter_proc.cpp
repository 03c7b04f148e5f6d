// filter_proc.cpp: placeholder until the filter run lands.
#include "plugin/exports.h"

extern "C" int WINAPI FilterProc(INT_PTR, const ImageSize*, PutRowProc*, GetRowProc*, const char*) {
    return 0;
}
