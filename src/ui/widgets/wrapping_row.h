#pragma once

// A row of two parts that sit side by side where the row has room for both and one above the
// other where it has not (a narrow window, a large scale), so that neither part is cut off. The
// parts are layouts the caller fills; the row decides only where the second one goes.

#include <QWidget>

class QBoxLayout;
class QHBoxLayout;

namespace kiv::ui {

class WrappingRow : public QWidget {
    Q_OBJECT
public:
    explicit WrappingRow(QWidget* parent);

    QHBoxLayout* first() const { return first_; }
    QHBoxLayout* second() const { return second_; }
    // Room between the two parts: across when side by side, down when stacked.
    void set_gap(int across, int down);

    bool stacked() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The least width the two parts need side by side.
    int side_by_side_width() const;
    void arrange(int width);

    QBoxLayout* outer_;
    QHBoxLayout* first_;
    QHBoxLayout* second_;
    int gap_across_ = 0;
    int gap_down_ = 0;
};

}  // namespace kiv::ui
