#pragma once

// "パスワードの点検": the check-up of the vault's passwords in groups, each with its count:
// passwords used by more than one entry, weak passwords, entries not updated for more than a
// year, and cards whose expiry has passed, is near or cannot be read; one line instead when
// nothing is found. A row shows the entry's title and user as the entry list does, never a
// password. A double click, Return or the platform's activate key on a row opens the entry dialog
// on it; after that entry is saved the check-up runs again and the list keeps its scroll position
// and its picked row (the entry, or its neighbour when it has left the group). Nothing is
// written.

#include <QDialog>
#include <QPointer>

#include "vault/passwords/password_checkup.h"

class QLabel;
class QModelIndex;
class QPushButton;
class QTreeView;

namespace kiv::test {
struct PasswordCheckupDialogPeer;
}

namespace kiv::ui {

class CheckupListModel;
class MainWindow;

class PasswordCheckupDialog : public QDialog {
    Q_OBJECT
    friend struct test::PasswordCheckupDialogPeer;

public:
    // Builds, runs the check-up and shows the dialog over `win`; returns at once.
    explicit PasswordCheckupDialog(MainWindow* win);

    QTreeView* tree() const { return tree_; }
    CheckupListModel* model() const { return model_; }
    QLabel* nothing_found_label() const { return nothing_found_; }
    QPushButton* close_button() const { return close_btn_; }
    const CheckupReport& report() const;

private:
    // Runs the check-up on the store as it is now and shows the result where the list was.
    void _run();
    // Opens the entry dialog on the row's entry (the other rows do nothing).
    void _open_entry(const QModelIndex& row);

    void _build();
    // The row to pick after a new report, for the row that was picked before it.
    struct Place;
    QModelIndex _row_for(const Place& before) const;

    QPointer<MainWindow> win_;
    CheckupListModel* model_ = nullptr;
    QTreeView* tree_ = nullptr;
    QLabel* nothing_found_ = nullptr;
    QPushButton* close_btn_ = nullptr;
};

}  // namespace kiv::ui
