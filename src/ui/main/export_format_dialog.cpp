#include "ui/main/export_format_dialog.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/style/window_geometry.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/settings_frame.h"

namespace kiv::ui {

ExportFormatDialog::ExportFormatDialog(QWidget* parent) : QDialog(parent) {
    init_settings_dialog(this, QStringLiteral("エクスポート形式の選択"));
    // The caller reads the answer after the window has closed, then deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(26, 22, 26, 22);
    body->setSpacing(0);
    body->addWidget(make_settings_title(this, QStringLiteral("📤 エクスポート形式")));
    body->addSpacing(8);
    body->addWidget(make_settings_text(
        this, QStringLiteral("バックアップファイルの保存方法を選んでください。")));
    body->addSpacing(14);

    auto add_choice = [&](const QString& text, const char* bg, std::optional<std::string> result,
                          int space_above, int space_below) {
        auto* b = make_btn(
            this, text, [this, result] { _choose(result); }, ButtonStyle{.bg = bg, .width = 26});
        b->setAccessibleName(text);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        body->addSpacing(space_above);
        body->addWidget(b);
        body->addSpacing(space_below);
        return b;
    };
    encrypted_btn_ = add_choice(QStringLiteral("🔒 暗号化して保存（推奨）"), BTN_BG,
                                std::string(ENCRYPTED), 3, 3);
    plain_btn_ =
        add_choice(QStringLiteral("⚠ 平文で保存（暗号化なし）"), ACCENT2, std::string(PLAIN), 3, 3);
    csv_btn_ = add_choice(QStringLiteral("CSV（ブラウザなどに取り込める形式）"), ACCENT2,
                          std::string(CSV), 3, 3);
    cancel_btn_ = add_choice(QStringLiteral("キャンセル"), ACCENT2, std::nullopt, 10, 0);

    place_on_screen(this, fitted_size(this, QSize(360, 200)));
}

void ExportFormatDialog::_choose(std::optional<std::string> result) {
    result_ = std::move(result);
    if (result_) {
        accept();
    } else {
        reject();
    }
}

std::optional<std::string> ExportFormatDialog::ask() {
    result_.reset();
    QPointer<ExportFormatDialog> self(this);
    // exec() runs a nested event loop until the window is gone; the close button rejects it.
    const int code = exec();
    if (self.isNull() || code != QDialog::Accepted) return std::nullopt;
    return result_;
}

}  // namespace kiv::ui
