# libdeflate for the PNG writer's image data (tools/host/pictures/png_deflate.h), as the
# INTERFACE target button_deflate_library.
#
# BUTTON_PNG_LIBDEFLATE (OFF by default) compresses PNG rows with libdeflate; off, zlib does it
# through libpng. The two give different bytes, and the parity checks require every build of the
# host to give the same bytes, so the option is to be turned on for all of them at once: today
# only the native build can find libdeflate (Debian's libdeflate-dev), so it stays off until the
# Windows and WebAssembly builds of the picture libraries carry it too. scripts/bench.sh turns it
# on for its native build.
option(BUTTON_PNG_LIBDEFLATE "PNG image data through libdeflate instead of zlib" OFF)

add_library(button_deflate_library INTERFACE)
if(BUTTON_PNG_LIBDEFLATE)
    find_path(BUTTON_LIBDEFLATE_INCLUDE_DIR libdeflate.h)
    find_library(BUTTON_LIBDEFLATE_LIBRARY NAMES deflate libdeflate)
    if(NOT BUTTON_LIBDEFLATE_INCLUDE_DIR OR NOT BUTTON_LIBDEFLATE_LIBRARY)
        message(FATAL_ERROR "BUTTON_PNG_LIBDEFLATE: libdeflate not found (Debian: libdeflate-dev)")
    endif()
    target_include_directories(button_deflate_library SYSTEM INTERFACE
                               ${BUTTON_LIBDEFLATE_INCLUDE_DIR})
    target_link_libraries(button_deflate_library INTERFACE ${BUTTON_LIBDEFLATE_LIBRARY})
    target_compile_definitions(button_deflate_library INTERFACE BUTTON_HAVE_LIBDEFLATE=1)
endif()
