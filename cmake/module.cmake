# button_add_module(NAME RC_FILE): builds a module from the module's sources and a resource script.
#
# The real module is built from res/button.rc; tests build variants with other scripts. Every build
# compiles the script with windres: on Windows into the DLL, natively (and for WebAssembly) into a
# .res that is embedded in the module and read by the platform layer's resource functions, so all
# carry the same resource bytes. Every script may include res/resource.h, the identifiers the code shares. A
# Windows build takes windres from its toolchain file, which names the one for its width; the
# native build uses mingw-w64's x86-64 one, as the .res format is the same.
if(WIN32)
    find_program(BUTTON_WINDRES NAMES ${CMAKE_RC_COMPILER} REQUIRED)
else()
    find_program(BUTTON_WINDRES NAMES x86_64-w64-mingw32-windres REQUIRED)
endif()

# The export list, res/button.def, is written for 32-bit Windows; a 64-bit build links a copy
# without the argument bytes in its symbols' names (FilterProc@20 becomes FilterProc).
set(BUTTON_DEF_FILE ${PROJECT_SOURCE_DIR}/res/button.def)
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BUTTON_DEF_FILE})
    file(READ ${BUTTON_DEF_FILE} def_text)
    string(REGEX REPLACE "(= [A-Za-z_]+)@[0-9]+" "\\1" def_text "${def_text}")
    # Written beside and copied over only when it changed, so that a configure relinks nothing.
    file(WRITE ${CMAKE_BINARY_DIR}/button-x64.def.new "${def_text}")
    set(BUTTON_DEF_FILE ${CMAKE_BINARY_DIR}/button-x64.def)
    configure_file(${CMAKE_BINARY_DIR}/button-x64.def.new ${BUTTON_DEF_FILE} COPYONLY)
endif()

function(button_add_module NAME RC_FILE)
    get_filename_component(rc_dir ${RC_FILE} DIRECTORY)
    set(ids_dir ${PROJECT_SOURCE_DIR}/res)
    if(WIN32)
        set(res ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.res.o)
        add_custom_command(OUTPUT ${res}
            COMMAND ${BUTTON_WINDRES} -I ${rc_dir} -I ${ids_dir} -O coff -o ${res} ${RC_FILE}
            DEPENDS ${RC_FILE} ${ids_dir}/resource.h VERBATIM)
        add_library(${NAME} SHARED $<TARGET_OBJECTS:button_core> ${res} ${BUTTON_DEF_FILE})
        target_link_libraries(${NAME} PRIVATE button_platform button_flags)
    else()
        set(res ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.res)
        add_custom_command(OUTPUT ${res}
            COMMAND ${BUTTON_WINDRES} -I ${rc_dir} -I ${ids_dir} -O res -o ${res} ${RC_FILE}
            DEPENDS ${RC_FILE} ${ids_dir}/resource.h VERBATIM)
        set(RES_FILE ${res})
        set(blob ${CMAKE_CURRENT_BINARY_DIR}/${NAME}_resources.cpp)
        configure_file(${PROJECT_SOURCE_DIR}/cmake/module_resources.cpp.in ${blob} @ONLY)
        set_source_files_properties(${blob} PROPERTIES OBJECT_DEPENDS ${res})
        if(EMSCRIPTEN)
            # WebAssembly has no shared objects and no loader: the module is a set of objects (its
            # code, its start-up routine and its resources) that each program carrying it links in
            # whole, by linking this interface library (web/, tests/web/).
            add_library(${NAME}_resources OBJECT ${blob})
            add_library(${NAME} INTERFACE)
            target_sources(${NAME} INTERFACE $<TARGET_OBJECTS:button_core>
                           $<TARGET_OBJECTS:button_module_start> $<TARGET_OBJECTS:${NAME}_resources>)
            target_link_libraries(${NAME} INTERFACE button_platform)
            return()
        endif()
        add_library(${NAME} SHARED $<TARGET_OBJECTS:button_core> ${blob}
                    $<TARGET_OBJECTS:button_module_start>)
        target_link_libraries(${NAME} PRIVATE button_platform button_flags)
        target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src)
        set(map ${PROJECT_SOURCE_DIR}/res/button.map)
        target_link_options(${NAME} PRIVATE -Wl,--version-script=${map})
        # The platform library lies beside the module, in the build and where it is installed.
        set_target_properties(${NAME} PROPERTIES LINK_DEPENDS ${map} BUILD_RPATH "$ORIGIN"
                              INSTALL_RPATH "$ORIGIN" CXX_VISIBILITY_PRESET hidden)
    endif()
    set_target_properties(${NAME} PROPERTIES PREFIX "" OUTPUT_NAME ${NAME})
endfunction()
