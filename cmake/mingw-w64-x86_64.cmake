# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix: the
# POSIX thread model, so std::thread and std::mutex work).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KIV_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${KIV_MINGW_PREFIX}-gcc-posix ${KIV_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KIV_MINGW_PREFIX}-g++-posix ${KIV_MINGW_PREFIX}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KIV_MINGW_PREFIX}-windres windres)

# The libraries cross-built by scripts/windows-deps.sh (Qt, OpenSSL) form a second root.
set(CMAKE_FIND_ROOT_PATH /usr/${KIV_MINGW_PREFIX})
if(DEFINED ENV{KIV_WINDOWS_DEPS} AND NOT KIV_WINDOWS_DEPS)
    set(KIV_WINDOWS_DEPS $ENV{KIV_WINDOWS_DEPS})
endif()
if(KIV_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${KIV_WINDOWS_DEPS})
    list(APPEND CMAKE_PREFIX_PATH ${KIV_WINDOWS_DEPS})
    set(OPENSSL_ROOT_DIR ${KIV_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
