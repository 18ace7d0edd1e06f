/*
 * Hides a dialog now and leaves its deletion and the follow-up to a zero timer.
 */
#include "ui/common/close_then.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace kiv::ui {

void close_then(QWidget* dialog, std::function<void()> after) {
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->hide();
    // The application is the timer's context, so `after` still runs if the dialog died earlier.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [self = QPointer<QWidget>(dialog), after = std::move(after)] {
                           delete self.data();
                           if (after) after();
                       });
}

}  // namespace kiv::ui
