// stb_for_tests.cpp: stb's decoders and encoders for the suite, to make fixtures in every format
// and to read back what the host wrote.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image.h"
#include "stb_image_write.h"
