#include "ui/unlock/login_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "app/data_file.h"
#include "quick_unlock/pin_file.h"
#include "quick_unlock/pin_verification.h"
#include "quick_unlock/platform_backends.h"
#include "ui/common/app_icon.h"
#include "ui/common/dialogs.h"
#include "ui/common/qt_text.h"
#include "ui/common/store_error_text.h"
#include "ui/common/window_switcher.h"
#include "ui/style/style_entry.h"
#include "ui/style/window_geometry.h"
#include "ui/unlock/recovery_code_dialog.h"
#include "ui/unlock/recovery_window.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/return_press.h"
#include "ui/widgets/status_line.h"
#include "ui/widgets/strength_meter.h"
#include "vault/store/password_store.h"

namespace kiv::ui {
namespace {

const QString TITLE = QStringLiteral("パスワードマネージャー");
// The body between its 44-px margins, and the tick box text beside its square: the text wraps
// narrower than 330 px so that square and text fit the body with the substitute font.
constexpr int BODY_WIDTH = 420 - 2 * 44;
constexpr int TICK_TEXT_WRAP = BODY_WIDTH - 30;

LoginWindow::Mode choose_mode(const PasswordStore& store) {
    if (!store.file_exists()) return LoginWindow::Mode::first_setup;
    if (store.is_file_readable()) return LoginWindow::Mode::unlock;
    return LoginWindow::Mode::damaged_file;
}

void add_header(QWidget* owner, QVBoxLayout* root, const QString& icon, const char* icon_colour,
                const QString& title, int title_size) {
    root->addSpacing(24);
    root->addWidget(make_heading(owner, icon, FontSpec{UI_FAMILY, 34, true}, icon_colour), 0,
                    Qt::AlignHCenter);
    root->addSpacing(4);
    root->addWidget(make_heading(owner, title, FontSpec{UI_FAMILY, title_size, true}, FG), 0,
                    Qt::AlignHCenter);
    root->addSpacing(24);
}

}  // namespace

LoginWindow::LoginWindow(PasswordStore& store_ref, QWidget* parent)
    : QWidget(parent, Qt::Window), store(store_ref), mode_(choose_mode(store_ref)) {
    setWindowTitle(TITLE);
    setAccessibleName(TITLE);
    set_background(this, DARK_BG);
    set_app_icon(this);

    if (mode_ == Mode::damaged_file) {
        _build_damaged();
    } else {
        _build_form();
    }

    const QSize requested = requested_size(this);
    place_on_screen(this, QSize(420, std::max(400, requested.height() + 10)));
    if (pw_field_ != nullptr) pw_field_->setFocus(Qt::OtherFocusReason);
}

void LoginWindow::_build_form() {
    const bool setup = mode_ == Mode::first_setup;
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(make_accent_strip(this, 4, ACCENT));
    add_header(this, root, QStringLiteral("🔐"), ACCENT, TITLE, 14);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(44, 0, 44, 0);
    body->setSpacing(0);

    if (setup) {
        body->addWidget(
            make_label(this, QStringLiteral("初回設定：マスターパスワードを決めてください"), FONT_S,
                       FG_DIM, Qt::AlignHCenter),
            0, Qt::AlignHCenter);
        body->addSpacing(8);
    }

    if (!setup && quick_unlock::pin_file_exists()) {
        pin_btn_ = make_btn(
            this, QString::fromUtf8(PIN_BUTTON_TEXT), [this] { _start_pin_login(); },
            ButtonStyle{.width = 22});
        pin_btn_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        body->addWidget(pin_btn_);
        body->addSpacing(6);

        auto* sep = new QHBoxLayout();
        sep->setContentsMargins(0, 0, 0, 0);
        sep->setSpacing(0);
        auto* left = make_separator(this);
        auto* right = make_separator(this);
        auto* word = make_label(this, QStringLiteral("または"), FONT_S, FG_DIM, Qt::AlignHCenter);
        sep->addWidget(left, 1, Qt::AlignVCenter);
        sep->addSpacing(8);
        sep->addWidget(word, 0);
        sep->addSpacing(8);
        sep->addWidget(right, 1, Qt::AlignVCenter);
        body->addSpacing(6);
        body->addLayout(sep);
        body->addSpacing(6);
        body->addSpacing(10);
    }

    if (setup) {
        new_password_ = new NewPasswordForm(this, QStringLiteral("マスターパスワード"),
                                            QStringLiteral("確認入力"));
        pw_field_ = new_password_->field();
        connect(new_password_->confirmation(), &QLineEdit::returnPressed, this,
                &LoginWindow::_submit);
        body->addWidget(new_password_);
    } else {
        body->addWidget(make_label(this, QStringLiteral("マスターパスワード"), FONT_S, FG));
        body->addSpacing(2);
        pw_field_ = make_masked_field(this, QStringLiteral("マスターパスワード"));
        body->addWidget(pw_field_);
    }
    connect(pw_field_, &QLineEdit::returnPressed, this, &LoginWindow::_submit);
    body->addSpacing(10);

    if (setup) {
        body->addWidget(make_label(this,
                                   QStringLiteral("ヒント：記号を混ぜるより、長い言葉の組み合わせ\n"
                                                  "（例：%1）の方が安全で覚えやすいです。")
                                       .arg(QStringLiteral("さくらもちとあおいうみ2024")),
                                   FontSpec{UI_FAMILY, 8}, FG_DIM, Qt::AlignLeft, BODY_WIDTH));
        body->addSpacing(8);
        want_recovery_box_ = make_check_box(
            this, QStringLiteral("復旧コードを発行する（推奨。忘れたときの唯一の手段になります）"),
            FontSpec{UI_FAMILY, 8}, FG, TICK_TEXT_WRAP);
        want_recovery_box_->setChecked(true);
        body->addWidget(want_recovery_box_);
        body->addSpacing(4);
    }

    body->addSpacing(6);
    main_btn_ = make_btn(
        this, setup ? QStringLiteral("初期設定して開始") : QStringLiteral("ロック解除"),
        [this] { _submit(); }, ButtonStyle{.width = 20});
    main_btn_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    body->addWidget(main_btn_);
    body->addSpacing(6);

    // Wrapped between words within the body; a PIN message takes two lines.
    msg_ = new StatusLine(this, BODY_WIDTH, Qt::AlignHCenter);
    if (pin_btn_ != nullptr) msg_->reserve_lines(2);
    body->addWidget(msg_, 0, Qt::AlignHCenter);

    if (!setup) {
        body->addSpacing(14);
        link_ = new QPushButton(QStringLiteral("マスターパスワードを忘れた場合はこちら"), this);
        link_->setFont(ui::font(FontSpec{UI_FAMILY, 9, false, true}));
        link_->setFlat(true);
        link_->setAutoDefault(false);
        link_->setCursor(Qt::PointingHandCursor);
        link_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent;"
                                            " border: none; padding: 0px; }"
                                            "QPushButton:focus { border: 1px dotted %1; }")
                                 .arg(QString::fromLatin1(FG_DIM)));
        press_on_return(link_);
        connect(link_, &QPushButton::clicked, this, &LoginWindow::_open_recovery);
        body->addWidget(link_, 0, Qt::AlignHCenter);
    }

    root->addLayout(body);
    root->addStretch(1);
}

