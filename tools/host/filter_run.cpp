// filter_run.cpp: the row functions and the call of the module's run.
#include "filter_run.h"

#include "module_rows.h"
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
    Image& image = *g_service->image;
    if (row < 0 || row >= image.height || first < 0 || last >= image.width || first > last + 1) {
        g_service->outOfRange = true;
        return nullptr;
    }
    size_t rowBytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.channels);
    return image.pixels.data() + rowBytes * static_cast<size_t>(row) +
           static_cast<size_t>(first) * static_cast<size_t>(image.channels);
}

int WINAPI GetImageRow(int row, int first, int last, void* buffer, int /*flag*/) {
    unsigned char* in = RowSpan(row, first, last);
    if (in == nullptr) return 0;
    ToModuleRow(in, g_service->image->channels, last - first + 1,
                static_cast<unsigned char*>(buffer));
    return 1;
}

int WINAPI PutImageRow(int row, int first, int last, void* buffer, int /*flag*/) {
    unsigned char* out = RowSpan(row, first, last);
    if (out == nullptr) return 0;
    FromModuleRow(static_cast<const unsigned char*>(buffer), g_service->image->channels,
                  last - first + 1, out);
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
