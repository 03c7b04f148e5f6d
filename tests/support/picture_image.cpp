// picture_image.cpp: a made picture copied into an Image.
#include "support/picture_image.h"

Image ImageOf(const Picture& picture) {
    Image image;
    image.width = picture.width;
    image.height = picture.height;
    image.channels = picture.channels;
    image.pixels.assign(picture.pixels.begin(), picture.pixels.end());
    image.wide.assign(picture.wide.begin(), picture.wide.end());
    return image;
}
