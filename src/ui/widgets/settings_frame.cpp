/*
 * Sets up settings dialogs and swaps their contents. A SettingsBody puts a root layout on the
 * dialog, and each rebuild() replaces the one frame in it and hands back an empty layout to fill.
 * There is no frame before the first rebuild(), and pointers to widgets of an earlier frame must
 * not be kept past the next.
 */
#include "ui/widgets/settings_frame.h"

#include "ui/style/fonts.h"
#include "ui/style/palette.h"
#include "ui/widgets/decorations.h"

namespace kiv::ui {

void init_settings_dialog(QDialog* dialog, const QString& title) {
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setModal(true);
    dialog->setSizeGripEnabled(false);
    // The dialog must be created with new, and pointers to it end with its closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    set_background(dialog, DARK_BG);
}

WrapLabel* make_settings_title(QWidget* parent, const QString& text) {
    auto* label = make_label(parent, text, SETTINGS_TITLE_FONT, FG, Qt::AlignLeft);
    label->setAccessibleName(text);
    return label;
}

WrapLabel* make_settings_text(QWidget* parent, const QString& text) {
    auto* label = make_label(parent, text, FONT_S, FG_DIM, Qt::AlignLeft);
    label->setAccessibleName(text);
    return label;
}

SettingsBody::SettingsBody(QDialog* dialog, int margin_x, int margin_y)
    : root_(new QVBoxLayout(dialog)), margin_x_(margin_x), margin_y_(margin_y) {
    // No margins here, so that the frame's own are the only ones and its background reaches the
    // dialog's edges.
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);
}

QVBoxLayout* SettingsBody::rebuild() {
    if (frame_ != nullptr) {
        // The old frame may hold the button whose click is running this rebuild: it leaves the
        // dialog now and is destroyed once control is back in the event loop.
        root_->removeWidget(frame_);
        frame_->hide();
        // Without a parent the frame is no longer freed along with the dialog; deleteLater() is
        // what frees it.
        frame_->setParent(nullptr);
        frame_->deleteLater();
    }
    frame_ = new QWidget(root_->parentWidget());
    set_background(frame_, DARK_BG);
    auto* layout = new QVBoxLayout(frame_);
    layout->setContentsMargins(margin_x_, margin_y_, margin_x_, margin_y_);
    layout->setSpacing(0);
    root_->addWidget(frame_);
    return layout;
}

}  // namespace kiv::ui
