# Fails when FILE holds one of PATHS (a |-separated list of this machine's folders: the checkout, the build
# folder, the dependency prefix, the home folder), as 8-bit or as UTF-16 text, with forward or
# back slashes. A path of the build machine in the shipped program is a place on the user's PC
# that nobody set up: on Windows one that begins with / lies on the current drive, where any
# account may create it.
#
#   cmake -DFILE=<program> "-DPATHS=/a|/b" -P check_no_build_paths.cmake
if(NOT FILE OR NOT PATHS)
    message(FATAL_ERROR "check_no_build_paths: set FILE and PATHS")
endif()
string(REPLACE "|" ";" PATHS "${PATHS}")
set(found "")
foreach(path IN LISTS PATHS)
    if(path STREQUAL "" OR path STREQUAL "/")
        continue()
    endif()
    string(REPLACE "/" "\\" back "${path}")
    foreach(form IN ITEMS "${path}" "${back}")
        string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" pattern "${form}")
        foreach(encoding IN ITEMS UTF-8 UTF-16LE)
            file(STRINGS "${FILE}" hits ENCODING ${encoding} REGEX "${pattern}")
            if(hits)
                list(GET hits 0 first)
                list(APPEND found "${path} (${encoding}): ${first}")
            endif()
        endforeach()
    endforeach()
endforeach()
if(found)
    list(JOIN found "\n  " text)
    message(FATAL_ERROR "${FILE} holds folders of the machine that built it:\n  ${text}")
endif()
