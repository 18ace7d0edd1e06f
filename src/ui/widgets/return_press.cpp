/*
 * Turns Return and keypad Enter into a click through an event filter that the button owns, so
 * callers have nothing to keep or free.
 */
#include "ui/widgets/return_press.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace kiv::ui {
namespace {

// Lives as the button's child and watches only that button.
class ReturnPressFilter : public QObject {
public:
    explicit ReturnPressFilter(QAbstractButton* button) : QObject(button), button_(button) {
        button->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != button_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Keypad Enter carries the keypad flag, so that one is masked out; Return with Ctrl or
        // Shift goes on to the button.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        if (!key->isAutoRepeat() && button_->isEnabled()) button_->click();
        // Repeats and presses on a disabled button are consumed too, so they do not go on to the
        // dialog.
        return true;
    }

private:
    QAbstractButton* button_;
};

}  // namespace

void press_on_return(QAbstractButton* button) {
    if (button != nullptr) new ReturnPressFilter(button);
}

}  // namespace kiv::ui
