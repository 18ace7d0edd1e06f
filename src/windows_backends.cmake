# The Windows platform backends that need neither Qt nor OpenSSL: the single-instance mutex, the
# home folder, DPAPI protection of the PIN file and its file on disk, the Windows Runtime consent
# verifier, and the file pieces the PIN file shares with the vault (owner-only files, the
# replace that waits for a busy file).
# Included by src/CMakeLists.txt when building for Windows and by the cross-built test project in
# tests/windows/. Defines the static library kiv_windows_backends.
set(KIV_WINDOWS_BACKEND_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/app/windows/named_mutex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app/windows/single_instance_win.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app/windows/windows_home.cpp
    ${CMAKE_CURRENT_LIST_DIR}/quick_unlock/windows/dpapi_protection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/quick_unlock/windows/pin_blob_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/quick_unlock/windows/winrt_consent_verifier.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vault/files/windows/current_user.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vault/files/windows/file_replace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vault/files/windows/owner_only_security.cpp)
add_library(kiv_windows_backends STATIC ${KIV_WINDOWS_BACKEND_SOURCES})
target_include_directories(kiv_windows_backends PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# Windows 10 and later (Qt 6's floor); Unicode Win32 calls.
target_compile_definitions(kiv_windows_backends PUBLIC _WIN32_WINNT=0x0A00 UNICODE _UNICODE
                                                       WIN32_LEAN_AND_MEAN NOMINMAX)
# combase is loaded at run time (the program must start where the Windows Runtime is missing).
# advapi32: owner-only access lists; shell32, ole32 and uuid: the folders Windows knows.
target_link_libraries(kiv_windows_backends PUBLIC crypt32 user32 advapi32 shell32 ole32 uuid)
