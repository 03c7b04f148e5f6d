// picture_image.h: a made picture as the picture library's Image, for the suites of that library.
#pragma once

#include "pictures/image.h"
#include "support/made_pictures.h"

// The picture's size, channels and samples (wide ones too); nothing else of the Image is set.
Image ImageOf(const Picture& picture);
