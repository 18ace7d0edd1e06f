#pragma once

// The one window in which a single entry is added, viewed and changed. From top to bottom: the
// category chips, the field set of the selected category (standard login, credit card or bank
// account), the note and "保存" / "キャンセル". Values typed in one set are remembered and carried
// into another set when the category changes; closing with unsaved changes asks first; "保存"
// checks the required fields, builds the entry record and stores it through the store, then calls
// on_save (the main window's list refresh). When the vault file cannot be written the store keeps
// nothing of the change: the dialog shows the reason and stays open with what was typed, so that
// "保存" tries again and "キャンセル" (answered "いいえ") leaves the vault as the file holds it. It
// opens with the focus in the first field of the set; Return in a one-line field presses "保存".
//
// The dialog takes the input grab but is not kept above its parent (no transient parent); it is
// still the parent's child, so it goes when the parent goes (auto-lock). It shows itself and
// deletes itself when closed. Typed texts are emptied from the widgets and the remembered values
// overwritten when it goes.

#include <QDialog>
#include <QPointer>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "ui/entry/entry_fields.h"
#include "vault/model/entry.h"
#include "vault/model/json_text.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kiv {
class PasswordStore;
}

namespace kiv::test {
struct EntryDialogPeer;
}

namespace kiv::ui {

class FieldSetForm;
class NoteBox;
class SecretCopier;

class EntryDialog : public QDialog {
    Q_OBJECT
    friend struct test::EntryDialogPeer;

public:
    struct CatChip {
        QPushButton* chip;
        QString color;
    };

    // `parent` is the main window; `copier` (the main window's) serves the copy buttons, which
    // copy nothing without it.
    EntryDialog(QWidget* parent, PasswordStore& store, const QString& mode = QStringLiteral("add"),
                std::optional<std::size_t> idx = std::nullopt,
                const std::string& default_cat = "web", std::function<void()> on_save = {},
                SecretCopier* copier = nullptr);
    ~EntryDialog() override;
    EntryDialog(const EntryDialog&) = delete;
    EntryDialog& operator=(const EntryDialog&) = delete;

    PasswordStore& store;

    // --- state ---
    const QString& mode() const { return mode_; }
    const std::optional<std::size_t>& idx() const { return idx_; }
    const std::string& field_mode() const { return field_mode_; }
    const std::string& cat_var() const { return cat_var_; }
    const std::map<std::string, CatChip>& cat_btns() const { return cat_btns_; }
    bool pw_show() const { return pw_show_; }
    bool csc_show() const { return csc_show_; }

    // --- widgets ---
    QLabel* heading() const { return heading_; }
    FieldSetForm* field_form() const { return form_; }
    // The area around the field set, which scrolls only when the dialog is too low for it.
    QScrollArea* field_scroll() const { return field_scroll_; }
    // The field of `key` in the set on screen, or nullptr.
    QLineEdit* field(const std::string& key) const;
    QLabel* note_label() const { return note_label_; }
    NoteBox* note_box() const { return note_box_; }
    QPushButton* save_button() const { return save_btn_; }
    QPushButton* cancel_button() const { return cancel_btn_; }

public slots:
    void reject() override;  // Escape

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const std::map<std::string, entry::FieldValues>& _field_cache() const { return field_cache_; }
    int _dlg_h() const { return dlg_h_; }
    const entry::DirtySnapshot& _initial_snapshot() const { return initial_snapshot_; }

    // --- layout and field-level actions ---
    void _center(QWidget* parent);
    void _rebuild_cat_chips(std::string default_cat);
    void _select_cat(const std::string& key);
    QString _get_note() const;
    void _set_note(const QString& value);
    void _autosize_note();
    void _toggle_pw();
    void _copy_pw();
    // "生成": the generator over the dialog; "使う" puts its result into the password field, and
    // its copies go the way the password field's do.
    void _open_generator();
    void _toggle_csc();
    void _copy_csc();
    // "コピー" of the two-step key row: the current code (not the key), named "2段階認証コード".
    void _copy_totp();

    // --- switching, unsaved changes, loading and saving ---
    void _apply_category_fields(const std::string& cat_key, bool preserve_note = true);
    entry::FieldValues _cross_map_fields(const std::string& from_mode,
                                         const entry::FieldValues& from_values,
                                         const std::string& to_mode) const;
    entry::FieldValues _snapshot_current_fields() const;
    void _restore_fields(const std::string& mode, const entry::FieldValues& values);
    entry::DirtySnapshot _dirty_snapshot() const;
    void _try_close();
    void _fill(const Entry& entry);
    // True when the entry was stored (the dialog is then closing).
    bool _save();

    void _build(const std::string& default_cat);
    void _color_chips(const std::string& key);
    // Makes the dialog tall enough to show the whole field set without scrolling (never lower
    // than it is, never taller than the screen's free area); the width stays.
    void _fit_height();
    void _copy_secret(const std::string& mode, const QString& label);
    // Copies `text` as a secret through the copier (marks, countdown, clearing).
    void _copy_as_secret(const QString& text, const QString& label);
    // Closes and deletes the dialog without any question.
    void _destroy();
    // Empties the fields and the note and overwrites the remembered values.
    void _forget_typed();

    QString mode_;
    std::optional<std::size_t> idx_;
    std::function<void()> on_save_;
    std::string field_mode_ = entry::STD;
    std::map<std::string, entry::FieldValues> field_cache_;
    std::string cat_var_;
    std::map<std::string, CatChip> cat_btns_;
    int dlg_h_ = 0;
    bool pw_show_ = false;
    bool csc_show_ = false;
    entry::DirtySnapshot initial_snapshot_;
    bool closing_ = false;

    QPointer<SecretCopier> copier_;
    QLabel* heading_ = nullptr;
    QWidget* chip_grid_ = nullptr;
    QGridLayout* chip_layout_ = nullptr;
    QScrollArea* field_scroll_ = nullptr;
    QWidget* field_area_ = nullptr;
    QVBoxLayout* field_area_layout_ = nullptr;
    FieldSetForm* form_ = nullptr;
    QLabel* note_label_ = nullptr;
    NoteBox* note_box_ = nullptr;
    QPushButton* save_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
};

}  // namespace kiv::ui
