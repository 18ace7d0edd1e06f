#pragma once

// The main window's answer when the store finds another copy of the vault file (the vault file
// replaced by a sync client, or a conflict copy) set up under another data key: it says that the
// file was set up anew on another PC and lets the user take it in (with its master password, asked
// again after a wrong one), keep this PC's contents, use the other PC's (only when nothing waits
// to be saved, for the vault file itself) or cancel. Through the dialog seam; the file's name as
// merge::display_name shows it (a sync client's name for a copy may hold anything).

#include <QPointer>
#include <QWidget>

#include "vault/merge/other_vault.h"

namespace kiv::ui {

class OtherVaultPrompt {
public:
    // Boxes are owned by the open modal window, else by `owner`.
    explicit OtherVaultPrompt(QWidget* owner);

    merge::OtherVaultAnswer ask(const merge::OtherVaultQuestion& question);

private:
    QWidget* _box_owner() const;
    merge::OtherVaultAnswer _ask_password(const merge::OtherVaultQuestion& question);

    QPointer<QWidget> owner_;
};

}  // namespace kiv::ui
