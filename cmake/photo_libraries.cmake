# The libraries of the photo formats and of colour management, for the host's codecs:
#   button_heif   libheif (HEIF/HEIC and AVIF, its decoders built in), BUTTON_HAVE_HEIF=1
#   button_jxl    libjxl with its threads library (JPEG XL), BUTTON_HAVE_JXL=1
#   button_lcms2  Little CMS 2, BUTTON_HAVE_LCMS=1
# Where picture_libraries.cmake (included first) already defines these targets, as it does once it
# cross-builds them for Windows, its targets are used. Otherwise a native build takes Debian's -dev
# packages through pkg-config, and a build without them (or a cross build) leaves those codecs
# out: the host then reads and writes the other formats.

include_guard(GLOBAL)

set(BUTTON_PHOTO_DEFINITIONS "")
if(NOT CMAKE_CROSSCOMPILING)
    find_package(PkgConfig QUIET)
endif()

# photo_library(TARGET DEFINITION PKG-CONFIG-MODULES...)
function(photo_library target definition)
    set(have OFF)
    if(TARGET ${target})
        # picture_libraries.cmake's: it says by its own variable whether the library is there
        # (Little CMS always is).
        if(target STREQUAL button_lcms2 OR ${definition})
            set(have ON)
        endif()
    elseif(PKG_CONFIG_FOUND)
        pkg_check_modules(${definition}_PKG QUIET IMPORTED_TARGET ${ARGN})
        if(${definition}_PKG_FOUND)
            add_library(${target} INTERFACE)
            target_link_libraries(${target} INTERFACE PkgConfig::${definition}_PKG)
            set(have ON)
        endif()
    endif()
    if(have)
        set(BUTTON_PHOTO_DEFINITIONS ${BUTTON_PHOTO_DEFINITIONS} ${definition}=1 PARENT_SCOPE)
    endif()
    set(${definition} ${have} PARENT_SCOPE)
endfunction()

photo_library(button_heif BUTTON_HAVE_HEIF libheif)
photo_library(button_jxl BUTTON_HAVE_JXL libjxl libjxl_threads)
photo_library(button_lcms2 BUTTON_HAVE_LCMS lcms2)
message(STATUS "photo formats: HEIF/AVIF ${BUTTON_HAVE_HEIF}, JPEG XL ${BUTTON_HAVE_JXL}, "
               "Little CMS ${BUTTON_HAVE_LCMS}")