void LoginWindow::_build_damaged() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(make_accent_strip(this, 4, DANGER));
    add_header(this, root, QStringLiteral("⚠"), DANGER,
               QStringLiteral("データファイルが読み込めません"), 13);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(36, 0, 36, 20);
    body->setSpacing(0);
    body->addWidget(make_label(this,
                               QStringLiteral("保存されているデータファイルが壊れているため、\n"
                                              "そのままでは開けません。\n\n"
                                              "自動で作られたバックアップから復元できます。"),
                               FONT_S, FG_DIM, Qt::AlignHCenter),
                    0, Qt::AlignHCenter);
    body->addSpacing(16);
    body->addSpacing(4);
    restore_btn_ = make_btn(
        this, QStringLiteral("バックアップから復元する"), [this] { _open_restore(); },
        ButtonStyle{.width = 24});
    restore_btn_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    restore_btn_->setEnabled(false);  // until the restore dialog's opener is set
    body->addWidget(restore_btn_);
    body->addSpacing(4);
    body->addStretch(1);
    root->addLayout(body, 1);
}

void LoginWindow::set_restore_opener(RestoreOpener opener) {
    restore_opener_ = std::move(opener);
    if (restore_btn_ != nullptr) restore_btn_->setEnabled(static_cast<bool>(restore_opener_));
}

void LoginWindow::_open_restore() {
    if (restore_opener_) restore_opener_(this, store);
}

void LoginWindow::_set_status(const QString& text) {
    if (msg_ != nullptr) msg_->set_message(text);
}

void LoginWindow::_show_write_error(const std::exception& e) {
    dialogs().error(this, QStringLiteral("エラー"), store_error_text(e));
}

