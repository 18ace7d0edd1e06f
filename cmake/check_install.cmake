# Installs the build folder BUILD_DIR into a scratch tree (DESTDIR, under the prefix /opt/kiv so
# the program must find its data from its own location), checks the installed layout, then starts
# the installed program on Qt's offscreen platform with a throw-away home and checks that it is
# still running after a few seconds (it waits in its first window). Run with cmake -P (the
# packaging.installed_program_starts test).
foreach(var BUILD_DIR OUT_DIR APP_ID)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_install.cmake needs -D${var}=...")
    endif()
endforeach()

file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR}/root ${OUT_DIR}/home ${OUT_DIR}/appdata ${OUT_DIR}/run)
set(ENV{DESTDIR} ${OUT_DIR}/root)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /opt/kiv
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
unset(ENV{DESTDIR})
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

set(prefix ${OUT_DIR}/root/opt/kiv)
foreach(path bin/kiv-password-manager share/kiv-password-manager/icon.ico
             share/applications/${APP_ID}.desktop share/metainfo/${APP_ID}.metainfo.xml
             share/icons/hicolor/48x48/apps/${APP_ID}.png)
    if(NOT EXISTS ${prefix}/${path})
        message(FATAL_ERROR "not installed: ${path}\n${out}")
    endif()
endforeach()

set(ENV{HOME} ${OUT_DIR}/home)
set(ENV{APPDATA} ${OUT_DIR}/appdata)
set(ENV{XDG_RUNTIME_DIR} ${OUT_DIR}/run)
set(ENV{XDG_CONFIG_HOME} ${OUT_DIR}/home/.config)
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${prefix}/bin/kiv-password-manager TIMEOUT 4
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc MATCHES "timeout")
    message(FATAL_ERROR "the installed program ended within 4 s (${rc}):\n${out}")
endif()
file(REMOVE_RECURSE ${OUT_DIR})
message(STATUS "installed under ${prefix}; the program started and kept running")
