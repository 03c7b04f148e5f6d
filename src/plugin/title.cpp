// title.cpp: the title query and the title load behind it.
//
// The host gives no size with its title buffer; it provides room for 250 bytes, which is why the
// load is limited to 250 and the copy to the host is left unbounded.
#include "plugin/title.h"

#include <cstdio>

#include "contract/exports.h"
#include "plugin/module_entry.h"
#include "resource.h"

char TitleBuffer[kTitleBufferBytes] = {};

char* LoadTitle(UINT id) {
    if (LoadStringA(g_hInstance, id, TitleBuffer, kTitleLoadLimit) == 0) {
        char text[256];
        std::snprintf(text, sizeof text, "id[%d]LoadString error", static_cast<int>(id));
        MessageBoxA(nullptr, text, "error", MB_OK | MB_ICONINFORMATION);
    }
    return TitleBuffer;
}

extern "C" int WINAPI FilterGetTitle(INT_PTR /*unused*/, char* title, int* one, int* ten) {
    // The load's outcome is not consulted: the host gets whatever the buffer holds, which after a
    // failed load is the empty text the loader leaves there.
    const char* text = LoadTitle(IDS_TITLE);
    int i = 0;
    do {
        title[i] = text[i];
    } while (text[i++] != 0);
    *one = 1;
    *ten = 10;
    return 1;
}
