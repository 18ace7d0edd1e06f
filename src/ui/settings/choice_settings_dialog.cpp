#include "ui/settings/choice_settings_dialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "ui/style/window_geometry.h"
#include "ui/widgets/choice_buttons.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/settings_frame.h"

namespace kiv::ui {

ChoiceSettingsDialog::ChoiceSettingsDialog(QWidget* parent, ChoiceSettingsConfig config,
                                           int current, std::function<void(int)> on_save)
    : QDialog(parent),
      config_(std::move(config)),
      choice_var_(current),
      on_save_(std::move(on_save)) {
    init_settings_dialog(this, config_.title);
    _build();
    _fit_to_content();
    show();
    raise();
    activateWindow();
}

void ChoiceSettingsDialog::_build() {
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(28, 22, 28, 22);
    body->setSpacing(0);
    body->addWidget(make_settings_title(this, config_.heading));
    body->addSpacing(8);
    body->addWidget(make_settings_text(this, config_.explanation));
    body->addSpacing(14);

    QStringList labels;
    for (const auto& [label, value] : config_.choices)
        labels << label;
    // A current value that is not a choice (a hand-edited settings file) selects nothing.
    buttons_ = new ChoiceButtons(labels, _chosen_index(), this);
    for (int i = 0; i < buttons_->count(); ++i) {
        const int value = config_.choices[static_cast<std::size_t>(i)].second;
        QPushButton* b = buttons_->button(i);
        b->setAccessibleName(b->text());
        option_btns_[value] = b;
        connect(b, &QPushButton::clicked, this, [this, value] { _select(value); });
    }
    body->addWidget(buttons_);
    _refresh_selection_visual();

    body->addSpacing(16);
    save_btn_ = make_btn(
        this, QStringLiteral("保存する"), [this] { _save(); }, ButtonStyle{.width = 14});
    body->addWidget(save_btn_, 0, Qt::AlignLeft);
}

void ChoiceSettingsDialog::_fit_to_content() {
    const QSize requested = requested_size(this);
    place_on_screen(this, QSize(380, requested.height() + 16));
}

void ChoiceSettingsDialog::_select(int value) {
    choice_var_ = value;
    _refresh_selection_visual();
}

void ChoiceSettingsDialog::_refresh_selection_visual() {
    const int chosen = _chosen_index();
    if (chosen >= 0) buttons_->set_chosen(chosen);
}

int ChoiceSettingsDialog::_chosen_index() const {
    for (std::size_t i = 0; i < config_.choices.size(); ++i) {
        if (config_.choices[i].second == choice_var_) return static_cast<int>(i);
    }
    return -1;
}

void ChoiceSettingsDialog::_save() {
    if (on_save_) on_save_(choice_var_);
    close();
}

}  // namespace kiv::ui
