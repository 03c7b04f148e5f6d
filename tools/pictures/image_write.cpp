// image_write.cpp: one encode per file, by the writer of the format the output's extension names.
#include "pictures/image_write.h"

bool WriteImage(const Image& image, OutputFormat format, WriteOptions options, FILE* file,
                std::string* error) {
    if (format.format == nullptr || format.format->encode == nullptr) {
        *error = "unknown output format";
        return false;
    }
    options.variant = format.extension->variant;
    return format.format->encode(image, options, file, error);
}
