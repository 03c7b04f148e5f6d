// fake_filter.cpp: a stand-in filter module for the host suite.
//
// Its run inverts every byte of every row (255 - v), so the host's output is predictable to the
// byte, and writes the folder text it was given to FOLDER + "fake-folder.txt", so a test can see
// exactly what the host passed. A width of 13 makes the run fail as a real module does when
// memory is short. When FOLDER + "fake-plant.txt" exists it holds "WIDTH PATH": the run of a
// picture that wide creates the file PATH (holding "planted") before it serves the first row: a
// file appearing at the output between the host's first check and its final rename, made at a known
// moment.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "contract/exports.h"

extern "C" {

BUTTON_EXPORT int WINAPI FilterGetTitle(INT_PTR, char* title, int* one, int* ten) {
    std::strcpy(title, "Fake filter");
    *one = 1;
    *ten = 10;
    return 1;
}

BUTTON_EXPORT int WINAPI FilterProc(INT_PTR, const ImageSize* size, PutRowProc* putRow,
                                    GetRowProc* getRow, const char* folder) {
    std::string note = std::string(folder) + "fake-folder.txt";
    if (FILE* file = std::fopen(note.c_str(), "wb")) {
        std::fputs(folder, file);
        std::fclose(file);
    }
    std::string plant = std::string(folder) + "fake-plant.txt";
    if (FILE* list = std::fopen(plant.c_str(), "rb")) {
        char text[4096] = {};
        size_t length = std::fread(text, 1, sizeof text - 1, list);
        std::fclose(list);
        while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
            text[--length] = 0;
        char* path = nullptr;
        long wide = std::strtol(text, &path, 10);
        if (wide == size->width && *path == ' ') {
            if (FILE* planted = std::fopen(path + 1, "wb")) {
                std::fputs("planted", planted);
                std::fclose(planted);
            }
        }
    }
    if (size->width == 13) return 0;
    int width = size->width;
    std::vector<unsigned char> buffer(static_cast<size_t>(width) * 6 + 100);
    unsigned char* source = buffer.data() + 3 * width;
    for (int row = 0; row < size->height; ++row) {
        (*getRow)(row, 0, width - 1, source, -1);
        for (int i = 0; i < 3 * width; ++i)
            buffer[i] = static_cast<unsigned char>(255 - source[i]);
        (*putRow)(row, 0, width - 1, buffer.data(), -1);
    }
    return 1;
}

BUTTON_EXPORT int WINAPI FilterOption(HWND, const char*) {
    return 1;
}
}
