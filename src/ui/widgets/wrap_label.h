#pragma once

// A label that wraps its lines at a fixed pixel width (0: no wrapping; FIT_WIDTH: at the width the
// layout gives it) and asks for exactly the size its text needs, so layouts can centre it. Lines
// break between words: in Japanese after punctuation and closing brackets or before opening
// ones, elsewhere at spaces; only a phrase wider than the line is broken inside, after a path
// separator ("/" or "\") where it has one. Never at a no-break space, nor between a number and
// the Japanese word that counts it ("1 件", "30 秒").

#include <QLabel>

namespace kiv::ui {

class WrapLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr int FIT_WIDTH = -1;

    WrapLabel(const QString& text, int wrap_width, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    int wrap_width() const { return wrap_width_; }

    // The text as painted: broken into lines as described above.
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The width the lines are broken at now (0: none).
    int line_width() const;

    int wrap_width_;
};

// `text` broken into lines no wider than `width` px in `f` (explicit "\n" kept), between words
// where it can be; for widgets that cannot wrap by themselves (check boxes).
QString wrap_text(const QString& text, const QFont& f, int width);

// True when text[i] is the space between a number and the Japanese word after it that counts it
// ("1 件", "30 秒", "3 つ"): no line breaks there.
bool is_count_space(const QString& text, qsizetype i);

// `text` with each such space made a no-break space, for widgets that break lines by themselves
// (message boxes, prompts).
QString keep_counts_whole(const QString& text);

}  // namespace kiv::ui
