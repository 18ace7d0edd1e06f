# Packs the Windows program into DIST: the portable zip (the program and its icon) and the per-user
# installer built with makensis from packaging/windows/installer.nsi. Run with cmake -P from
# scripts/build-windows.sh:
#
#   cmake -DEXE=<kiv-password-manager.exe> -DBUILD_DIR=<build folder> -DDIST=<output folder>
#         -DSOURCE_DIR=<source tree> [-DVERSION=x.y.z] -P cmake/windows_package.cmake
#
# VERSION defaults to the project version of SOURCE_DIR/CMakeLists.txt. Relative paths are taken
# from the current folder.
foreach(var EXE BUILD_DIR DIST SOURCE_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "windows_package.cmake needs -D${var}=...")
    endif()
    cmake_path(ABSOLUTE_PATH ${var} BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
endforeach()

if(NOT VERSION)
    file(READ "${SOURCE_DIR}/CMakeLists.txt" top_level)
    if(NOT top_level MATCHES "project\\([^)]*VERSION[ \t\r\n]+([0-9]+\\.[0-9]+\\.[0-9]+)")
        message(FATAL_ERROR "no project version in ${SOURCE_DIR}/CMakeLists.txt")
    endif()
    set(VERSION ${CMAKE_MATCH_1})
endif()
if(NOT VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "VERSION must be x.y.z, not '${VERSION}'")
endif()

set(icon "${SOURCE_DIR}/src/resources/icon.ico")
set(nsi "${SOURCE_DIR}/packaging/windows/installer.nsi")
foreach(input EXE icon nsi)
    if(NOT EXISTS "${${input}}")
        message(FATAL_ERROR "missing: ${${input}}")
    endif()
endforeach()
find_program(MAKENSIS makensis)
if(NOT MAKENSIS)
    message(FATAL_ERROR "makensis not found (scripts/install-deps.sh installs nsis)")
endif()

set(base kiv-password-manager-${VERSION})
set(zip "${DIST}/${base}-windows-x64.zip")
set(setup "${DIST}/${base}-setup.exe")
file(MAKE_DIRECTORY "${DIST}")
file(REMOVE "${zip}" "${setup}")

# Portable zip: the program and its window icon at the top, under the names the program expects.
set(stage "${BUILD_DIR}/windows-package/zip")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
file(COPY_FILE "${EXE}" "${stage}/kiv-password-manager.exe")
file(COPY_FILE "${icon}" "${stage}/icon.ico")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip --
                        kiv-password-manager.exe icon.ico
                WORKING_DIRECTORY "${stage}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zip failed (${rc}):\n${out}")
endif()

# The picture of the installer's welcome and finish pages, from the program's icon.
set(wizard "${BUILD_DIR}/windows-package/wizard.bmp")
file(REMOVE "${wizard}")
execute_process(COMMAND bash "${SOURCE_DIR}/scripts/make-installer-bitmap.sh" "${wizard}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT EXISTS "${wizard}")
    message(FATAL_ERROR "the installer's picture was not made (${rc}):\n${out}")
endif()

# Installer. Warnings count as errors: a dropped file or string is a broken installer.
execute_process(COMMAND "${MAKENSIS}" -V2 -WX -INPUTCHARSET UTF8
                        "-DVERSION=${VERSION}" "-DPROGRAM_EXE=${EXE}" "-DICON_FILE=${icon}"
                        "-DWIZARD_BITMAP=${wizard}" "-DOUT_FILE=${setup}" "${nsi}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT EXISTS "${setup}")
    file(REMOVE "${setup}")
    message(FATAL_ERROR "makensis failed (${rc}):\n${out}")
endif()

message(STATUS "Windows packages:\n   ${zip}\n   ${setup}")
