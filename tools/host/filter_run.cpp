// filter_run.cpp: the row functions and the call of the module's run.
#include "filter_run.h"

#include <cstring>

#include "overlay/overlay_bitmap.h"

namespace {

// The row functions take no context of their own; calls into the module never overlap, so one
// run at a time is described here.
struct RowService {
    Image* image;
    Progress* progress;
    int rowsPut;
    bool outOfRange;
};
RowService* g_service = nullptr;

// The pixels of row, columns first to last (an empty span when last is first - 1), or null when
// the request reaches outside the picture.
unsigned char* RowSpan(int row, int first, int last) {
    const Image& image = *g_service->image;
    if (row < 0 || row >= image.height || first < 0 || last >= image.width || first > last + 1) {
        g_service->outOfRange = true;
        return nullptr;
    }
    size_t rowBytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.channels);
    return image.pixels + rowBytes * static_cast<size_t>(row) +
           static_cast<size_t>(first) * static_cast<size_t>(image.channels);
}

int WINAPI GetImageRow(int row, int first, int last, void* buffer, int /*flag*/) {
    unsigned char* in = RowSpan(row, first, last);
    if (in == nullptr) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    int count = last - first + 1;
    int channels = g_service->image->channels;
    if (channels == 3) {
        std::memcpy(out, in, static_cast<size_t>(count) * 3);
        return 1;
    }
    for (int x = 0; x < count; ++x, out += 3, in += channels) {
        if (channels <= 2) {
            out[0] = out[1] = out[2] = in[0];
        } else {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    return 1;
}

int WINAPI PutImageRow(int row, int first, int last, void* buffer, int /*flag*/) {
    unsigned char* out = RowSpan(row, first, last);
    if (out == nullptr) return 0;
    const auto* in = static_cast<const unsigned char*>(buffer);
    int count = last - first + 1;
    int channels = g_service->image->channels;
    if (channels == 3) {
        std::memcpy(out, in, static_cast<size_t>(count) * 3);
    } else {
        for (int x = 0; x < count; ++x, in += 3, out += channels) {
            if (channels <= 2) {
                out[0] = in[0];
            } else {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        }
    }
    ++g_service->rowsPut;
    ShowRowProgress(g_service->progress, g_service->rowsPut, g_service->image->height);
    return 1;
}

}  // namespace

bool FitsModule(int width, int height) {
    return OverlayBitmapFits(width, height) != 0;
}

bool RunFilter(const HostModule& module, const std::string& settingsFolder, Image* image,
               Progress* progress, std::string* error) {
    if (!FitsModule(image->width, image->height)) {
        *error = "too large for the filter (" + std::to_string(image->width) + " x " +
                 std::to_string(image->height) + " pixels)";
        return false;
    }
    RowService service = {image, progress, 0, false};
    g_service = &service;
    ImageSize size = {image->width, image->height};
    // The module reads the functions' addresses from these cells at every call.
    GetRowProc getRow = GetImageRow;
    PutRowProc putRow = PutImageRow;
    int result = module.run(0, &size, &putRow, &getRow, settingsFolder.c_str());
    g_service = nullptr;
    if (result == 0) {
        *error = "the filter could not run (memory short for " + std::to_string(image->width) +
                 " x " + std::to_string(image->height) + " pixels)";
        return false;
    }
    if (service.outOfRange || service.rowsPut != image->height) {
        *error = "the filter module did not hand back every row";
        return false;
    }
    return true;
}
