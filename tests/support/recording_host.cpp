#include "support/recording_host.h"

#include "support/test_files.h"

namespace {

RecordingHost s_recording;

int WINAPI GetRow0(int row, int first, int last, void* buffer, int flag);
int WINAPI GetRow1(int row, int first, int last, void* buffer, int flag);
int WINAPI PutRow0(int row, int first, int last, void* buffer, int flag);
int WINAPI PutRow1(int row, int first, int last, void* buffer, int flag);

void GetRow(int function, int row, int first, int last, void* buffer, int flag) {
    auto* bytes = static_cast<BYTE*>(buffer);
    s_recording.calls.push_back({false, row, first, last, bytes, flag, function});
    if (s_recording.swapCells) s_recording.getCell = function == 0 ? &GetRow1 : &GetRow0;
    if (row < 0 || row >= static_cast<int>(s_recording.image.size())) return;
    if (s_recording.unfilledRows.count(row) != 0) return;
    for (int i = 0; i < 3 * s_recording.width; ++i)
        bytes[i] = static_cast<BYTE>(s_recording.image[row][i]);
}

void PutRow(int function, int row, int first, int last, void* buffer, int flag) {
    auto* bytes = static_cast<const BYTE*>(buffer);
    s_recording.calls.push_back({true, row, first, last, bytes, flag, function});
    if (s_recording.swapCells) s_recording.putCell = function == 0 ? &PutRow1 : &PutRow0;
    if (row < 0 || row >= static_cast<int>(s_recording.output.size())) return;
    s_recording.output[row].assign(bytes, bytes + 3 * s_recording.width);
}

// The results are meaningless to the module; distinct values make sure it ignores them.
int WINAPI GetRow0(int row, int first, int last, void* buffer, int flag) {
    GetRow(0, row, first, last, buffer, flag);
    return 0;
}
int WINAPI GetRow1(int row, int first, int last, void* buffer, int flag) {
    GetRow(1, row, first, last, buffer, flag);
    return -7;
}
int WINAPI PutRow0(int row, int first, int last, void* buffer, int flag) {
    PutRow(0, row, first, last, buffer, flag);
    return 0;
}
int WINAPI PutRow1(int row, int first, int last, void* buffer, int flag) {
    PutRow(1, row, first, last, buffer, flag);
    return 12345;
}

}  // namespace

RecordingHost& Host() {
    return s_recording;
}

void ServeImage(int width, const ImageRows& image) {
    s_recording = RecordingHost();
    s_recording.width = width;
    s_recording.image = image;
    s_recording.output.assign(image.size(), std::vector<int>());
    s_recording.getCell = &GetRow0;
    s_recording.putCell = &PutRow0;
}

int RunFilter(const LoadedModule& module, ImageSize size, const std::string& folder) {
    return module.proc(0, &size, &s_recording.putCell, &s_recording.getCell, folder.c_str());
}

ImageRows UniformImage(int width, int height, int blue, int green, int red) {
    std::vector<int> row;
    for (int x = 0; x < width; ++x)
        row.insert(row.end(), {blue, green, red});
    return ImageRows(height, row);
}

ImageRows PatternImage(int width, int height) {
    ImageRows rows(height, std::vector<int>(3 * width));
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < 3 * width; ++i)
            rows[y][i] = (y * 37 + i * 11 + (i % 3) * 71) % 256;
    }
    return rows;
}
