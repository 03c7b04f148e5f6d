// filter_run.h: running the module's filter over a decoded picture.
//
// The host keeps the picture; the module sees it only through the row functions, which copy one
// row into the module's buffer and take the processed row back, three bytes a pixel. Grey pixels
// go out as three equal bytes and come back from the first of them (the module's overlay is grey,
// so a grey row stays grey); alpha never leaves the host.
#pragma once

#include <string>

#include "image.h"
#include "module_loader.h"
#include "progress.h"

// Whether the module can take a picture of this size, by the module's own size rule (a
// header-only constant expression: the host links none of the module's code).
bool FitsModule(int width, int height);

// Runs the filter over the image in place. false with a reason (without the file's name) when
// the picture is too large or the module could not run.
bool RunFilter(const HostModule& module, const std::string& settingsFolder, Image* image,
               Progress* progress, std::string* error);
