#include "ui/entry/entry_dialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <exception>

#include "ui/clipboard/secret_copier.h"
#include "ui/common/dialogs.h"
#include "ui/common/qt_text.h"
#include "ui/common/store_error_text.h"
#include "ui/entry/entry_record.h"
#include "ui/entry/field_set_form.h"
#include "ui/entry/note_box.h"
#include "ui/entry/password_generator_dialog.h"
#include "ui/entry/totp_key_row.h"
#include "ui/style/window_geometry.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/return_press.h"
#include "vault/model/categories.h"
#include "vault/model/entries.h"
#include "vault/store/password_store.h"

namespace kiv::ui {
namespace {

constexpr int WIDTH = 540;
constexpr int MIN_WIDTH = 520;
constexpr FontSpec CHIP_FONT{UI_FAMILY, 9};

// A chip on `bg` with a 2-px ring of `ring` (the background's colour: no ring to see); the focus
// dots the ring in the text colour, so a chip keeps its size when it gets the focus (6 px of
// inner space left and right and 3 above and below, ring included).
QString chip_sheet(const QString& bg, const char* fg, const QString& ring) {
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: 2px solid %3;"
               " border-radius: 0px; padding: 1px 4px; }"
               "QPushButton:focus { border: 2px dotted %2; }")
        .arg(bg, QString::fromLatin1(fg), ring);
}

// A category colour as the style sheet takes it; anything unreadable shows as ACCENT2.
QString usable_colour(const QString& colour) {
    return QColor::isValidColorName(colour) ? colour : QString::fromLatin1(ACCENT2);
}

// The area of the field set: as tall as the set it holds (never capped, never an earlier set's
// height), and no taller, so that room to spare goes below the note; lower when the dialog is.
class FieldSetScroll : public QScrollArea {
public:
    explicit FieldSetScroll(QWidget* parent) : QScrollArea(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override {
        QSize size = QScrollArea::sizeHint();
        if (widget() != nullptr) size.setHeight(widget()->sizeHint().height() + 2 * frameWidth());
        return size;
    }
};

}  // namespace

EntryDialog::EntryDialog(QWidget* parent, PasswordStore& store_, const QString& mode,
                         std::optional<std::size_t> idx, const std::string& default_cat,
                         std::function<void()> on_save, SecretCopier* copier)
    : QDialog(parent),
      store(store_),
      mode_(mode),
      idx_(idx),
      on_save_(std::move(on_save)),
      copier_(copier) {
    setAttribute(Qt::WA_DeleteOnClose, true);
    set_background(this, DARK_BG);

    const auto n = static_cast<int>(store.categories().size());
    const int rows = std::max(1, (n + 2) / 3);
    dlg_h_ = std::min(820, 440 + 40 * rows);
    setMinimumSize(MIN_WIDTH, std::min(680, dlg_h_));
    setSizeGripEnabled(true);

    setWindowTitle(mode_ == QStringLiteral("add") ? QStringLiteral("パスワードを追加")
                                                  : QStringLiteral("詳細／編集"));
    setAccessibleName(windowTitle());
    setWindowModality(Qt::ApplicationModal);

    _center(parent);
    _build(default_cat);
    if (mode_ != QStringLiteral("add") && idx_ && *idx_ < store.entries().size()) {
        _fill(store.entries().at(*idx_));
    }
    initial_snapshot_ = _dirty_snapshot();

    // Typing goes into the first field of the set from the start.
    if (QLineEdit* first = form_->first_field()) {
        first->setFocus(Qt::OtherFocusReason);
    } else {
        setFocus(Qt::OtherFocusReason);
    }
    show();
    // Not kept above the parent: a window of its own for the window manager.
    if (QWindow* handle = windowHandle()) handle->setTransientParent(nullptr);
    // Once shown, when the window frame is known: tall enough for the whole field set.
    _fit_height();
    raise();
    activateWindow();
}

EntryDialog::~EntryDialog() {
    _forget_typed();
}

QLineEdit* EntryDialog::field(const std::string& key) const {
    return form_ != nullptr ? form_->field(key) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Geometry and layout

void EntryDialog::_center(QWidget* parent) {
    const QSize size(WIDTH, dlg_h_);
    resize(size);
    if (parent == nullptr) {
        place_on_screen(this, size, /*resizable=*/true);
        return;
    }
    // The parent's outer top-left corner and inner size, kept on the screen.
    const QRect outer = parent->frameGeometry();
    move(outer.x() + floor_div(parent->width() - WIDTH, 2),
         outer.y() + floor_div(parent->height() - dlg_h_, 2));
    keep_on_screen(this);
}

void EntryDialog::_build(const std::string& default_cat) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(make_accent_strip(this, 3, ACCENT));
    root->addSpacing(18);
    heading_ =
        make_heading(this, mode_ == QStringLiteral("add") ? QStringLiteral("新しいパスワードを追加")
                                                          : QStringLiteral("パスワードの詳細"));
    root->addWidget(heading_, 0, Qt::AlignHCenter);
    root->addSpacing(4);

    auto* body = new QWidget(this);
    auto* b = new QVBoxLayout(body);
    b->setContentsMargins(34, 0, 34, 0);
    b->setSpacing(0);
    b->addSpacing(10);
    b->addWidget(make_label(body, QStringLiteral("カテゴリ"), FONT_S, FG_DIM));
    b->addSpacing(2);
    chip_grid_ = new QWidget(body);
    chip_grid_->setAccessibleName(QStringLiteral("カテゴリ"));
    chip_layout_ = new QGridLayout(chip_grid_);
    chip_layout_->setContentsMargins(3, 3, 3, 3);
    chip_layout_->setSpacing(6);
    for (int c = 0; c < 3; ++c)
        chip_layout_->setColumnStretch(c, 1);
    b->addWidget(chip_grid_);
    b->addSpacing(6);

    // The dialog grows to show the whole field set (_fit_height); the set scrolls only when the
    // screen, or the user's resizing, leaves too little height, so the note and the buttons
    // always stay in view.
    auto* scroll = new FieldSetScroll(body);
    field_scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_area_ = new QWidget(scroll);
    set_background(field_area_, DARK_BG);
    field_area_layout_ = new QVBoxLayout(field_area_);
    field_area_layout_->setContentsMargins(0, 0, 0, 0);
    field_area_layout_->setSpacing(0);
    scroll->setWidget(field_area_);
    set_background(scroll->viewport(), DARK_BG);
    b->addWidget(scroll);

    b->addSpacing(10);
    note_label_ = make_label(body, entry::note_label_for(entry::STD), FONT_S, FG_DIM);
    b->addWidget(note_label_);
    b->addSpacing(2);
    note_box_ = new NoteBox(body);
    note_box_->setAccessibleName(note_label_->text());
    b->addWidget(note_box_);
    b->addStretch(1);
    root->addWidget(body, 1);

    root->addSpacing(16);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addStretch(1);
    save_btn_ = make_btn(
        this, QStringLiteral("保存"), [this] { _save(); }, ButtonStyle{.width = 12});
    save_btn_->setAccessibleName(save_btn_->text());
    // Return in a one-line field saves; the note takes Return as a line break, and a focused
    // button takes it for itself.
    save_btn_->setDefault(true);
    buttons->addSpacing(8);
    buttons->addWidget(save_btn_);
    buttons->addSpacing(8);
    cancel_btn_ = make_btn(
        this, QStringLiteral("キャンセル"), [this] { _try_close(); },
        ButtonStyle{.bg = ACCENT2, .width = 10});
    cancel_btn_->setAccessibleName(cancel_btn_->text());
    buttons->addWidget(cancel_btn_);
    buttons->addStretch(1);
    root->addLayout(buttons);
    root->addSpacing(16);

    _rebuild_cat_chips(default_cat);
}

void EntryDialog::_rebuild_cat_chips(std::string default_cat) {
    for (auto& [key, chip] : cat_btns_)
        delete chip.chip;
    cat_btns_.clear();

    const Json& cats = store.categories();
    if (!category_list::contains(cats, default_cat)) default_cat = fallback_category_key(store);

    int i = 0;
    for (const Json& cat : cats) {
        const std::string key = entry_text(cat, "key");
        const QString text =
            qs(entry_text(cat, "icon")) + QLatin1Char(' ') + qs(entry_text(cat, "label"));
        auto* chip = new QPushButton(text, chip_grid_);
        chip->setFlat(true);
        chip->setAutoDefault(false);
        chip->setDefault(false);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFont(ui::font(CHIP_FONT));
        chip->setAccessibleName(text);
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        chip->setMinimumWidth(0);
        press_on_return(chip);
        chip_layout_->addWidget(chip, i / 3, i % 3);
        connect(chip, &QPushButton::clicked, this, [this, key] { _select_cat(key); });
        cat_btns_[key] = CatChip{chip, usable_colour(qs(entry_text(cat, "color")))};
        ++i;
    }
    _select_cat(default_cat);
}

void EntryDialog::_color_chips(const std::string& key) {
    for (auto& [k, chip] : cat_btns_) {
        const bool selected = k == key;
        chip.chip->setChecked(selected);
        // The chosen chip is light, ringed in its category's colour: on that colour its own icon
        // (often of the same hue) would vanish.
        const QString dark = QString::fromLatin1(ACCENT2);
        chip.chip->setStyleSheet(selected
                                     ? chip_sheet(QString::fromLatin1(ENTRY_BG), FG, chip.color)
                                     : chip_sheet(dark, FG_ON_DARK_DIM, dark));
    }
}

void EntryDialog::_select_cat(const std::string& key) {
    cat_var_ = key;
    _color_chips(key);
    _apply_category_fields(key, /*preserve_note=*/true);
}

// ---------------------------------------------------------------------------------------------
// Note and field-level actions

QString EntryDialog::_get_note() const {
    return note_box_->text();
}

void EntryDialog::_set_note(const QString& value) {
    note_box_->set_text(value);
    _autosize_note();
}

void EntryDialog::_autosize_note() {
    note_box_->autosize();
}

void EntryDialog::_toggle_pw() {
    if (form_ == nullptr || field_mode_ != entry::STD) return;
    form_->toggle_secret();
    pw_show_ = form_->secret_shown();
}

void EntryDialog::_toggle_csc() {
    if (form_ == nullptr || field_mode_ != entry::CARD) return;
    form_->toggle_secret();
    csc_show_ = form_->secret_shown();
}

void EntryDialog::_copy_pw() {
    _copy_secret(entry::STD, QStringLiteral("パスワード"));
}

void EntryDialog::_copy_csc() {
    _copy_secret(entry::CARD, QStringLiteral("CSC"));
}

void EntryDialog::_open_generator() {
    if (form_ == nullptr || field_mode_ != entry::STD) return;
    QPointer<FieldSetForm> form = form_;
    PasswordGeneratorDialog::OnCopy copy;
    if (!copier_.isNull()) {
        // The result is copied as the password fields are: through the copier.
        copy = [this](const QString& password) {
            _copy_as_secret(password, QStringLiteral("パスワード"));
        };
    }
    new PasswordGeneratorDialog(
        this,
        [form](const QString& password) {
            if (form && form->secret_field() != nullptr) form->secret_field()->setText(password);
        },
        std::move(copy));
}

void EntryDialog::_copy_secret(const std::string& mode, const QString& label) {
    if (form_ == nullptr || field_mode_ != mode || form_->secret_field() == nullptr) return;
    const QString text = form_->secret_field()->text();  // exactly as typed
    if (text.isEmpty()) return;
    _copy_as_secret(text, label);
}

void EntryDialog::_copy_totp() {
    if (form_ == nullptr || form_->totp_row() == nullptr) return;
    const QString code = form_->totp_row()->current_code();
    if (code.isEmpty()) return;
    _copy_as_secret(code, QStringLiteral("2段階認証コード"));
}

void EntryDialog::_copy_as_secret(const QString& text, const QString& label) {
    if (!copier_.isNull()) copier_->copy(text, label);
}

// ---------------------------------------------------------------------------------------------
// Switching field sets

void EntryDialog::_apply_category_fields(const std::string& cat_key, bool preserve_note) {
    std::optional<entry::FieldValues> old_values;
    const std::string old_mode = field_mode_;
    if (form_ != nullptr) {
        old_values = form_->values();
        field_cache_[old_mode] = *old_values;
        field_area_layout_->removeWidget(form_);
        // Emptied first, so the remembered values hold the only copies of the texts.
        form_->clear_fields();
        delete form_;
        form_ = nullptr;
    }

    const QString note = preserve_note ? _get_note() : QString();
    const std::string mode = entry::field_mode_for(cat_key);
    form_ = new FieldSetForm(mode, field_area_);
    field_area_layout_->addWidget(form_);
    field_mode_ = mode;
    if (mode == entry::STD) pw_show_ = false;
    if (mode == entry::CARD) csc_show_ = false;
    if (mode == entry::STD) {
        connect(form_, &FieldSetForm::show_requested, this, &EntryDialog::_toggle_pw);
        connect(form_, &FieldSetForm::copy_requested, this, &EntryDialog::_copy_pw);
        connect(form_, &FieldSetForm::generate_requested, this, &EntryDialog::_open_generator);
        if (form_->totp_row() != nullptr) {
            connect(form_->totp_row(), &TotpKeyRow::copy_code_requested, this,
                    &EntryDialog::_copy_totp);
        }
    } else if (mode == entry::CARD) {
        connect(form_, &FieldSetForm::show_requested, this, &EntryDialog::_toggle_csc);
        connect(form_, &FieldSetForm::copy_requested, this, &EntryDialog::_copy_csc);
    }
    form_->show();
    note_label_->setText(entry::note_label_for(mode));
    note_box_->setAccessibleName(note_label_->text());
    if (preserve_note) _set_note(note);
    // The area asks for the new set's height, and so does the body around it.
    field_scroll_->updateGeometry();
    field_scroll_->parentWidget()->updateGeometry();

    const auto remembered = field_cache_.find(mode);
    if (remembered != field_cache_.end() && entry::any_non_blank(remembered->second)) {
        _restore_fields(mode, remembered->second);
    } else if (old_values && old_mode != mode) {
        const entry::FieldValues mapped = _cross_map_fields(old_mode, *old_values, mode);
        if (entry::any_non_blank(mapped)) _restore_fields(mode, mapped);
    }
    if (isVisible()) _fit_height();
}

void EntryDialog::_fit_height() {
    QLayout* root = layout();
    if (root == nullptr || field_scroll_ == nullptr) return;
    root->invalidate();
    root->activate();
    // What the dialog asks for with the scroll area as tall as the whole field set.
    const int set_height = field_area_->sizeHint().height() + 2 * field_scroll_->frameWidth();
    const int wanted = root->sizeHint().height() - field_scroll_->sizeHint().height() + set_height;
    QScreen* s = screen();
    const QRect free_area = s != nullptr ? s->availableGeometry() : QRect();
    // The title bar and frame are known once the window is shown; before that, none.
    const int frame = frameGeometry().height() - height();
    int h = std::max(height(), wanted);
    if (free_area.isValid()) h = std::min(h, std::max(height(), free_area.height() - frame));
    if (h == height()) return;
    resize(width(), h);
    // Grown downwards; moved up only as far as needed to keep the bottom on the screen.
    const int overflow = frameGeometry().bottom() - free_area.bottom();
    if (free_area.isValid() && overflow > 0)
        move(pos().x(), std::max(free_area.top(), pos().y() - overflow));
}

entry::FieldValues EntryDialog::_cross_map_fields(const std::string& from_mode,
                                                  const entry::FieldValues& from_values,
                                                  const std::string& to_mode) const {
    return entry::cross_map_fields(from_mode, from_values, to_mode);
}

entry::FieldValues EntryDialog::_snapshot_current_fields() const {
    return form_ != nullptr ? form_->values() : entry::FieldValues{};
}

void EntryDialog::_restore_fields(const std::string& mode, const entry::FieldValues& values) {
    if (form_ == nullptr || form_->mode() != mode) return;
    form_->set_values(values);
}

// ---------------------------------------------------------------------------------------------
// Unsaved changes, loading, saving

entry::DirtySnapshot EntryDialog::_dirty_snapshot() const {
    entry::DirtySnapshot snap;
    snap.note = entry::trimmed(_get_note());
    std::map<std::string, entry::FieldValues> sets = field_cache_;
    if (form_ != nullptr) sets[field_mode_] = form_->values();
    for (auto& [mode, values] : sets) {
        if (entry::any_non_blank(values)) snap.fields.emplace(mode, std::move(values));
    }
    return snap;
}

void EntryDialog::reject() {
    _try_close();
}

void EntryDialog::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    // The title bar's close button asks like Escape and "キャンセル".
    event->ignore();
    _try_close();
}

