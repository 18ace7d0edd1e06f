#pragma once

// The entry dialog's note: multi-line text with word wrap in the look of the single-line fields,
// as high as its logical lines (lines ended by a line break; lines that are only wrapped on
// screen do not count), between 2 and 8 rows; beyond 8 it scrolls.

#include <QPlainTextEdit>

namespace kiv::ui {

class NoteBox : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int MIN_ROWS = 2;
    static constexpr int MAX_ROWS = 8;

    explicit NoteBox(QWidget* parent);

    // The whole text. While the user has not changed the text since set_text, exactly the text
    // given there: the widget itself gives a no-break space back as a space and every line
    // separator (U+2028, U+2029, CR, CR LF) as LF, which would rewrite a note nobody edited.
    QString text() const;
    // Replaces the whole text and fits the height.
    void set_text(const QString& value);

    // Rows the box is high now.
    int rows() const { return rows_; }
    // Number of logical lines of the text.
    int logical_lines() const;
    // Sets the height to the number of logical lines clamped to MIN_ROWS..MAX_ROWS (only when it
    // differs from the current height).
    void autosize();
    // Pixel height of `rows` rows (text, document margins and ring).
    int height_for_rows(int rows) const;

private:
    int rows_ = 0;
    QString given_;      // the text of the last set_text
    QString given_raw_;  // the document's own form of it, to see whether it has changed since
};

}  // namespace kiv::ui
