// colour_transform.h: CMYK pixels to sRGB through the file's own ICC profile, with Little CMS.
//
// A CMYK picture is turned into RGB for the module. Through its profile that is the colour the
// file means; without one (or in a build without Little CMS, or with a profile that is not CMYK)
// the readers fall back on the plain formula, R = (1 - C)(1 - K) and so on. Either way the CMYK
// profile no longer describes the pixels and is left out, so that the written picture is plain
// sRGB, which every reader assumes of a picture without a profile. No sRGB profile is written in
// its place: it would say nothing more, and its bytes would depend on the engine's version.
#pragma once

#include <vector>

struct CmykTransform;

// A transform from the profile's CMYK (Adobe's inverted inks when inverted: 255 is no ink) to
// sRGB, perceptual intent, 8 bits a sample both sides or 16 when wide (in the machine's byte
// order); null when none can be made.
CmykTransform* MakeCmykToSrgb(const std::vector<unsigned char>& icc, bool inverted,
                              bool wide = false);
// width pixels of four samples into width pixels of three.
void CmykToSrgb(CmykTransform* transform, const void* cmyk, void* rgb, int width);
void FreeCmykTransform(CmykTransform* transform);
