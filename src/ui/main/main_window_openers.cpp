#include "ui/main/main_window_openers.h"

#include <QPointer>

#include "ui/entry/entry_dialog.h"
#include "ui/main/main_window.h"
#include "ui/main/transfer_openers.h"
#include "ui/settings/settings_openers.h"

namespace kiv::ui {
namespace {

// The main window's list refresh, for as long as the window lives.
std::function<void()> refresh_of(MainWindow& w) {
    return [win = QPointer<MainWindow>(&w)] {
        if (!win.isNull()) win->_refresh_list();
    };
}

}  // namespace

MainWindowOpeners default_main_window_openers() {
    MainWindowOpeners openers;
    install_settings_openers(openers);
    install_transfer_openers(openers);
    openers.open_add = [](MainWindow& w, const std::string& default_cat) {
        new EntryDialog(&w, w.store, QStringLiteral("add"), std::nullopt, default_cat,
                        refresh_of(w), &w.copier());
    };
    openers.open_detail = [](MainWindow& w, std::size_t idx) {
        new EntryDialog(&w, w.store, QStringLiteral("edit"), idx, "web", refresh_of(w),
                        &w.copier());
    };
    return openers;
}

}  // namespace kiv::ui
