// picture_files.h: pictures for the host suite, written in every format the host reads and read
// back with the same decoder the host uses.
#pragma once

#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 grey, 2 grey + alpha, 3 colour, 4 colour + alpha
    std::vector<unsigned char> pixels;
};

enum class FileKind { kPng, kJpeg, kBmp, kTga, kGif, kPpm, kPgm };

// A picture whose every byte differs from its neighbours, so a misplaced row or pixel shows.
Picture MakePicture(int width, int height, int channels);
// A gentle gradient, for lossy formats.
Picture MakeSmoothPicture(int width, int height, int channels);

// Writes the picture in the kind (GIF and PNM by hand, the others with stb). GIF takes a colour
// picture and keeps 256 of its colours; PGM takes grey.
void WritePicture(const std::string& path, const Picture& picture, FileKind kind);

// Decodes a file in its own channels; false when it is no picture.
bool ReadPicture(const std::string& path, Picture* picture);

// The fake filter's effect: each colour byte v becomes 255 - v; alpha stays.
Picture Inverted(const Picture& picture);

// The largest difference between two pictures' bytes, or 256 when their shapes differ.
int LargestDifference(const Picture& a, const Picture& b);
