// dialog_template.h: a classic dialog template, read from its resource bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32.h"

struct DialogItem {
    LONG style;
    short x, y, cx, cy;  // dialog units
    WORD id;
    std::string className;  // predefined class ordinals become their class names
    std::string text;       // an ordinal text (an icon's) reads as empty
};

struct DialogTemplate {
    LONG style;
    short x, y, cx, cy;  // dialog units
    std::string caption;
    std::vector<DialogItem> items;
};

// Reads a DLGTEMPLATE and its DLGITEMTEMPLATE items. False when the bytes are cut short, or hold
// the extended form or a menu or a private class, which this manager does not build.
bool ReadDialogTemplate(const unsigned char* bytes, std::size_t size, DialogTemplate* dialog);
