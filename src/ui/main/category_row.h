#pragma once

// One row of the category sidebar: colour dot, icon and label, entry count. A left click anywhere
// on it (dot, label and count included) reports the row's category key.

#include <QFrame>
#include <QString>

class QLabel;

namespace kiv::ui {

class ColorDot;
class StatusLine;

class CategoryRow : public QFrame {
    Q_OBJECT

public:
    CategoryRow(const QString& key, const QString& icon, const QString& label, const QColor& color,
                QWidget* parent = nullptr);

    const QString& key() const { return key_; }
    // The four widgets of the row, as the window addresses them.
    QFrame* frame() { return this; }
    QLabel* label() const { return label_; }
    StatusLine* count() const { return count_; }
    ColorDot* dot() const { return dot_; }

    // Empty text shows no count.
    void set_count_text(const QString& text);
    void set_selected(bool selected);
    bool is_selected() const { return selected_; }

signals:
    void clicked(const QString& key);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString key_;
    QLabel* label_;
    StatusLine* count_;
    ColorDot* dot_;
    bool selected_ = false;
};

}  // namespace kiv::ui
