#pragma once

// The line under the two-step key: the current code in FONT_MONO ("123 456"), 10 px, and the
// seconds it has left in FONT_S ("あと12秒"). For screen readers the line is one piece of static
// text named by the code and the seconds as they stand when it is read ("123 456、あと12秒"),
// described as "2段階認証コード"; its two labels are only its look. It tells screen readers of a
// change when the code changes, never of the seconds counting down.

#include <QLabel>
#include <QString>
#include <QWidget>

namespace kiv::ui {

class TotpCodeLine : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* DESCRIPTION = "2段階認証コード";

    explicit TotpCodeLine(QWidget* parent);

    // Shows `grouped_code` with `seconds_left`.
    void show_code(const QString& grouped_code, int seconds_left);
    // Empties both labels.
    void clear();

    QLabel* code_label() const { return code_label_; }
    QLabel* seconds_label() const { return seconds_label_; }
    // What a screen reader reads as the line's name: empty while no code is shown.
    QString spoken_text() const;

private:
    QLabel* code_label_;
    QLabel* seconds_label_;
};

}  // namespace kiv::ui
