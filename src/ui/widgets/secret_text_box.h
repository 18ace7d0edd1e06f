#pragma once

// A read-only box that shows one secret text whole, wrapped over a few rows, in the look of the
// fields (ENTRY_BG / ENTRY_FG, flat with a 1-px ring: BORDER, ACCENT while focused).
//
// The text lives in one buffer of the box's own: every new text overwrites it in place, and it is
// wiped when the text is cleared and when the box goes. The box paints straight from that buffer
// and keeps no other copy: there is no selection (so nothing ever reaches the primary selection
// of X11), no drag, no undo history. Its only copy is "コピー" (Ctrl+C while it has the focus,
// and the context menu), when offered: it reports copy_requested, and the receiver copies text()
// the way secrets are copied. Screen readers read the text through its accessible value.

#include <QString>
#include <QTextOption>
#include <QWidget>
#include <span>
#include <string_view>
#include <vector>

#include "ui/style/fonts.h"
#include "vault/model/wipe.h"

class QAction;
class QTextLayout;

namespace kiv::ui {

class SecretTextBox : public QWidget {
    Q_OBJECT
public:
    // A box `rows` lines of `spec` high; its buffer holds `capacity` UTF-16 units before it ever
    // has to grow.
    SecretTextBox(const FontSpec& spec, int rows, qsizetype capacity, QWidget* parent);
    ~SecretTextBox() override;

    // Shows `utf8`, overwriting the text before.
    void set_text(std::string_view utf8);
    // Wipes the text: the box is empty.
    void clear();
    // A copy of the text, for a receiver that keeps it (a field, the clipboard).
    QString text() const;
    bool is_empty() const { return length_ == 0; }
    qsizetype length() const { return length_; }

    // Where a line may break: QTextOption::WrapAnywhere for random characters,
    // WrapAtWordBoundaryOrAnywhere for words.
    void set_wrap_mode(QTextOption::WrapMode mode);

    // Offers "コピー" (Ctrl+C, context menu) or takes it away: without it the box copies nothing.
    void offer_copy(bool on);
    QAction* copy_action() const { return copy_; }

    int rows() const { return rows_; }
    // The lines the text takes at the box's present width.
    int lines_needed() const;

    // For the tests: the whole buffer, the text and what follows it.
    std::span<const char16_t> buffer() const { return buffer_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void copy_requested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A QString over the buffer without a copy: for layouts that live no longer than one call.
    QString borrowed_text() const;
    // Breaks the text into lines `width` px wide; returns the number of lines.
    int lay_out(QTextLayout& layout, qreal width) const;
    int text_width() const;
    void notify_text_changed(const QString& before);

    std::vector<char16_t, vault::WipingAllocator<char16_t>> buffer_;
    qsizetype length_ = 0;
    int rows_;
    QTextOption::WrapMode wrap_ = QTextOption::WrapAtWordBoundaryOrAnywhere;
    QAction* copy_;
};

}  // namespace kiv::ui
