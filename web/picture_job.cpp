// picture_job.cpp: the host's own picture work for the page's worker (filter_worker.js), linked
// into the page's WebAssembly build beside the module.
//
// The worker writes the user's file into the in-memory file system under its own name, in the
// working folder, so that every message names it as the user knows it, and calls these:
//   PageOpen(name)       the picture for the views: the host's decode, stood upright by its EXIF
//                        orientation, kept until the next PageOpen; its size, channels (1 grey,
//                        2 grey and alpha, 3 colour, 4 colour and alpha) and 8-bit samples, top
//                        row first, are what PageWidth, PageHeight, PageChannels and PagePixels
//                        give. Nothing is multiplied by alpha. PageClose() lets it go.
//   PageSize(name)       the stored size from the file's first bytes, without decoding it, into
//                        PageWidth and PageHeight; 0 when they do not hold it.
//   PageFormat(name)     the name of the file's format ("PNG") when the host also writes it, else
//                        ""; PageExtension() then gives the extension that keeps it as it is
//                        (the input's own when the format has it: .tiff stays .tiff).
//   PageApply(name, output, quality, folder)   what `button-host apply NAME -o OUTPUT
//                        --quality QUALITY --settings FOLDER` does: decode afresh from the file,
//                        turn upright, the module's run over the picture through the host kit,
//                        and the encode into the file OUTPUT in the format its extension names.
//   PageWriters()        the formats the host writes, a line each: the name, then its extensions;
//                        PageQuality() the JPEG and WebP quality they take by default.
// Each gives 1 when done and 0 when refused; PageMessage() then holds the host's messages, a line
// each, worded as button-host words them (notes alone when done: what a reader left out, an
// alpha channel the output's format drops).
//
// PageApply goes the host's way step for step (cli/apply_command.cpp, ApplyOne: the refusals by
// the header, the read and its notes, the turn, the run, the write) so that the same file and
// settings give the same bytes and the same refusals; a step added there belongs here too. Only
// the output is written in place rather than through a temporary file, since nobody else can see
// this file system. The picture limits are the host's defaults.
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include "exif_orientation.h"
#include "hostkit/filter_module.h"
#include "hostkit/module_rows.h"
#include "hostkit/module_run.h"
#include "image.h"
#include "image_write.h"
#include "output_format.h"
#include "picture_format.h"
#include "picture_limits.h"

namespace {

Image g_picture;
int g_width = 0;
int g_height = 0;
std::string g_message;
std::string g_extension;
std::string g_writers;

void Say(const std::string& line) {
    if (!g_message.empty()) g_message += '\n';
    g_message += line;
}

std::int64_t FileBytes(const std::string& name) {
    struct stat info;
    return stat(name.c_str(), &info) == 0 ? std::int64_t(info.st_size) : 0;
}

// The host's refusals from the file's header alone, before its pixels take memory (output: the
// format it is to be written in).
bool RefusedBySize(const std::string& name, const PictureFormat* output) {
    std::string refusal = HeaderRefusal(name, FileBytes(name), output);
    if (refusal.empty()) return false;
    Say(name + ": " + refusal);
    return true;
}

// Reads the picture as apply does, with its notes, stood upright.
bool ReadUpright(const std::string& name, const PictureFormat* output, Image* image) {
    if (RefusedBySize(name, output)) return false;
    std::string error;
    if (!ReadImage(name, image, &error)) {
        Say(error);
        return false;
    }
    for (const std::string& note : image->metadata.notes)
        Say("note: " + name + ": " + note);
    TurnUpright(image);
    return true;
}

// The image's rows served to the kit's run and taken back, as the host's image_run.cpp does.
unsigned char* PixelAt(Image* image, int row, int first) {
    size_t rowBytes = static_cast<size_t>(image->width) * static_cast<size_t>(image->channels);
    return image->pixels.data() + rowBytes * static_cast<size_t>(row) +
           static_cast<size_t>(first) * static_cast<size_t>(image->channels);
}

void FillRow(void* context, int row, int first, int count, unsigned char* rgb) {
    auto* image = static_cast<Image*>(context);
    ToModuleRow(PixelAt(image, row, first), image->channels, count, rgb);
}

void TakeRow(void* context, int row, int first, int count, const unsigned char* rgb) {
    auto* image = static_cast<Image*>(context);
    FromModuleRow(rgb, image->channels, count, PixelAt(image, row, first));
}

bool FilterPicture(const std::string& folder, Image* image, std::string* error) {
    FilterModule module;
    if (!LoadFilterModule(ModuleFileName("button"), &module, error)) return false;
    RowPort port = {image, FillRow, TakeRow};
    bool done = RunModule(module, folder, image->width, image->height, port, error);
    UnloadFilterModule(&module);
    return done;
}

bool Encode(const Image& image, OutputFormat format, int quality, const std::string& output) {
    std::string error;
    FILE* file = std::fopen(output.c_str(), "wb");
    if (file == nullptr) {
        Say(output + ": cannot be written");
        return false;
    }
    // The page always names its quality, so the whole picture is coded at it, as button-host
    // codes it with --quality.
    WriteOptions options;
    options.quality = quality;
    options.qualityGiven = true;
    bool written = WriteImage(image, format, options, file, &error);
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = "cannot write";
    }
    if (!written) {
        std::remove(output.c_str());
        Say(output + ": " + error);
    }
    return written;
}

