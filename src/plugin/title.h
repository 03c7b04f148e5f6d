// title.h: the filter's title, string IDS_TITLE of the module's string table, loaded at every title
// query.
#pragma once

#include "platform/win32.h"

// The text of the last title load. The loader is given 250 as its limit, terminating zero
// included, so bytes 250 to 255 stay zero and the text never exceeds 249 characters.
constexpr int kTitleBufferBytes = 256;
constexpr int kTitleLoadLimit = 250;
extern char TitleBuffer[kTitleBufferBytes];

// Loads string id into TitleBuffer and returns TitleBuffer. When the string is missing or empty
// it shows the error box "id[<id>]LoadString error" and leaves TitleBuffer as the loader left it.
char* LoadTitle(UINT id);
