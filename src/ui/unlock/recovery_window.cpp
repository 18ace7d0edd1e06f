#include "ui/unlock/recovery_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "ui/common/dialogs.h"
#include "ui/common/qt_text.h"
#include "ui/common/store_error_text.h"
#include "ui/style/style_entry.h"
#include "ui/style/window_geometry.h"
#include "ui/unlock/recovery_code_dialog.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/new_password_form.h"
#include "ui/widgets/status_line.h"
#include "vault/store/password_store.h"

namespace kiv::ui {
namespace {

constexpr int WIDTH = 460;
constexpr int WRAP = 380;
const QString RESET_WORD = QStringLiteral("初期化");

WrapLabel* body_text(QWidget* page, const QString& text) {
    return make_label(page, text, FONT_S, FG_DIM, Qt::AlignHCenter, WRAP);
}

}  // namespace

RecoveryWindow::RecoveryWindow(QWidget* parent, PasswordStore& store,
                               std::function<void()> on_recovered)
    : QDialog(parent), store_(store), on_recovered_(std::move(on_recovered)) {
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(QStringLiteral("マスターパスワードの復旧"));
    setAccessibleName(windowTitle());
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    set_background(this, DARK_BG);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    _show_code_step();
    show();
    raise();
    activateWindow();
    if (code_field_ != nullptr) code_field_->setFocus(Qt::OtherFocusReason);
}

void RecoveryWindow::reject() {
    close();
}

void RecoveryWindow::closeEvent(QCloseEvent* event) {
    // Escape, the title bar and "キャンセル" all close (and, WA_DeleteOnClose, destroy) the window.
    event->accept();
}

QWidget* RecoveryWindow::_begin_page(const char* strip_colour, const QString& heading) {
    if (page_ != nullptr) {
        // The old step may be inside its own handler: take it out now, delete it afterwards.
        page_->hide();
        layout()->removeWidget(page_);
        page_->deleteLater();
    }
    code_field_ = confirm_field_ = nullptr;
    form_ = nullptr;
    reset_btn_ = nullptr;
    status_ = nullptr;

    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(make_accent_strip(page, 4, strip_colour));
    v->addSpacing(18);
    v->addWidget(make_heading(page, heading), 0, Qt::AlignHCenter);
    v->addSpacing(6);
    return page;
}

void RecoveryWindow::_finish_page(QWidget* page) {
    page_ = page;
    layout()->addWidget(page);
    page->show();
    const QSize size(WIDTH, requested_size(this).height());
    if (!placed_) {
        placed_ = true;
        place_on_parent(this, parentWidget(), size);
    } else {
        resize_keep_top_left(this, size);
    }
}

void RecoveryWindow::_show_code_step() {
    step_ = Step::code;
    QWidget* page = _begin_page(ACCENT, QStringLiteral("マスターパスワードの復旧"));
    auto* v = static_cast<QVBoxLayout*>(page->layout());
    auto* body = new QVBoxLayout();
    body->setContentsMargins(32, 0, 32, 0);
    body->setSpacing(0);

    const auto format = store_.file_format();
    if (format && *format >= 2) {
        body->addWidget(
            body_text(page, QStringLiteral("初期設定時に表示された復旧コードを入力してください。")),
            0, Qt::AlignHCenter);
        body->addSpacing(10);
        code_field_ = new QLineEdit(page);
        style_entry(code_field_);
        code_field_->setFont(ui::font(FontSpec{MONO_FAMILY, 13}));
        code_field_->setAlignment(Qt::AlignHCenter);
        code_field_->setAccessibleName(QStringLiteral("復旧コード"));
        connect(code_field_, &QLineEdit::returnPressed, this, &RecoveryWindow::_try_code);
        body->addWidget(code_field_);
        body->addSpacing(8);
        body->addSpacing(4);
        body->addWidget(make_btn(
                            page, QStringLiteral("この内容で復元する"), [this] { _try_code(); },
                            ButtonStyle{.width = 20}),
                        0, Qt::AlignHCenter);
        body->addSpacing(4);
        body->addSpacing(6);
        status_ = new StatusLine(page, WRAP, Qt::AlignHCenter);
        body->addWidget(status_, 0, Qt::AlignHCenter);
        body->addSpacing(16);
        body->addWidget(make_separator(page));
        body->addSpacing(16);
    } else {
        body->addWidget(
            body_text(page, QStringLiteral("このデータは復旧コードに対応していない形式のため、\n"
                                           "復旧コードによる再設定はできません。")),
            0, Qt::AlignHCenter);
        body->addSpacing(16);
    }
    body->addWidget(
        body_text(page, QStringLiteral("復旧コードも分からない場合は、データをすべて削除して\n"
                                       "最初からやり直すことができます（元に戻せません）。")),
        0, Qt::AlignHCenter);
    body->addSpacing(8);
    body->addSpacing(4);
    body->addWidget(make_btn(
                        page, QStringLiteral("データを初期化して最初からやり直す"),
                        [this] { _show_reset_step(); }, ButtonStyle{.bg = DANGER, .width = 28}),
                    0, Qt::AlignHCenter);
    body->addSpacing(4);
    body->addSpacing(14);
    body->addWidget(make_btn(
                        page, QStringLiteral("キャンセル"), [this] { close(); },
                        ButtonStyle{.bg = ACCENT2, .width = 12}),
                    0, Qt::AlignHCenter);
    body->addSpacing(10);
    v->addLayout(body);
    _finish_page(page);
    if (code_field_ != nullptr) code_field_->setFocus(Qt::OtherFocusReason);
}

void RecoveryWindow::_show_new_password_step() {
    step_ = Step::new_password;
    QWidget* page = _begin_page(ACCENT, QStringLiteral("新しいマスターパスワード"));
    auto* v = static_cast<QVBoxLayout*>(page->layout());
    auto* body = new QVBoxLayout();
    body->setContentsMargins(32, 0, 32, 0);
    body->setSpacing(0);
    body->addWidget(
        body_text(page,
                  QStringLiteral(
                      "復旧コードを確認しました。新しいマスターパスワードを設定してください。")),
        0, Qt::AlignHCenter);
    body->addSpacing(12);
    form_ = new NewPasswordForm(page, QStringLiteral("新しいマスターパスワード"),
                                QStringLiteral("確認入力"));
    connect(form_->confirmation(), &QLineEdit::returnPressed, this,
            &RecoveryWindow::_apply_new_password);
    body->addWidget(form_);
    body->addSpacing(12);
    body->addSpacing(6);
    body->addWidget(make_btn(
                        page, QStringLiteral("設定して続ける"), [this] { _apply_new_password(); },
                        ButtonStyle{.width = 18}),
                    0, Qt::AlignHCenter);
    body->addSpacing(6);
    status_ = new StatusLine(page, 0, Qt::AlignHCenter);
    body->addWidget(status_, 0, Qt::AlignHCenter);
    body->addSpacing(10);
    v->addLayout(body);
    _finish_page(page);
    form_->field()->setFocus(Qt::OtherFocusReason);
}

void RecoveryWindow::_show_reset_step() {
    step_ = Step::reset;
    QWidget* page = _begin_page(DANGER, QStringLiteral("⚠ データの初期化"));
    auto* v = static_cast<QVBoxLayout*>(page->layout());
    auto* body = new QVBoxLayout();
    body->setContentsMargins(32, 0, 32, 0);
    body->setSpacing(0);
    body->addWidget(
        body_text(page, QStringLiteral("保存されているすべてのパスワード・カード・口座情報が\n"
                                       "完全に削除され、元に戻すことはできません。\n\n"
                                       "続行するには、下の欄に「初期化」と入力してください。")),
        0, Qt::AlignHCenter);
    body->addSpacing(10);
    confirm_field_ = new QLineEdit(page);
    style_entry(confirm_field_);
    confirm_field_->setAlignment(Qt::AlignHCenter);
    confirm_field_->setAccessibleName(QStringLiteral("確認の言葉"));
    body->addWidget(confirm_field_);
    body->addSpacing(12);
    form_ = new NewPasswordForm(page, QStringLiteral("新しいマスターパスワード"),
                                QStringLiteral("確認入力"));
    body->addWidget(form_);
    body->addSpacing(10);
    body->addSpacing(6);
    reset_btn_ = make_btn(
        page, QStringLiteral("初期化して新しく始める"), [this] { _do_reset(); },
        ButtonStyle{.bg = DANGER, .width = 22});
    reset_btn_->setEnabled(false);
    body->addWidget(reset_btn_, 0, Qt::AlignHCenter);
    body->addSpacing(6);
    status_ = new StatusLine(page, 0, Qt::AlignHCenter);
    body->addWidget(status_, 0, Qt::AlignHCenter);
    body->addSpacing(10);
    body->addWidget(make_btn(
                        page, QStringLiteral("戻る"), [this] { _show_code_step(); },
                        ButtonStyle{.bg = ACCENT2, .width = 10}),
                    0, Qt::AlignHCenter);
    body->addSpacing(12);
    v->addLayout(body);
    QPushButton* reset = reset_btn_;
    connect(confirm_field_, &QLineEdit::textChanged, reset,
            [reset](const QString& text) { reset->setEnabled(text == RESET_WORD); });
    _finish_page(page);
    setFocus(Qt::OtherFocusReason);  // no field takes the focus on this step
}

void RecoveryWindow::_try_code() {
    if (step_ != Step::code || code_field_ == nullptr) return;
    const QString text = code_field_->text();
    if (text.trimmed().isEmpty()) {
        status_->set_message(QStringLiteral("復旧コードを入力してください"));
        return;
    }
    bool ok = false;
    try {
        const Secret code = to_secret(text);
        ok = store_.unlock_with_recovery_code(code.view());
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        status_->set_message(QStringLiteral("復旧コードが正しくありません"));
        return;
    }
    _show_new_password_step();
}

bool RecoveryWindow::_check_new_password() {
    if (form_->field()->text().isEmpty()) {
        status_->set_message(QStringLiteral("パスワードを入力してください"));
        return false;
    }
    if (const auto problem = form_->problem()) {
        status_->set_message(*problem);
        return false;
    }
    return true;
}

void RecoveryWindow::_apply_new_password() {
    if (step_ != Step::new_password || !_check_new_password()) return;
    std::optional<Secret> code;
    try {
        const Secret master = to_secret(form_->field()->text());
        code = store_.set_new_master_password(master.view());
    } catch (const std::exception& e) {
        dialogs().error(this, QStringLiteral("エラー"), store_error_text(e));
        return;
    }
    _hand_over(std::move(code));
}

void RecoveryWindow::_do_reset() {
    if (step_ != Step::reset || confirm_field_ == nullptr || confirm_field_->text() != RESET_WORD) {
        return;
    }
    if (!_check_new_password()) return;
    std::optional<Secret> code;
    try {
        const Secret master = to_secret(form_->field()->text());
        code = store_.setup(master.view(), true);
    } catch (const std::exception& e) {
        dialogs().error(this, QStringLiteral("エラー"), store_error_text(e));
        return;
    }
    _hand_over(std::move(code));
}

void RecoveryWindow::_hand_over(std::optional<Secret> code) {
    QWidget* opener = parentWidget();
    std::function<void()> on_recovered = on_recovered_;
    close();
    if (code && !code->empty()) {
        new RecoveryCodeDialog(opener, code->view(), std::move(on_recovered));
    } else if (on_recovered) {
        on_recovered();
    }
}

}  // namespace kiv::ui
