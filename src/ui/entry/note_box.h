#pragma once

// The entry dialog's note: multi-line text with word wrap in the look of the single-line fields,
// as high as its logical lines (lines ended by a line break; lines that are only wrapped on
// screen do not count), between 2 and 8 rows; beyond 8 it scrolls. Tab and Shift+Tab move the
// focus on as in the other fields; Ctrl+Tab puts a tab character into the note.

#include <QPlainTextEdit>

namespace kiv::ui {

class NoteBox : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int MIN_ROWS = 2;
    static constexpr int MAX_ROWS = 8;

    explicit NoteBox(QWidget* parent);

    // The whole text. While the user has not changed the text since set_text, exactly the text
    // given there (the widget turns CR and CR LF into paragraph breaks). Once edited, every
    // character as it stands in the box, no-break spaces, line separators (U+2028) and object
    // replacement characters included; only the paragraph breaks between lines become LF.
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

protected:
    // Return with Shift starts a new line as Return alone does (the widget would put a line
    // separator there, which neither counts as a line nor is one in the saved note); Ctrl+Tab
    // types a tab.
    void keyPressEvent(QKeyEvent* event) override;
    // Pasted and dropped content arrives as its plain text: markup or an image from another
    // program would otherwise leave objects in the note that no text can hold.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    // Copied and dragged text leaves as it stands (the widget would turn no-break spaces into
    // spaces on the way).
    QMimeData* createMimeDataFromSelection() const override;

private:
    int rows_ = 0;
    QString given_;      // the text of the last set_text
    QString given_raw_;  // the document's own form of it, to see whether it has changed since
};

}  // namespace kiv::ui
