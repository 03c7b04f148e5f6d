// image_write.h: encoding a picture into an open file.
#pragma once

#include <cstdio>
#include <string>

#include "image.h"
#include "output_format.h"

// Encodes the image in the format into file, which stays open. quality is the JPEG and WebP
// quality (1 to 100). false with a reason (without the file's name) when the format cannot hold
// the picture, memory is short or a write fails.
bool WriteImage(const Image& image, OutputFormat format, int quality, FILE* file,
                std::string* error);
