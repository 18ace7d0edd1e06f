#pragma once

// A band of notices that stay until the user closes them, for what must not pass unseen in a
// status line's few seconds: one line per notice, in the order they came, each with its close
// button "×" (accessible name "お知らせを閉じる", its notice as description). A new notice is
// announced to screen readers; one that is shown already is not shown twice (it is announced
// again). The band is hidden while it holds none.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace kiv::ui {

class WrapLabel;

class NoticeBar : public QWidget {
    Q_OBJECT
public:
    explicit NoticeBar(QWidget* parent = nullptr);

    void add(const QString& text);
    // The notices shown, top to bottom.
    QStringList notices() const;
    // Each notice's close button, top to bottom.
    std::vector<QAbstractButton*> close_buttons() const;

private:
    struct Notice {
        QWidget* row;
        WrapLabel* label;
        QAbstractButton* close;
    };
    void _close(QWidget* row);

    QVBoxLayout* layout_;
    std::vector<Notice> notices_;
};

}  // namespace kiv::ui
