// made_pictures.cpp: pictures made from rules, and the suites' common ones.
#include "support/made_pictures.h"

Picture MakeByRule(const PictureRecipe& recipe, const SampleRule& rule) {
    Picture picture;
    picture.width = recipe.width;
    picture.height = recipe.height;
    picture.channels = recipe.channels;
    std::size_t count = std::size_t(recipe.width) * recipe.height * recipe.channels;
    picture.pixels.resize(count);
    if (recipe.wide) picture.wide.resize(count);
    unsigned seed = recipe.seed;
    std::size_t i = 0;
    for (int y = 0; y < recipe.height; ++y) {
        for (int x = 0; x < recipe.width; ++x) {
            for (int c = 0; c < recipe.channels; ++c, ++i) {
                seed = seed * 1103515245u + 12345u;
                unsigned value = rule({x, y, c, seed >> 16});
                if (recipe.wide) {
                    picture.wide[i] = static_cast<std::uint16_t>(value);
                    picture.pixels[i] = NarrowSample(picture.wide[i]);
                } else {
                    picture.pixels[i] = static_cast<unsigned char>(value);
                }
            }
        }
    }
    return picture;
}

unsigned char NarrowSample(std::uint16_t sample) {
    return static_cast<unsigned char>((sample * 255u + 32767u) / 65535u);
}

Picture MakePicture(int width, int height, int channels) {
    return MakeByRule({width, height, channels, false, 0}, [](const SamplePlace& p) {
        return unsigned(p.x * 37 + p.y * 59 + p.channel * 101 + 7);
    });
}

unsigned SmoothSample(const SamplePlace& p) {
    return unsigned(20 + 3 * p.x + 2 * p.y + 30 * p.channel) & 255u;
}

Picture MakeSmoothPicture(int width, int height, int channels) {
    return MakeByRule({width, height, channels, false, 0}, SmoothSample);
}

Picture MakeWidePicture(int width, int height, int channels) {
    return MakeByRule({width, height, channels, true, 0}, [](const SamplePlace& p) {
        return unsigned(p.x * 2039 + p.y * 4093 + p.channel * 12289 + 101);
    });
}