bool Apply(const std::string& name, const std::string& output, int quality,
           const std::string& folder) {
    OutputFormat format = FormatOfPath(output);
    if (!format.Known()) {
        Say("output " + output + ": unknown extension (known: " + OutputExtensionList() + ")");
        return false;
    }
    Image image;
    if (!ReadUpright(name, format.format, &image)) return false;
    std::string error;
    if (!FilterPicture(folder, &image, &error)) {
        Say(name + ": " + error);
        return false;
    }
    bool alphaDropped = HasAlpha(image.channels) && !FormatHoldsAlpha(format);
    if (!Encode(image, format, quality, output)) return false;
    if (alphaDropped) Say("note: " + output + " has no alpha channel; the picture's was left out");
    return true;
}

// The format a file's first bytes say it is in; null for none the host reads.
const PictureFormat* FormatOfFile(const std::string& name) {
    unsigned char bytes[64];
    FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return nullptr;
    size_t count = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    return SniffFormat(bytes, count);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int PageOpen(const char* name) {
    g_message.clear();
    g_picture = Image();
    bool done = false;
    try {
        // The views hold the picture and run the module, and encode nothing: the memory the
        // host reckons for the lightest writer's run.
        done = ReadUpright(name, FormatOfPath(".png").format, &g_picture);
    } catch (const std::bad_alloc&) {
        Say(std::string(name) + ": memory short");
    }
    if (!done) g_picture = Image();
    g_width = g_picture.width;
    g_height = g_picture.height;
    return done ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void PageClose() {
    g_picture = Image();
    g_width = 0;
    g_height = 0;
}

EMSCRIPTEN_KEEPALIVE int PageSize(const char* name) {
    g_width = 0;
    g_height = 0;
    return ReadImageSize(name, &g_width, &g_height) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int PageWidth() {
    return g_width;
}

EMSCRIPTEN_KEEPALIVE int PageHeight() {
    return g_height;
}

EMSCRIPTEN_KEEPALIVE int PageChannels() {
    return g_picture.channels;
}

EMSCRIPTEN_KEEPALIVE const unsigned char* PagePixels() {
    return g_picture.pixels.data();
}

EMSCRIPTEN_KEEPALIVE const char* PageFormat(const char* name) {
    g_extension.clear();
    const PictureFormat* format = FormatOfFile(name);
    if (format == nullptr || format->encode == nullptr || format->extensionCount == 0) return "";
    // The input's own extension where its format writes it, else the format's first.
    OutputFormat own = FormatOfPath(name);
    g_extension = own.format == format ? own.extension->text : format->extensions[0].text;
    return format->name;
}

EMSCRIPTEN_KEEPALIVE const char* PageExtension() {
    return g_extension.c_str();
}

EMSCRIPTEN_KEEPALIVE int PageApply(const char* name, const char* output, int quality,
                                   const char* folder) {
    g_message.clear();
    // A shortage of memory anywhere in it (a turn, an encoder's buffers) fails the file alone.
    try {
        return Apply(name, output, quality, folder) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        std::remove(output);
        g_message.clear();
        Say(std::string(name) + ": memory short");
        return 0;
    }
}

EMSCRIPTEN_KEEPALIVE const char* PageMessage() {
    return g_message.c_str();
}

// The quality a writer takes when not told otherwise, as button-host's.
EMSCRIPTEN_KEEPALIVE int PageQuality() {
    return WriteOptions().quality;
}

EMSCRIPTEN_KEEPALIVE const char* PageWriters() {
    if (g_writers.empty()) {
        for (const PictureFormat* format : kPictureFormats) {
            if (format->encode == nullptr || format->extensionCount == 0) continue;
            g_writers += format->name;
            for (std::size_t i = 0; i < format->extensionCount; ++i)
                g_writers += std::string(" ") + format->extensions[i].text;
            g_writers += '\n';
        }
    }
    return g_writers.c_str();
}

}  // extern "C"
