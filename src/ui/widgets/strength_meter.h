#pragma once

// The minimum master password length and the strength meter under every field in which a new
// master password is chosen.

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <optional>
#include <utility>

namespace kiv::ui {

inline constexpr int MIN_MASTER_LEN = 12;

// (text, colour) for `pw` by its length in characters (code points) alone:
// 0 -> ("", FG_DIM); below MIN_MASTER_LEN -> ("弱い（あと{n}文字以上）", danger red);
// below 16 -> ("普通", #b8860b); otherwise ("強い", #1e8449).
std::pair<QString, QColor> master_password_strength(const QString& pw);

// Number of characters (code points, not UTF-16 units) of `text`.
int char_count(const QString& text);

// The message for a new master password that differs from its confirmation or is shorter than
// MIN_MASTER_LEN characters; nothing when it will do.
std::optional<QString> new_password_problem(const QString& pw, const QString& confirmation);

// A one-line label (FONT_S, DARK_BG, left) under `parent` that shows the strength of `field`'s
// text at once and after every change (typing, paste, delete, setText). Returned unplaced.
QLabel* attach_strength_meter(QWidget* parent, QLineEdit* field);

}  // namespace kiv::ui
