#pragma once

// Shared pieces of the entry dialog tests: a fixture on the shared vault and main window, and
// short ways to open the dialog, type into its fields and read what it shows.

#include <QPointer>
#include <string>
#include <vector>

#include "ui/entry/entry_dialog.h"
#include "ui/main/main_window_test_helpers.h"

namespace kiv::test {

class EntryDialogFixture : public MainWindowFixture {
protected:
    void SetUp() override;

public:
    // A dialog over the main window (opened first when needed), shown; on_save counts calls.
    ui::EntryDialog& open_dialog(const QString& mode = "add",
                                 std::optional<std::size_t> idx = std::nullopt,
                                 const std::string& default_cat = "web");
    // Types `text` into the field of `key` in the set on screen (as the user would: replaces).
    void type(const std::string& key, const QString& text);
    QString text_of(const std::string& key) const;
    // Clicks the chip of a category.
    void click_chip(const std::string& key);
    // True once the dialog has been closed and deleted.
    bool dialog_gone();

    QPointer<ui::EntryDialog> dlg;
    int saves = 0;
};

// The categories with keys k0..k{n-1} (icons and colours of the presets).
Json numbered_categories(int n);

}  // namespace kiv::test
