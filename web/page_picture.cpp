// page_picture.cpp: the page's files and messages around the shared apply.
#include "page_picture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "apply/apply_picture.h"
#include "pictures/image_write.h"
#include "pictures/picture_read.h"

namespace {

// The line break goes in front of a line and only when something is already there, so "a" then "b"
// gives "a\nb" and the gathered text never ends in an empty line. The last parameter is ignored.
void Say(void* context, const std::string& line, bool) {
    std::string* message = static_cast<std::string*>(context);
    if (!message->empty()) *message += '\n';
    *message += line;
}

// The file opened as the request's input; false with the host's message when it cannot be.
bool OpenInput(const std::string& name, ApplyRequest* request, std::string* message) {
    request->input.name = name;
    // On failure the pointer stays null, so callers close the file only inside the branch where
    // this returned true.
    request->input.file = std::fopen(name.c_str(), "rb");
    if (request->input.file != nullptr) return true;
    Say(message, name + ": cannot open: " + std::strerror(errno), false);
    return false;
}

// The output written in place: nobody else can see this file system.
struct PageOutput {
    std::string path;
    std::string* message;
};

bool WriteInPlace(void* context, const Image& image, OutputFormat format,
                  const WriteOptions& options) {
    // The context is the PageOutput that ApplyPagePicture keeps on its stack and hands over in
    // request.output.
    const PageOutput& out = *static_cast<PageOutput*>(context);
    std::string error;
    // Opening with "wb" empties a file already at this path, so a later failure cannot bring its
    // old content back.
    FILE* file = std::fopen(out.path.c_str(), "wb");
    if (file == nullptr) {
        Say(out.message, out.path + ": cannot be written", false);
        return false;
    }
    bool written = WriteImage(image, format, options, file, &error);
    // Buffered bytes may reach the file only at the close, so a failed close counts as a failed
    // write. It stands first in the condition so that it runs either way, and testing written
    // keeps WriteImage's own error from being replaced.
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = "cannot write";
    }
    if (!written) {
        std::remove(out.path.c_str());
        Say(out.message, out.path + ": " + error, false);
    }
    return written;
}

}  // namespace

bool OpenPagePicture(const std::string& name, PagePicture* page) {
    page->message.clear();
    // The old picture is let go before the new one is read, so the two are not held together.
    page->picture = Image();
    ApplyRequest request;
    request.format = FallbackOutput();
    request.watch = {&page->message, Say, nullptr, nullptr};
    bool done = false;
    if (OpenInput(name, &request, &page->message)) {
        // Caught here so that the input is still closed below and the caller gets false with a
        // message.
        try {
            done = ReadPicture(request, &page->picture);
        } catch (const std::bad_alloc&) {
            Say(&page->message, name + ": memory short", false);
        }
        std::fclose(request.input.file);
    }
    // A failed read may have filled part of the picture; resetting it also makes the sizes below
    // those of an empty Image.
    if (!done) page->picture = Image();
    page->width = page->picture.width;
    page->height = page->picture.height;
    return done;
}

void ClosePagePicture(PagePicture* page) {
    page->picture = Image();
    page->width = page->height = 0;
}

bool ReadPageSize(const std::string& name, PagePicture* page) {
    page->width = page->height = 0;
    FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return false;
    bool sized = ReadImageSize(file, &page->width, &page->height);
    std::fclose(file);
    return sized;
}

const char* WriterOfFile(const std::string& name, std::string* extension) {
    extension->clear();
    FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return "";
    // The sizes are thrown away: the call is made for the format, which stays null unless it is
    // set there.
    int width = 0, height = 0;
    const PictureFormat* format = nullptr;
    ReadImageSize(file, &width, &height, &format);
    std::fclose(file);
    *extension = OwnExtension(format, name);
    // The format is dereferenced only when an extension was found, so OwnExtension must leave none
    // for a null format.
    return extension->empty() ? "" : format->name;
}

bool ApplyPagePicture(const std::string& name, const std::string& output, int quality,
                      const std::string& folder, PagePicture* page) {
    page->message.clear();
    ApplyRequest request;
    request.format = FormatOfPath(output);
    // Checked before the filter module is loaded, so this return has nothing to unload.
    if (!request.format.Known()) {
        Say(&page->message,
            "output " + output + ": unknown extension (known: " + OutputExtensionList() + ")",
            false);
        return false;
    }
    FilterModule module;
    std::string error;
    if (!LoadFilterModule(ModuleFileName("button"), &module, &error)) {
        Say(&page->message, name + ": " + error, false);
        return false;
    }
    request.outputName = output;
    // The request only points at the module, the output and the message, so these must outlive
    // ApplyPicture.
    request.module = &module;
    request.settingsFolder = folder;
    // The page always names its quality, so the whole picture is coded at it, as button-host
    // codes it with --quality.
    request.write.quality = quality;
    request.write.qualityGiven = true;
    PageOutput out = {output, &page->message};
    request.output = {&out, WriteInPlace};
    request.watch = {&page->message, Say, nullptr, nullptr};
    bool done = false;
    if (OpenInput(name, &request, &page->message)) {
        try {
            done = ApplyPicture(request);
        } catch (const std::bad_alloc&) {
            // A shortage anywhere in it (a turn, an encoder's buffers) fails the file alone.
            std::remove(output.c_str());
            // Lines gathered before the shortage are dropped, leaving it as the only message.
            page->message.clear();
            Say(&page->message, name + ": memory short", false);
        }
        std::fclose(request.input.file);
    }
    // Reached also when the input did not open, and only after ApplyPicture is through with the
    // module.
    UnloadFilterModule(&module);
    return done;
}
