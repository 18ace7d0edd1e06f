#pragma once

// "パスワードの点検": the check-up of the vault's passwords in groups, each with its count:
// passwords used by more than one entry, weak passwords, entries not updated for more than a
// year, and cards whose expiry has passed, is near or cannot be read. A row shows the entry's
// title and user as the entry list does, never a password; a double click opens the entry
// dialog on it, and the check-up runs again after that entry is saved. Nothing is written.

#include <QDialog>
#include <QPointer>

#include "vault/password_checkup.h"

class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

namespace kiv::ui {

class MainWindow;

class PasswordCheckupDialog : public QDialog {
    Q_OBJECT
public:
    // Builds, runs the check-up and shows the dialog over `win`; returns at once.
    explicit PasswordCheckupDialog(MainWindow* win);

    QTreeWidget* tree() const { return tree_; }
    QPushButton* close_button() const { return close_btn_; }
    const CheckupReport& report() const { return report_; }

    // Runs the check-up on the store as it is now and shows the result.
    void _run();
    // Opens the entry dialog on the row's entry (group rows do nothing).
    void _open_entry(QTreeWidgetItem* item);

private:
    void _build();
    QTreeWidgetItem* _entry_row(QTreeWidgetItem* parent, std::size_t idx, const QString& what);

    QPointer<MainWindow> win_;
    CheckupReport report_;
    QTreeWidget* tree_ = nullptr;
    QPushButton* close_btn_ = nullptr;
};

}  // namespace kiv::ui
