# The host's picture libraries as one INTERFACE target, button_picture_libraries: libpng with
# zlib, libjpeg-turbo, giflib, libtiff and libwebp (with its container library). Natively these are
# Debian's -dev packages; for Windows, scripts/cross-libs.sh cross-builds the same versions from
# Debian's source packages as static libraries, cached outside the build folder, and this file
# takes them from there.

add_library(button_picture_libraries INTERFACE)

if(CMAKE_CROSSCOMPILING AND WIN32)
    if(NOT MINGW_PREFIX)
        message(FATAL_ERROR "picture libraries: the toolchain file names no MINGW_PREFIX")
    endif()
    execute_process(
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/cross-libs.sh ${MINGW_PREFIX}
        OUTPUT_VARIABLE cross_output
        RESULT_VARIABLE cross_result)
    if(NOT cross_result EQUAL 0)
        message(FATAL_ERROR "scripts/cross-libs.sh ${MINGW_PREFIX} failed")
    endif()
    string(STRIP "${cross_output}" cross_output)
    string(REGEX REPLACE ".*\n" "" BUTTON_CROSS_LIBS "${cross_output}")
    message(STATUS "picture libraries for ${MINGW_PREFIX}: ${BUTTON_CROSS_LIBS}")
    target_include_directories(button_picture_libraries SYSTEM INTERFACE
                               ${BUTTON_CROSS_LIBS}/include)
    # In link order: each library before those it uses.
    foreach(library tiff webpmux webpdemux webp gif jpeg png z)
        target_link_libraries(button_picture_libraries INTERFACE
                              ${BUTTON_CROSS_LIBS}/lib/lib${library}.a)
    endforeach()
else()
    find_package(ZLIB REQUIRED)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    find_package(GIF REQUIRED)
    find_package(TIFF REQUIRED)
    find_path(BUTTON_WEBP_INCLUDE_DIR webp/decode.h REQUIRED)
    find_library(BUTTON_WEBP_LIBRARY webp REQUIRED)
    find_library(BUTTON_WEBPMUX_LIBRARY webpmux REQUIRED)
    find_library(BUTTON_WEBPDEMUX_LIBRARY webpdemux REQUIRED)
    target_include_directories(button_picture_libraries SYSTEM INTERFACE
                               ${BUTTON_WEBP_INCLUDE_DIR})
    target_link_libraries(button_picture_libraries INTERFACE
        TIFF::TIFF ${BUTTON_WEBPMUX_LIBRARY} ${BUTTON_WEBPDEMUX_LIBRARY} ${BUTTON_WEBP_LIBRARY}
        GIF::GIF JPEG::JPEG PNG::PNG ZLIB::ZLIB)
endif()
