#pragma once

// One masked field of the entry dialog with its side buttons: the field ("●", filling the
// width), 5 px, "👁" (show/hide), 3 px, "コピー", and any further buttons a row adds ("生成"
// of the password, others beside the two-step key), each 3 px after the one before. The row only
// lays them out; whoever owns it decides what the buttons do.

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "ui/style/fonts.h"

namespace kiv::ui {

class SecretFieldRow : public QWidget {
    Q_OBJECT
public:
    // `label` is the text above the field: the field's accessible name, and the base of the
    // buttons' names ("{label}を表示／隠す", "{label}をコピー").
    SecretFieldRow(const QString& label, QWidget* parent);

    QLineEdit* field() const { return field_; }
    QPushButton* show_button() const { return show_btn_; }
    QPushButton* copy_button() const { return copy_btn_; }

    // Shows the text plainly or as "●".
    bool shown() const { return shown_; }
    void set_shown(bool shown);
    void toggle_shown() { set_shown(!shown_); }

    // A side button in the row's look, placed after the last one.
    QPushButton* add_button(const QString& text, const QString& accessible_name,
                            const FontSpec& spec = FONT_S);

    // A flat side button in the look of "👁" and "コピー" (ACCENT2 / FG_ON_DARK, pressed too).
    static QPushButton* make_side_button(QWidget* parent, const QString& text,
                                         const QString& accessible_name, const FontSpec& spec);

private:
    QHBoxLayout* row_;
    QLineEdit* field_;
    QPushButton* show_btn_;
    QPushButton* copy_btn_;
    bool shown_ = false;
};

}  // namespace kiv::ui
