# The compile and link settings of our own targets, as INTERFACE targets that each of our targets
# links. Dependencies (GoogleTest, the picture libraries) build with their own flags: a warning
# in their code is not ours to fix, and -Werror there would break the build on a compiler update.
#
#   button_flags      everything below; what our targets link
#   button_warnings   -Wall -Wextra, and -Werror with BUTTON_WERROR
#   button_sanitize   AddressSanitizer + UndefinedBehaviorSanitizer with BUTTON_SANITIZE
#   button_static_runtime  on Windows: no mingw runtime DLL is needed beside a program
#   button_simd       for WebAssembly: the SIMD instructions, so that the loops the compiler
#                     vectorises natively (the blend's 16-bit loops) are vectorised there too

add_library(button_warnings INTERFACE)
target_compile_options(button_warnings INTERFACE -Wall -Wextra $<$<BOOL:${BUTTON_WERROR}>:-Werror>)

add_library(button_sanitize INTERFACE)
if(BUTTON_SANITIZE)
    target_compile_options(button_sanitize INTERFACE -fsanitize=address,undefined
                           -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(button_sanitize INTERFACE -fsanitize=address,undefined)
endif()

add_library(button_static_runtime INTERFACE)
if(WIN32)
    target_link_options(button_static_runtime INTERFACE -static -static-libgcc -static-libstdc++)
endif()

add_library(button_simd INTERFACE)
if(EMSCRIPTEN)
    target_compile_options(button_simd INTERFACE -msimd128)
endif()

add_library(button_flags INTERFACE)
target_link_libraries(button_flags INTERFACE button_warnings button_sanitize button_static_runtime
                      button_simd)
