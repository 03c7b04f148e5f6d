# button_add_module(NAME RC_FILE): builds a module from the module's sources and a resource script.
#
# The real module is built from res/button.rc; tests build variants with other scripts. Both builds
# compile the script with windres: on Windows into the DLL, natively into a .res that is embedded
# in the shared object and read by the platform layer's resource functions, so both carry the same
# resource bytes. Every script may include res/resource.h, the identifiers the code shares.
find_program(BUTTON_WINDRES NAMES x86_64-w64-mingw32-windres REQUIRED)

function(button_add_module NAME RC_FILE)
    get_filename_component(rc_dir ${RC_FILE} DIRECTORY)
    set(ids_dir ${PROJECT_SOURCE_DIR}/res)
    if(WIN32)
        set(res ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.res.o)
        add_custom_command(OUTPUT ${res}
            COMMAND ${BUTTON_WINDRES} -I ${rc_dir} -I ${ids_dir} -O coff -o ${res} ${RC_FILE}
            DEPENDS ${RC_FILE} ${ids_dir}/resource.h VERBATIM)
        add_library(${NAME} SHARED $<TARGET_OBJECTS:button_core> ${res}
                    ${PROJECT_SOURCE_DIR}/res/button.def)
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
        add_library(${NAME} SHARED $<TARGET_OBJECTS:button_core> ${blob}
                    $<TARGET_OBJECTS:button_module_start>)
        target_link_libraries(${NAME} PRIVATE button_platform button_flags)
        target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src)
        set(map ${PROJECT_SOURCE_DIR}/res/button.map)
        target_link_options(${NAME} PRIVATE -Wl,--version-script=${map})
        set_target_properties(${NAME} PROPERTIES LINK_DEPENDS ${map} BUILD_RPATH "$ORIGIN"
                              CXX_VISIBILITY_PRESET hidden)
    endif()
    set_target_properties(${NAME} PROPERTIES PREFIX "" OUTPUT_NAME ${NAME})
endfunction()
