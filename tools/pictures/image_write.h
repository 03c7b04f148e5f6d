// image_write.h: encoding a picture into an open file.
#pragma once

#include <cstdio>
#include <string>

#include "pictures/image.h"
#include "pictures/output_format.h"
#include "pictures/picture_format.h"

// Encodes the image in the format into file, which stays open. options gives the quality, whether
// it was asked for and whom to tell of the progress; the extension's variant is set here. false
// with a reason (without the file's name) when the format cannot hold the picture, memory is
// short or a write fails.
bool WriteImage(const Image& image, OutputFormat format, WriteOptions options, FILE* file,
                std::string* error);
