# Builds the .deb of the build folder BUILD_DIR into OUT_DIR with CPack and checks that it holds
# the program, its desktop entry, AppStream file, icons and polkit action, and that it depends on
# the libraries the program links. Run with cmake -P (the packaging.deb_contents test).
foreach(var BUILD_DIR OUT_DIR APP_ID ICON_SIZES)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_deb.cmake needs -D${var}=...")
    endif()
endforeach()

file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${BUILD_DIR}/CPackConfig.cmake -G DEB
                        -B ${OUT_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cpack failed (${rc}):\n${out}")
endif()
file(GLOB debs ${OUT_DIR}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one .deb in ${OUT_DIR}, found: ${debs}\n${out}")
endif()

execute_process(COMMAND dpkg-deb -c ${debs} RESULT_VARIABLE rc OUTPUT_VARIABLE listing
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -c failed: ${err}")
endif()
set(expected
    ./usr/bin/kiv-password-manager
    ./usr/share/kiv-password-manager/icon.ico
    ./usr/share/applications/${APP_ID}.desktop
    ./usr/share/metainfo/${APP_ID}.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg
    ./usr/share/polkit-1/actions/org.kiv.passwordmanager.policy)
foreach(size ${ICON_SIZES})
    list(APPEND expected ./usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
set(missing "")
foreach(path ${expected})
    string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${path}")
    if(NOT listing MATCHES " ${pattern}\n")
        list(APPEND missing ${path})
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "missing from the package: ${missing}\n${listing}")
endif()
# Nothing outside /usr (a stray absolute install path would land on the build machine instead).
string(REGEX MATCHALL " \\./[^\n]*" entries "${listing}")
foreach(entry ${entries})
    if(NOT entry MATCHES "^ \\./(usr/.*)?$")
        message(FATAL_ERROR "outside /usr in the package: ${entry}")
    endif()
endforeach()

execute_process(COMMAND dpkg-deb -f ${debs} Package Depends Section RESULT_VARIABLE rc
                OUTPUT_VARIABLE fields ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -f failed: ${err}")
endif()
foreach(needed "Package: kiv-password-manager" "Section: utils" "libqt6widgets6" "libssl3"
               "libsecret-1-0" "libqt6dbus6")
    string(FIND "${fields}" "${needed}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the package's control fields lack '${needed}':\n${fields}")
    endif()
endforeach()
message(STATUS "${debs}: ${count} package, every piece present\n${fields}")
