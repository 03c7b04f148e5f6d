# Whether the PNG writer compresses its image data with libdeflate (tools/pictures/png/
# png_deflate.h) rather than zlib through libpng: the INTERFACE target button_png_deflate, which
# compiles its users with BUTTON_HAVE_LIBDEFLATE=1 when on.
#
# The two give different bytes, and the parity checks require every build of the host to give the
# same bytes, so one option decides for all builds. cmake/picture_libraries.cmake provides
# libdeflate (button_deflate) natively, for Windows and for WebAssembly alike, so it is on by
# default.
include(${CMAKE_CURRENT_LIST_DIR}/picture_libraries.cmake)

option(BUTTON_PNG_LIBDEFLATE "PNG image data through libdeflate instead of zlib" ON)

add_library(button_png_deflate INTERFACE)
if(BUTTON_PNG_LIBDEFLATE)
    target_link_libraries(button_png_deflate INTERFACE button_deflate)
    target_compile_definitions(button_png_deflate INTERFACE BUTTON_HAVE_LIBDEFLATE=1)
endif()