void EntryDialog::_try_close() {
    if (closing_) return;
    if (_dirty_snapshot() == initial_snapshot_) {
        _destroy();
        return;
    }
    QPointer<EntryDialog> alive(this);
    const YesNoCancel answer = dialogs().ask_yes_no_cancel(
        this, QStringLiteral("確認"),
        QStringLiteral("保存されていない変更があります。保存しますか？"));
    if (alive.isNull() || closing_) return;  // gone meanwhile (auto-lock)
    switch (answer) {
        case YesNoCancel::yes:
            _save();
            break;
        case YesNoCancel::no:
            _destroy();
            break;
        case YesNoCancel::cancel:
            break;
    }
}

void EntryDialog::_fill(const Entry& entry) {
    const auto category = entry.find("category");
    const bool without_category =
        !category || (category->kind == Entry::Kind::Json && category->value == "null");
    const std::string key =
        without_category ? fallback_category_key(store) : entry.text("category");
    cat_var_ = key;
    _color_chips(key);
    _apply_category_fields(key, /*preserve_note=*/false);
    _set_note(qs(entry_text(entry, "note")));
    _restore_fields(field_mode_, entry::values_from_entry(field_mode_, entry));
}

bool EntryDialog::_save() {
    if (closing_) return false;
    entry::FieldValues values = _snapshot_current_fields();
    entry::BuiltRecord built = entry::build_entry_record(cat_var_, values, _get_note());
    entry::wipe_values(values);
    QPointer<EntryDialog> alive(this);
    if (!built.record) {
        dialogs().warning(this, QStringLiteral("入力エラー"), built.warning);
        return false;
    }
    Json record = std::move(*built.record);
    QString failure;
    try {
        store.upsert_entry(idx_, record);
    } catch (const std::exception& e) {
        failure = store_error_text(e);
    }
    entry::wipe_record(record);
    if (!failure.isNull()) {
        // The store has taken the change back, so the list behind still shows the vault file's
        // contents; the dialog stays with everything typed, for "保存" again or "キャンセル".
        if (alive.isNull()) return false;
        dialogs().error(this, QStringLiteral("エラー"), failure);
        return false;
    }
    if (on_save_) on_save_();
    if (alive.isNull()) return true;
    _destroy();
    return true;
}

void EntryDialog::_destroy() {
    if (closing_) return;
    closing_ = true;
    _forget_typed();
    close();  // WA_DeleteOnClose
}

void EntryDialog::_forget_typed() {
    if (form_ != nullptr) form_->clear_fields();
    if (note_box_ != nullptr) note_box_->set_text(QString());
    for (auto& [mode, values] : field_cache_)
        entry::wipe_values(values);
    field_cache_.clear();
    for (auto& [mode, values] : initial_snapshot_.fields)
        entry::wipe_values(values);
    initial_snapshot_ = {};
}

}  // namespace kiv::ui