void LoginWindow::_submit() {
    if (handed_over_ || pw_field_ == nullptr) return;
    const QString pw = pw_field_->text();
    if (pw.isEmpty()) {
        _set_status(QStringLiteral("パスワードを入力してください"));
        return;
    }

    if (!store.file_exists()) {
        if (new_password_ == nullptr) {
            // The vault file vanished while this window was open in unlock mode: nothing to
            // unlock, and no confirmation to set up a new vault with.
            dialogs().error(
                this, QStringLiteral("エラー"),
                QStringLiteral("データファイルが見つかりません。\n%1").arg(qpath(app::DATA_FILE)));
            return;
        }
        if (const auto problem = new_password_->problem()) {
            _set_status(*problem);
            return;
        }
        const bool want_recovery = want_recovery_box_ == nullptr || want_recovery_box_->isChecked();
        std::optional<Secret> code;
        try {
            const Secret master = to_secret(pw);
            code = store.setup(master.view(), want_recovery);
        } catch (const std::exception& e) {
            _show_write_error(e);
            return;
        }
        _set_status(QString());
        _show_recovery_code_then_start(std::move(code));
        return;
    }

    bool ok = false;
    try {
        const Secret master = to_secret(pw);
        ok = store.login(master.view());
    } catch (const std::exception& e) {
        _show_write_error(e);
        return;
    }
    if (!ok) {
        _set_status(QStringLiteral("パスワードが違います"));
        return;
    }
    _set_status(QString());
    if (store.pending_recovery_code) {
        std::optional<Secret> code = std::move(store.pending_recovery_code);
        store.pending_recovery_code.reset();
        _show_recovery_code_then_start(std::move(code));
        return;
    }
    if (char_count(pw) < MIN_MASTER_LEN) _advise_short_password();
    _start_main();
}

void LoginWindow::_advise_short_password() {
    dialogs().info(this, QStringLiteral("マスターパスワードについて"),
                   QStringLiteral("現在のマスターパスワードは%1文字未満です。\n"
                                  "短いパスワードは総当たり攻撃に弱いため、\n"
                                  "余裕のあるときに変更することをおすすめします。")
                       .arg(MIN_MASTER_LEN));
}

void LoginWindow::_show_recovery_code_then_start(std::optional<Secret> code) {
    if (!code || code->empty()) {
        _start_main();
        return;
    }
    new RecoveryCodeDialog(this, code->view(), [this] { _start_main(); });
}

void LoginWindow::_after_recovered() {
    _start_main();
}

void LoginWindow::_start_main() {
    if (handed_over_) return;
    WindowSwitcher* switcher = WindowSwitcher::of(this);
    if (switcher == nullptr || !switcher->has_main_window_factory()) return;
    handed_over_ = true;
    emit unlocked();
    switcher->show_main_window(store);
}

void LoginWindow::_open_recovery() {
    if (handed_over_) return;
    if (!store.recovery_available()) {
        dialogs().info(
            this, QStringLiteral("復元する手段はありません"),
            QStringLiteral("このデータは復旧コードを発行していないため、\n"
                           "マスターパスワードを忘れた場合、復元する手段はありません。\n\n"
                           "お手数ですが、マスターパスワードを正確に思い出してください。"));
        return;
    }
    new RecoveryWindow(this, store, [this] { _after_recovered(); });
}

void LoginWindow::_start_pin_login() {
    if (pin_btn_ == nullptr || handed_over_) return;
    pin_btn_->setEnabled(false);
    pin_btn_->setText(QStringLiteral("確認中…"));
    _set_status(QString());
    quick_unlock::allow_consent_prompt_foreground();
    // The prompt belongs to this window: where the system can, it opens over it.
    const auto window = static_cast<quick_unlock::NativeWindow>(winId());
    showMinimized();
    quick_unlock::start_pin_verification(
        this, PIN_PROMPT_MESSAGE, [this](const std::string& result) { _on_pin_result(result); },
        window);
}

void LoginWindow::_reset_pin_button() {
    if (pin_btn_ == nullptr) return;
    pin_btn_->setText(QString::fromUtf8(PIN_BUTTON_TEXT));
    pin_btn_->setEnabled(true);
}

void LoginWindow::_on_pin_result(const std::string& result) {
    if (handed_over_) return;  // a late result after an unlock by master password
    showNormal();
    raise();
    activateWindow();

    if (result != quick_unlock::RESULT_VERIFIED) {
        _reset_pin_button();
        if (result != quick_unlock::RESULT_CANCELED) {
            _set_status(
                QStringLiteral("PINが使用できません。マスターパスワードで開いてください。"));
        }
        return;
    }
    const QString failed =
        QStringLiteral("PINでの復元に失敗しました。マスターパスワードで開いてください。");
    std::optional<Secret> master = quick_unlock::load_pin_master();
    if (!master || master->empty()) {
        _reset_pin_button();
        _set_status(failed);
        return;
    }
    bool ok = false;
    bool short_password = false;
    try {
        short_password =
            char_count(QString::fromUtf8(master->data(), static_cast<qsizetype>(master->size()))) <
            MIN_MASTER_LEN;
        ok = store.login(master->view());
    } catch (const std::exception& e) {
        master.reset();
        _reset_pin_button();
        _show_write_error(e);
        return;
    }
    master.reset();
    if (!ok) {
        _reset_pin_button();
        _set_status(failed);
        return;
    }
    if (store.pending_recovery_code) {
        std::optional<Secret> code = std::move(store.pending_recovery_code);
        store.pending_recovery_code.reset();
        _show_recovery_code_then_start(std::move(code));
        return;
    }
    if (short_password) _advise_short_password();
    _start_main();
}

}  // namespace kiv::ui
