// The program's entry point: one instance only, the vault path fixed, the one store, the windows.

#include <QApplication>

#include "app/core_dumps.h"
#include "app/library_loading.h"
#include "app/paths.h"
#include "app/resource_path.h"
#include "ui/program.h"

int main(int argc, char** argv) {
    using namespace kiv::app;

    // Before anything loads a library by name: from the system folder only.
    restrict_library_loading();
    // Keys and decrypted entries must never land in a core file.
    disable_core_dumps();

    // The paths table (the environment is read here, once) and the window icon.
    paths();
    [[maybe_unused]] const auto icon = resource_path("icon.ico");

    // The windows: the single-instance warning, the data location window when needed, then the
    // login window on the one store, all in one event loop. The status is always 0.
    QApplication app(argc, argv);
    // The installed desktop entry's name: the desktop matches the windows to it and its icon
    // (on Wayland it is the application id).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kiv.passwordmanager"));
    return kiv::ui::run_program(app);
}
