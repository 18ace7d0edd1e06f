/*
 * Holds the one shared Dialogs object, created as QtDialogs on first use or after a reset to
 * nullptr.
 */
#include "ui/common/dialogs.h"

#include <mutex>

#include "ui/common/qt_dialogs.h"

namespace kiv::ui {
namespace {

std::shared_ptr<Dialogs>& installed() {
    static std::shared_ptr<Dialogs> current;
    return current;
}

}  // namespace

Dialogs& dialogs() {
    auto& current = installed();
    if (!current) current = std::make_shared<QtDialogs>();
    return *current;
}

void set_dialogs(std::shared_ptr<Dialogs> replacement) {
    // References obtained earlier from dialogs() must not outlive this.
    installed() = std::move(replacement);
}

}  // namespace kiv::ui
