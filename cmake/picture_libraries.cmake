# The host's outside libraries, as INTERFACE targets:
#   button_picture_libraries  libpng with zlib, libjpeg-turbo, giflib, libtiff and libwebp (with
#                             its container library), and every target below that this build has
#   button_deflate            libdeflate
#   button_lcms2              Little CMS 2
#   button_heif               libheif with its HEVC (libde265) and AV1 (dav1d) decoders, where
#                             available: BUTTON_HAVE_HEIF is then ON and code linking it is
#                             compiled with BUTTON_HAVE_HEIF=1
#   button_jxl                libjxl (with highway and brotli), where available: BUTTON_HAVE_JXL,
#                             and BUTTON_HAVE_JXL=1 for the code linking it
# Natively these are Debian's -dev packages. For Windows and WebAssembly, scripts/cross-libs.sh
# cross-builds the same versions from Debian's source packages as static libraries, cached
# outside the build folder, and this file takes them from there.

include_guard(GLOBAL)

add_library(button_picture_libraries INTERFACE)
add_library(button_deflate INTERFACE)
add_library(button_lcms2 INTERFACE)
add_library(button_heif INTERFACE)
add_library(button_jxl INTERFACE)

if(CMAKE_CROSSCOMPILING AND (WIN32 OR EMSCRIPTEN))
    if(EMSCRIPTEN)
        set(cross_target wasm32-emscripten)
    elseif(MINGW_PREFIX)
        set(cross_target ${MINGW_PREFIX})
    else()
        message(FATAL_ERROR "picture libraries: the toolchain file names no MINGW_PREFIX")
    endif()
    # The optional formats' libraries can be left out of a build; the host then reads and writes
    # the others. libjxl is left out unless asked for: on two cores it takes three to four
    # minutes to build for each target, about as long as all the other libraries together.
    option(BUTTON_CROSS_HEIF "Cross-build libheif, libde265 and dav1d for this target" ON)
    option(BUTTON_CROSS_JXL "Cross-build libjxl, highway and brotli for this target" OFF)
    set(cross_libraries zlib png jpeg gif webp tiff deflate lcms2)
    if(BUTTON_CROSS_HEIF)
        list(APPEND cross_libraries heif)
    endif()
    if(BUTTON_CROSS_JXL)
        list(APPEND cross_libraries jxl)
    endif()
    execute_process(
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/cross-libs.sh ${cross_target} ${cross_libraries}
        OUTPUT_VARIABLE cross_output
        RESULT_VARIABLE cross_result)
    if(NOT cross_result EQUAL 0)
        message(FATAL_ERROR "scripts/cross-libs.sh ${cross_target} ${cross_libraries} failed")
    endif()
    string(STRIP "${cross_output}" cross_output)
    string(REGEX REPLACE ".*\n" "" BUTTON_CROSS_LIBS "${cross_output}")
    message(STATUS "libraries for ${cross_target}: ${BUTTON_CROSS_LIBS}")
    set(cross_lib ${BUTTON_CROSS_LIBS}/lib)
    foreach(library_target button_picture_libraries button_deflate button_lcms2 button_heif
                           button_jxl)
        target_include_directories(${library_target} SYSTEM INTERFACE
                                   ${BUTTON_CROSS_LIBS}/include)
    endforeach()
    # In link order: each library before those it uses.
    foreach(library tiff webpmux webpdemux webp gif jpeg png z)
        target_link_libraries(button_picture_libraries INTERFACE ${cross_lib}/lib${library}.a)
    endforeach()
    target_link_libraries(button_deflate INTERFACE ${cross_lib}/libdeflate.a)
    target_link_libraries(button_lcms2 INTERFACE ${cross_lib}/liblcms2.a)
    set(BUTTON_HAVE_HEIF ${BUTTON_CROSS_HEIF})
    if(BUTTON_HAVE_HEIF)
        target_link_libraries(button_heif INTERFACE ${cross_lib}/libheif.a
                              ${cross_lib}/libde265.a ${cross_lib}/libdav1d.a)
        # libde265 starts threads of its own (through mingw-w64's pthreads).
        if(WIN32)
            target_link_libraries(button_heif INTERFACE -pthread)
        endif()
    endif()
    set(BUTTON_HAVE_JXL ${BUTTON_CROSS_JXL})
    if(BUTTON_HAVE_JXL)
        target_compile_definitions(button_jxl INTERFACE JXL_STATIC_DEFINE)
        target_link_libraries(button_jxl INTERFACE ${cross_lib}/libjxl.a ${cross_lib}/libhwy.a
            ${cross_lib}/libbrotlienc.a ${cross_lib}/libbrotlidec.a
            ${cross_lib}/libbrotlicommon.a button_lcms2)
    endif()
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

    find_path(BUTTON_DEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
    find_library(BUTTON_DEFLATE_LIBRARY deflate REQUIRED)
    target_include_directories(button_deflate SYSTEM INTERFACE ${BUTTON_DEFLATE_INCLUDE_DIR})
    target_link_libraries(button_deflate INTERFACE ${BUTTON_DEFLATE_LIBRARY})
    find_path(BUTTON_LCMS2_INCLUDE_DIR lcms2.h REQUIRED)
    find_library(BUTTON_LCMS2_LIBRARY lcms2 REQUIRED)
    target_include_directories(button_lcms2 SYSTEM INTERFACE ${BUTTON_LCMS2_INCLUDE_DIR})
    target_link_libraries(button_lcms2 INTERFACE ${BUTTON_LCMS2_LIBRARY})

    # Debian's libheif has its decoders built in; libjxl comes with its threads library.
    find_path(BUTTON_HEIF_INCLUDE_DIR libheif/heif.h)
    find_library(BUTTON_HEIF_LIBRARY heif)
    if(BUTTON_HEIF_INCLUDE_DIR AND BUTTON_HEIF_LIBRARY)
        set(BUTTON_HAVE_HEIF ON)
        target_include_directories(button_heif SYSTEM INTERFACE ${BUTTON_HEIF_INCLUDE_DIR})
        target_link_libraries(button_heif INTERFACE ${BUTTON_HEIF_LIBRARY})
    else()
        set(BUTTON_HAVE_HEIF OFF)
    endif()
    find_path(BUTTON_JXL_INCLUDE_DIR jxl/decode.h)
    find_library(BUTTON_JXL_LIBRARY jxl)
    find_library(BUTTON_JXL_THREADS_LIBRARY jxl_threads)
    if(BUTTON_JXL_INCLUDE_DIR AND BUTTON_JXL_LIBRARY AND BUTTON_JXL_THREADS_LIBRARY)
        set(BUTTON_HAVE_JXL ON)
        target_include_directories(button_jxl SYSTEM INTERFACE ${BUTTON_JXL_INCLUDE_DIR})
        target_link_libraries(button_jxl INTERFACE ${BUTTON_JXL_THREADS_LIBRARY}
                              ${BUTTON_JXL_LIBRARY})
    else()
        set(BUTTON_HAVE_JXL OFF)
    endif()
endif()

if(BUTTON_HAVE_HEIF)
    target_compile_definitions(button_heif INTERFACE BUTTON_HAVE_HEIF=1)
    target_link_libraries(button_picture_libraries INTERFACE button_heif)
endif()
if(BUTTON_HAVE_JXL)
    target_compile_definitions(button_jxl INTERFACE BUTTON_HAVE_JXL=1)
    target_link_libraries(button_picture_libraries INTERFACE button_jxl)
endif()
target_link_libraries(button_picture_libraries INTERFACE button_lcms2 button_deflate)
message(STATUS "optional picture formats: HEIF and AVIF ${BUTTON_HAVE_HEIF}, "
               "JPEG XL ${BUTTON_HAVE_JXL}")
