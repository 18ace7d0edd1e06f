#pragma once

// The main window's answer when the store finds another copy of the vault file (the vault file
// replaced by a sync client, or a conflict copy) under another data key. A vault set up anew on
// another PC: it says so and lets the user take it in (with its master password, asked again
// after a wrong one), keep this PC's contents, use the other PC's (only when nothing waits to be
// saved, for the vault file itself) or cancel. This vault after its master password (and with it
// the data key) was changed on another PC: it asks once for the new master password (again after
// a wrong one); cancel goes on with what is in memory. Through the dialog seam; the file's name
// as merge::display_name shows it (a sync client's name for a copy may hold anything).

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
    merge::OtherVaultAnswer _ask_changed_password(const merge::OtherVaultQuestion& question);

    QPointer<QWidget> owner_;
};

}  // namespace kiv::ui
