#pragma once

// A single choice among a few options, shown as a column of full-width flat buttons: the chosen
// one in ACCENT / BTN_FG, the others in SIDE_BG / FG (SEL_BG while pressed).

#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace kiv::ui {

class ChoiceButtons : public QWidget {
    Q_OBJECT
public:
    ChoiceButtons(const QStringList& options, int chosen, QWidget* parent);

    int chosen() const { return chosen_; }
    void set_chosen(int index);
    QPushButton* button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
    int count() const { return static_cast<int>(buttons_.size()); }

signals:
    void chosen_changed(int index);

private:
    void _repaint();

    std::vector<QPushButton*> buttons_;
    int chosen_;
};

}  // namespace kiv::ui
