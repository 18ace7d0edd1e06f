#pragma once

// Drives Qt's own file dialog (the production dialogs, not the scripted double) while a click
// runs: the dialog gets `pick` selected and accepted; every message box that opens meanwhile
// (Qt's "already exists" question, or any box of the flow) is counted and dismissed.

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>
#include <functional>

namespace kiv::test {

struct RealFileDialogRun {
    bool picked = false;  // the file dialog appeared and got the pick
    int boxes = 0;        // message boxes that opened
};

// Runs `click` (which returns when the file dialog has closed) with the driver active.
inline RealFileDialogRun pick_in_real_file_dialog(const QString& pick,
                                                  const std::function<void()>& click) {
    RealFileDialogRun run;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            ++run.boxes;
            box->reject();
        } else if (auto* file_dialog = qobject_cast<QFileDialog*>(modal)) {
            if (run.picked) {  // still open after a question: give up
                file_dialog->reject();
                return;
            }
            run.picked = true;
            file_dialog->selectFile(pick);
            // Queued, so that this handler has returned when a question opens (a timer does
            // not fire again while its handler runs).
            QMetaObject::invokeMethod(file_dialog, "accept", Qt::QueuedConnection);
        }
    });
    driver.start(20);
    click();
    driver.stop();
    return run;
}

}  // namespace kiv::test
