// filter_option.cpp: placeholder until the options dialog lands.
#include "plugin/exports.h"

extern "C" int WINAPI FilterOption(HWND, const char*) { return 1; }
