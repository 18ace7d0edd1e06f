# Installing the program and packaging it as a .deb (CPack), plus the checks of the desktop files.
# Included from the top-level CMakeLists.txt after src/ so the program target exists.

include(GNUInstallDirs)

set(KIV_APP_ID org.kiv.passwordmanager)
set(KIV_RESOURCES_DIR ${PROJECT_SOURCE_DIR}/src/resources)
set(KIV_ICON_SIZES 16 32 48 64 128 256)

if(TARGET kiv-password-manager)
    # The build tree: the window icon sits beside the program, where resource_path looks first.
    add_custom_target(kiv_program_resources
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KIV_RESOURCES_DIR}/icon.ico
                ${KIV_RESOURCES_DIR}/icon.png $<TARGET_FILE_DIR:kiv-password-manager>
        COMMENT "Copying the window icon beside the program" VERBATIM)
    add_dependencies(kiv-password-manager kiv_program_resources)

    install(TARGETS kiv-password-manager RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Installed tree: the window icon in <prefix>/share/kiv-password-manager (found from
# <prefix>/bin), the desktop entry, its icons in every size and the AppStream description.
install(FILES ${KIV_RESOURCES_DIR}/icon.ico ${KIV_RESOURCES_DIR}/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kiv-password-manager)
foreach(size ${KIV_ICON_SIZES})
    install(FILES ${KIV_RESOURCES_DIR}/icons/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${KIV_APP_ID}.png)
endforeach()
install(FILES ${KIV_RESOURCES_DIR}/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${KIV_APP_ID}.svg)
install(FILES ${KIV_RESOURCES_DIR}/${KIV_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KIV_RESOURCES_DIR}/${KIV_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

if(WIN32)
    return()
endif()

# The .deb: `cpack -G DEB` in the build folder (scripts/package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kiv-password-manager)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KIV")
set(CPACK_PACKAGE_CONTACT
    "KIV Password Manager maintainers <maintainers@users.noreply.c-seed-f1e63af3.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "password manager with a Japanese interface")
# Wrapped at 72 columns: CPack keeps the line breaks in the package's extended description.
set(CPACK_PACKAGE_DESCRIPTION
    "A single-user desktop password manager (Qt 6, Japanese interface). One
vault file, encrypted under a master password, holds logins, credit cards
and bank accounts, each with a note. Recovery code, quick unlock through
polkit and the Secret Service keyring, backups before every save,
encrypted or plain JSON export and import, editable categories, search,
clipboard clearing and auto-lock.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# With DESTDIR (below) CPack installs under CPACK_INSTALL_PREFIX, which would otherwise be the
# build's own prefix (/usr/local unless configured): a package always installs under /usr.
set(CPACK_INSTALL_PREFIX /usr)
# The polkit action goes to an absolute folder; DESTDIR keeps it inside the package.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Quick unlock talks to these at run time (not linked): polkit on the system bus and a Secret
# Service keyring; the fonts carry the Japanese text and the emoji of the windows.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "polkitd, gnome-keyring | libkf5wallet-bin, fonts-noto-cjk, \
fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "")
include(CPack)

if(KIV_BUILD_TESTS)
    # The desktop entry and the AppStream file pass their validators; the .deb holds every piece.
    find_program(KIV_DESKTOP_FILE_VALIDATE desktop-file-validate)
    find_program(KIV_APPSTREAMCLI appstreamcli)
    find_program(KIV_DPKG_DEB dpkg-deb)
    if(KIV_DESKTOP_FILE_VALIDATE)
        add_test(NAME packaging.desktop_file_valid
                 COMMAND ${KIV_DESKTOP_FILE_VALIDATE} ${KIV_RESOURCES_DIR}/${KIV_APP_ID}.desktop)
    else()
        message(WARNING "desktop-file-validate not found: the desktop entry goes unchecked")
    endif()
    if(KIV_APPSTREAMCLI)
        add_test(NAME packaging.metainfo_valid
                 COMMAND ${KIV_APPSTREAMCLI} validate --no-net --pedantic
                         ${KIV_RESOURCES_DIR}/${KIV_APP_ID}.metainfo.xml)
    else()
        message(WARNING "appstreamcli not found: the AppStream file goes unchecked")
    endif()
    if(TARGET kiv-password-manager)
        add_test(NAME packaging.icon_beside_program
                 COMMAND ${CMAKE_COMMAND} -E compare_files ${KIV_RESOURCES_DIR}/icon.ico
                         $<TARGET_FILE_DIR:kiv-password-manager>/icon.ico)
        add_test(NAME packaging.installed_program_starts
                 COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
                         -DOUT_DIR=${PROJECT_BINARY_DIR}/install-test -DAPP_ID=${KIV_APP_ID}
                         -P ${PROJECT_SOURCE_DIR}/cmake/check_install.cmake)
        set_tests_properties(packaging.installed_program_starts PROPERTIES TIMEOUT 120)
        if(KIV_DPKG_DEB)
            add_test(NAME packaging.deb_contents
                     COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
                             -DOUT_DIR=${PROJECT_BINARY_DIR}/packaging-test -DAPP_ID=${KIV_APP_ID}
                             "-DICON_SIZES=${KIV_ICON_SIZES}"
                             -P ${PROJECT_SOURCE_DIR}/cmake/check_deb.cmake)
            set_tests_properties(packaging.deb_contents PROPERTIES TIMEOUT 300)
        endif()
    endif()
    get_property(kiv_packaging_tests DIRECTORY PROPERTY TESTS)
    list(FILTER kiv_packaging_tests INCLUDE REGEX "^packaging\\.")
    if(kiv_packaging_tests)
        set_tests_properties(${kiv_packaging_tests} PROPERTIES LABELS packaging)
    endif()
endif()
