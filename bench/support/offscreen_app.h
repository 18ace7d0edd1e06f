#pragma once

// The application object of the benchmarks of windows: Qt's offscreen platform (never a real
// display) and the run's scratch folder for the settings (never the real ones); and a main window
// shown over a store of given entries.

#include <memory>

#include "ui/main/main_window.h"
#include "vault/model/json_text.h"
#include "vault/store/password_store.h"

namespace kiv::bench {

// Makes the application on first use; later calls do nothing.
void ensure_offscreen_app();

// A store holding `entries` (and the default categories) with its main window shown.
struct WindowOnStore {
    explicit WindowOnStore(Json entries);
    PasswordStore store;
    std::unique_ptr<ui::MainWindow> window;
};

}  // namespace kiv::bench
