// The environment of a test program on Windows: the process's wide environment block (what the
// program reads) and the C runtime's copy of it (what _wgetenv and Qt read), both in UTF-16.

#include <stdlib.h>
#include <windows.h>

#include <cstring>

#include "support/test_env.h"

namespace kiv::test {

void set_env(const char* name, const std::optional<std::string>& value) {
    const std::wstring wide_name(name, name + std::strlen(name));
    if (!value) {
        ::_wputenv_s(wide_name.c_str(), L"");  // an empty value removes it from the runtime's copy
        ::SetEnvironmentVariableW(wide_name.c_str(), nullptr);
        return;
    }
    const std::wstring wide_value = u8path(*value).native();
    ::_wputenv_s(wide_name.c_str(), wide_value.c_str());
    // The runtime cannot hold an empty value; the block can.
    ::SetEnvironmentVariableW(wide_name.c_str(), wide_value.c_str());
}

}  // namespace kiv::test
