# The Windows program: one self-contained .exe (the C and C++ runtimes, Qt and OpenSSL linked in
# statically), built with mingw-w64 against the prefix of scripts/windows-deps.sh. Included from
# the top-level CMakeLists.txt before the libraries are looked up.

if(NOT KIV_WINDOWS_DEPS)
    message(FATAL_ERROR "Set KIV_WINDOWS_DEPS to the prefix scripts/windows-deps.sh prints")
endif()
enable_language(RC)

# Qt's build tools (moc, rcc) come from the Linux Qt of this machine.
if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr CACHE PATH "Qt host tools")
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Qt host tools' CMake")
endif()

set(OPENSSL_USE_STATIC_LIBS TRUE)
add_link_options(-static)
# Unicode Win32 calls, Windows 10 and later (Qt 6's floor).
add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0A00 NOMINMAX)
# No folder of the build machine reaches the program: source file names inside it (assertion
# texts, __FILE__) name the checkout, the build folder and the dependency prefix relatively.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build
                    -ffile-prefix-map=${KIV_WINDOWS_DEPS}=deps)
# GCC 12 takes `"text" + std::string&&` inlined from this libstdc++ for an overlapping memcpy
# (GCC bugs 105329, 105651), a false alarm the Linux build does not show at its optimisation level.
add_compile_options(-Wno-restrict)

# nlohmann/json is header-only: its headers, not its package (whose include folder is /usr/include,
# which must never reach the cross compiler).
find_path(KIV_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(kiv_nlohmann_copy ${CMAKE_BINARY_DIR}/third_party/include)
file(COPY ${KIV_NLOHMANN_INCLUDE}/nlohmann DESTINATION ${kiv_nlohmann_copy})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${kiv_nlohmann_copy})
