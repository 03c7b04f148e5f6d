// picture_job.cpp: the host's own picture work for the page's worker (filter_worker.js), linked
// into the page's WebAssembly build beside the module: thin exports over the apply every front
// door shares (apply/apply_picture.h), in the page's in-memory files.
//
// The worker writes the user's file into the in-memory file system under its own name, so that
// every message names it as the user knows it, and calls these; each gives 1 when done and 0
// when refused, PageMessage() then holding button-host's messages, a line each:
//   PageOpen(name)  the picture for the views (see page_picture.h): PageWidth, PageHeight,
//                   PageChannels and PagePixels give it, PageClose() lets it go.
//   PageSize(name)  the stored size from the first bytes alone, into PageWidth and PageHeight.
//   PageFormat(name) the file's format when the host writes it ("PNG"), else ""; PageExtension()
//                   the extension that keeps it as it is.
//   PageApply(name, output, quality, folder)  `button-host apply NAME -o OUTPUT --quality
//                   QUALITY --settings FOLDER`, written in place (nobody else sees this file
//                   system), with the host's default limits.
//   PageWriters()   the formats the host writes, a line each (pictures/output_format.h).
#include <emscripten.h>

#include "page_picture.h"
#include "pictures/output_format.h"

namespace {

PagePicture g_page;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int PageOpen(const char* name) {
    return OpenPagePicture(name, &g_page) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void PageClose() {
    ClosePagePicture(&g_page);
}

EMSCRIPTEN_KEEPALIVE int PageSize(const char* name) {
    return ReadPageSize(name, &g_page) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int PageWidth() {
    return g_page.width;
}

EMSCRIPTEN_KEEPALIVE int PageHeight() {
    return g_page.height;
}

EMSCRIPTEN_KEEPALIVE int PageChannels() {
    return g_page.picture.channels;
}

EMSCRIPTEN_KEEPALIVE const unsigned char* PagePixels() {
    return g_page.picture.pixels.data();
}

EMSCRIPTEN_KEEPALIVE const char* PageFormat(const char* name) {
    return WriterOfFile(name, &g_page.extension);
}

EMSCRIPTEN_KEEPALIVE const char* PageExtension() {
    return g_page.extension.c_str();
}

EMSCRIPTEN_KEEPALIVE int PageApply(const char* name, const char* output, int quality,
                                   const char* folder) {
    return ApplyPagePicture(name, output, quality, folder, &g_page) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* PageMessage() {
    return g_page.message.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* PageWriters() {
    g_page.writers = WriterList();
    return g_page.writers.c_str();
}

}  // extern "C"
