#include "ui/unlock/recovery_code_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/clipboard/clipboard_clearer.h"
#include "ui/clipboard/secret_clipboard.h"
#include "ui/common/qt_text.h"
#include "ui/common/timer_durations.h"
#include "ui/style/window_geometry.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/status_line.h"

namespace kiv::ui {

RecoveryCodeDialog::RecoveryCodeDialog(QWidget* parent, std::string_view code,
                                       std::function<void()> on_close)
    : QDialog(parent), code_(qs(code)), on_close_(std::move(on_close)) {
    setWindowTitle(QStringLiteral("復旧コードの確認"));
    setAccessibleName(windowTitle());
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    set_background(this, DARK_BG);
    setSizeGripEnabled(false);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(make_accent_strip(this, 4, ACCENT));
    root->addSpacing(18);
    root->addWidget(make_heading(this, QStringLiteral("🔑 復旧コード")), 0, Qt::AlignHCenter);
    root->addSpacing(4);
    root->addWidget(
        make_label(
            this,
            QStringLiteral("マスターパスワードを忘れた場合、この復旧コードで\nデータを失わずに"
                           "再設定できます。\n\n今だけ表示される情報です。紙に書き写すなど、"
                           "\nこのアプリ以外の安全な場所に必ず控えてください。"),
            FONT_S, FG_DIM, Qt::AlignHCenter),
        0, Qt::AlignHCenter);
    root->addSpacing(14);

    // The code box: display text only (not editable, not selectable).
    auto* box = new QWidget(this);
    set_background(box, ENTRY_BG);
    auto* box_layout = new QVBoxLayout(box);
    box_layout->setContentsMargins(0, 14, 0, 14);
    code_label_ = make_label(box, code_, FontSpec{MONO_FAMILY, 16, true}, ACCENT, Qt::AlignHCenter);
    code_label_->setTextInteractionFlags(Qt::NoTextInteraction);
    code_label_->setAccessibleName(QStringLiteral("復旧コード"));
    code_label_->setAccessibleDescription(code_);
    box_layout->addWidget(code_label_, 0, Qt::AlignHCenter);
    auto* box_row = new QHBoxLayout();
    box_row->setContentsMargins(40, 6, 40, 6);
    box_row->addWidget(box);
    root->addLayout(box_row);

    root->addSpacing(8);
    copy_btn_ = make_btn(
        this, QStringLiteral("コピー"), [this] { _copy(); },
        ButtonStyle{.bg = ACCENT2, .width = 12});
    root->addWidget(copy_btn_, 0, Qt::AlignHCenter);
    root->addSpacing(8);
    copy_status_ =
        new StatusLine(this, 0, Qt::AlignHCenter, ACCENT, QStringLiteral("コピーの状態"));
    root->addWidget(copy_status_, 0, Qt::AlignHCenter);

    root->addSpacing(14);
    confirm_box_ =
        make_check_box(this, QStringLiteral("安全な場所に控えました"), FONT_S, FG, 0, SIDE_BG);
    confirm_box_->setChecked(false);
    root->addWidget(confirm_box_, 0, Qt::AlignHCenter);
    root->addSpacing(4);

    root->addSpacing(6);
    continue_btn_ = make_btn(
        this, QStringLiteral("続ける"), [this] { _continue(); }, ButtonStyle{.width = 14});
    continue_btn_->setEnabled(false);
    root->addWidget(continue_btn_, 0, Qt::AlignHCenter);
    root->addSpacing(6);
    root->addStretch(1);

    connect(confirm_box_, &QCheckBox::toggled, continue_btn_, &QPushButton::setEnabled);

    place_on_parent(this, parent, QSize(520, 400));
    show();
    raise();
    activateWindow();
}

RecoveryCodeDialog::~RecoveryCodeDialog() {
    code_.fill(QChar(u'\0'));
}

void RecoveryCodeDialog::_copy() {
    put_secret_on_clipboard(code_);
    copy_status_->set_message(QStringLiteral("コピーしました"));
    if (pending_clear_) pending_clear_->cancel();
    pending_clear_ = ClipboardClearer::schedule(code_, timer_durations().recovery_code_clear_ms);
}

void RecoveryCodeDialog::_continue() {
    if (!confirm_box_->isChecked() || leaving_) return;
    leaving_ = true;
    hide();
    // Destroyed first, on_close afterwards, both outside this dialog's own handlers.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [self = QPointer<RecoveryCodeDialog>(this), cb = std::move(on_close_)] {
                           delete self.data();
                           if (cb) cb();
                       });
}

void RecoveryCodeDialog::reject() {}

void RecoveryCodeDialog::closeEvent(QCloseEvent* event) {
    // The title bar's close button is ignored; only "続ける" ends the dialog.
    if (leaving_) {
        event->accept();
    } else {
        event->ignore();
    }
}

void RecoveryCodeDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();  // no key is bound
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

}  // namespace kiv::ui
