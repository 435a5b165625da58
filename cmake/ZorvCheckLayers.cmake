# Checks the includes of one subsystem against the layers it may use (see ZorvLayers.cmake).
# Run as: cmake -DZORV_LAYER_CONFIG=<file written by src/CMakeLists.txt> [-DZORV_LAYER_FILES=...] -P ZorvCheckLayers.cmake
# The configuration sets ZORV_CHECK_SUBSYSTEM, ZORV_CHECK_SOURCE_DIR, ZORV_CHECK_FILES,
# ZORV_CHECK_ALLOWED_HEADERS, ZORV_CHECK_ALLOWED_SUBSYSTEMS, ZORV_CHECK_EXCEPTIONS and
# ZORV_OWNER_<header> for every public header. ZORV_LAYER_FILES replaces the files to check.
cmake_minimum_required(VERSION 3.25)
include(${ZORV_LAYER_CONFIG})
if(DEFINED ZORV_LAYER_FILES)
    set(ZORV_CHECK_FILES ${ZORV_LAYER_FILES})
endif()

set(violations)
set(usedExceptions)
set(checkedFiles)
foreach(file IN LISTS ZORV_CHECK_FILES)
    file(RELATIVE_PATH rel ${ZORV_CHECK_SOURCE_DIR} ${file})
    list(APPEND checkedFiles ${rel})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
        get_filename_component(name ${included} NAME)
        get_filename_component(folder ${included} DIRECTORY)
        if(folder)
            # "image/ZorvPixelShuffle.h": a private header of another subsystem.
            if(folder IN_LIST ZORV_CHECK_ALLOWED_SUBSYSTEMS OR NOT DEFINED ZORV_OWNER_FOLDER_${folder})
                continue()
            endif()
            set(owner ${folder})
        elseif(name IN_LIST ZORV_CHECK_ALLOWED_HEADERS OR NOT DEFINED ZORV_OWNER_${name})
            # Allowed, or not a public header (a private header beside the file, a system header).
            continue()
        else()
            set(owner ${ZORV_OWNER_${name}})
        endif()
        if("${rel}:${name}" IN_LIST ZORV_CHECK_EXCEPTIONS)
            list(APPEND usedExceptions "${rel}:${name}")
            continue()
        endif()
        if("*:${name}" IN_LIST ZORV_CHECK_EXCEPTIONS)
            continue()
        endif()
        list(APPEND violations "  ${rel} includes ${included} (${owner})")
    endforeach()
endforeach()

# An exception of this subsystem that no longer happens is only reported, so that fixing the code
# never breaks the build; the entry should go.
foreach(exception IN LISTS ZORV_CHECK_EXCEPTIONS)
    string(REGEX REPLACE ":[^:]*$" "" exceptionFile "${exception}")
    if(exceptionFile IN_LIST checkedFiles AND NOT exception IN_LIST usedExceptions)
        message(WARNING "Layer exception no longer needed, remove it from cmake/ZorvLayers.cmake: ${exception}")
    endif()
endforeach()

if(violations)
    list(JOIN violations "\n" text)
    list(JOIN ZORV_CHECK_ALLOWED_SUBSYSTEMS ", " allowed)
    message(FATAL_ERROR "Wrong-way include: ${ZORV_CHECK_SUBSYSTEM} may only use ${allowed}:\n${text}\n"
        "Depend on a lower layer instead (see cmake/ZorvLayers.cmake).")
endif()
