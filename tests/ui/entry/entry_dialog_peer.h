/*
 * Forwards each static call to the EntryDialog member of the same name, so tests can read private
 * state or run a step such as saving without going through the widgets.
 */
#pragma once

// The entry dialog's private members that the tests call directly (the dialog befriends this peer).

#include "ui/entry/entry_dialog.h"

namespace kiv::test {

struct EntryDialogPeer {
    // Hands back a reference, not a copy: read what is needed before the dialog closes and is
    // deleted.
    static const std::map<std::string, ui::entry::FieldValues>& _field_cache(
        const ui::EntryDialog& self) {
        return self._field_cache();
    }
    static int _dlg_h(const ui::EntryDialog& self) { return self._dlg_h(); }
    static QString _get_note(const ui::EntryDialog& self) { return self._get_note(); }
    static void _set_note(ui::EntryDialog& self, const QString& value) { self._set_note(value); }
    static void _toggle_pw(ui::EntryDialog& self) { self._toggle_pw(); }
    static void _toggle_csc(ui::EntryDialog& self) { self._toggle_csc(); }
    static void _copy_csc(ui::EntryDialog& self) { self._copy_csc(); }
    static void _try_close(ui::EntryDialog& self) { self._try_close(); }
    static bool _save(ui::EntryDialog& self) { return self._save(); }
};

}  // namespace kiv::test
