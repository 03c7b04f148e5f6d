// made_pictures.h: the pictures the suites make for themselves, sample by sample from a rule,
// so that a case's picture is a formula a reader can check.
//
// A rule is given each sample's place and a draw of noise: the next value of one linear
// congruential sequence started at the recipe's seed, drawn once for every sample in the order
// the samples are stored (row by row, pixel by pixel, channel by channel), so that a recipe makes
// the same picture in every build. A wide picture's rule gives its 16-bit samples, and its 8-bit
// pixels are those rounded; else the rule's value keeps its low 8 bits.
//
// No code of the host's makes or rounds these: they are the suites' own, independent of the
// code under test.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 grey, 2 grey + alpha, 3 colour, 4 colour + alpha
    std::vector<unsigned char> pixels;
    std::vector<std::uint16_t> wide;  // the samples at 16 bits, when the file had 16
};

struct SamplePlace {
    int x, y, channel;
    unsigned noise;  // 16 bits, the sample's own draw
};

using SampleRule = std::function<unsigned(const SamplePlace&)>;

struct PictureRecipe {
    int width, height, channels;
    bool wide;      // 16 bits a channel
    unsigned seed;  // where the noise starts
};

Picture MakeByRule(const PictureRecipe& recipe, const SampleRule& rule);

// A 16-bit sample at 8 bits, the nearest, as libpng and netpbm round it.
unsigned char NarrowSample(std::uint16_t sample);

// A picture whose every byte differs from its neighbours, so a misplaced row or pixel shows.
Picture MakePicture(int width, int height, int channels);
// A gentle gradient, for lossy formats.
Picture MakeSmoothPicture(int width, int height, int channels);
// The gradient's rule, 8 bits a sample, for pictures made on top of it.
unsigned SmoothSample(const SamplePlace& place);
// A picture of 16 bits a channel whose samples are not multiples of 257, so dropping to 8 bits
// shows.
Picture MakeWidePicture(int width, int height, int channels);
