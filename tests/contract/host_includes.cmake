# host_includes.cmake: fails when a host includes a module header other than the host contract's.
# The hosts and the page (tools/, web/) see the module through src/contract/ (and the platform
# header it needs) alone, so the module's insides can change without a host noticing. The suites,
# the overlay benchmark and the fuzz targets that call the module's internals link its code and
# are not hosts. Run as: cmake -DROOT=<tree> -P host_includes.cmake
set(folders tools web)
set(internal "plugin|settings|overlay|dialog")
set(offenders "")
foreach(folder ${folders})
    file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.c)
    foreach(source ${sources})
        file(STRINGS ${source} lines REGEX "^#include \"(${internal})/")
        foreach(line ${lines})
            file(RELATIVE_PATH name ${ROOT} ${source})
            list(APPEND offenders "${name}: ${line}")
        endforeach()
    endforeach()
endforeach()
if(offenders)
    list(JOIN offenders "\n  " text)
    message(FATAL_ERROR "module headers outside the host contract are included:\n  ${text}")
endif()
