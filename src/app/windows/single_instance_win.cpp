// acquire_single_instance_lock() on Windows: the named mutex "Global\KIV_PasswordManager_
// SingleInstance_<SID>", one per Windows account. The program stops when the mutex exists already
// (ERROR_ALREADY_EXISTS) or exists but may not be opened (ERROR_ACCESS_DENIED); every other
// failure lets it start as if it were alone.

#include <atomic>
#include <string>

#include "app/single_instance.h"
#include "app/windows/named_mutex.h"

namespace kiv::app {
namespace {

// Set once this process has made the mutex; its handle stays open until the process ends.
std::atomic<bool> _single_instance_mutex_held{false};

}  // namespace

bool acquire_single_instance_lock() {
    if (_single_instance_mutex_held) return true;
    const std::wstring name = windows::single_instance_mutex_name();
    if (name.empty()) return true;  // no SID, no lock: start as if alone
    switch (windows::create_named_mutex(name.c_str())) {
        case windows::NamedMutexOutcome::created:
            _single_instance_mutex_held = true;
            return true;
        case windows::NamedMutexOutcome::already_exists:
        case windows::NamedMutexOutcome::access_denied:
            return false;
        case windows::NamedMutexOutcome::failed:
            return true;
    }
    return true;
}

}  // namespace kiv::app
