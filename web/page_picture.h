// page_picture.h: the page's side of the apply every front door shares: the picture its views
// show, and the work done in the in-memory file system, its messages gathered for the worker.
#pragma once

#include <string>

#include "pictures/image.h"

struct PagePicture {
    Image picture;  // what PageOpen read, upright
    int width = 0;  // of that picture, or of what PageSize found
    int height = 0;
    std::string message;    // the last call's messages, a line each
    std::string extension;  // what PageFormat found
    std::string writers;
};

// The picture for the views, read as apply reads it (for the fallback writer's run: the views
// encode nothing) and stood upright: its size, channels (1 to 4, grey to colour and alpha) and
// 8-bit samples, top row first, with nothing multiplied by alpha. false with the messages in
// page->message.
bool OpenPagePicture(const std::string& name, PagePicture* page);
// Lets the picture go (the messages stay for PageMessage).
void ClosePagePicture(PagePicture* page);
// The stored size from the first bytes alone into width and height; false when they do not hold it.
bool ReadPageSize(const std::string& name, PagePicture* page);
// The name of the file's format when it is written ("PNG"), with in *extension the extension that
// writes it as it is; "" (and "") when its format is not written.
const char* WriterOfFile(const std::string& name, std::string* extension);
// `button-host apply NAME -o OUTPUT --quality QUALITY --settings FOLDER`, OUTPUT written in place
// and removed when it fails.
bool ApplyPagePicture(const std::string& name, const std::string& output, int quality,
                      const std::string& folder, PagePicture* page);
