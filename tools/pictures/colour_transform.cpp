// colour_transform.cpp: the CMYK transform through Little CMS, or none in a build without it.
#include "pictures/colour_transform.h"

#if BUTTON_HAVE_LCMS

#include <lcms2.h>

struct CmykTransform {
    cmsHTRANSFORM transform;
};

CmykTransform* MakeCmykToSrgb(const std::vector<unsigned char>& icc, bool inverted, bool wide) {
    if (icc.empty()) return nullptr;
    cmsHPROFILE cmyk = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    if (cmyk == nullptr) return nullptr;
    cmsHTRANSFORM transform = nullptr;
    if (cmsGetColorSpace(cmyk) == cmsSigCmykData) {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        if (srgb != nullptr) {
            cmsUInt32Number in = wide ? (inverted ? TYPE_CMYK_16_REV : TYPE_CMYK_16)
                                      : (inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8);
            // The finer of the engine's precalculated tables: within a step of its unoptimised
            // result, where the normal one strays by several.
            transform = cmsCreateTransform(cmyk, in, srgb, wide ? TYPE_RGB_16 : TYPE_RGB_8,
                                           INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);
            cmsCloseProfile(srgb);
        }
    }
    cmsCloseProfile(cmyk);
    if (transform == nullptr) return nullptr;
    return new CmykTransform{transform};
}

void CmykToSrgb(CmykTransform* transform, const void* cmyk, void* rgb, int width) {
    cmsDoTransform(transform->transform, cmyk, rgb, cmsUInt32Number(width));
}

void FreeCmykTransform(CmykTransform* transform) {
    if (transform == nullptr) return;
    cmsDeleteTransform(transform->transform);
    delete transform;
}

#else

CmykTransform* MakeCmykToSrgb(const std::vector<unsigned char>&, bool, bool) {
    return nullptr;
}

void CmykToSrgb(CmykTransform*, const void*, void*, int) {}

void FreeCmykTransform(CmykTransform*) {}

#endif  // BUTTON_HAVE_LCMS
