#include "ui/unlock/save_location_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

#include "ui/common/app_icon.h"
#include "ui/common/dialogs.h"
#include "ui/common/qt_text.h"
#include "ui/style/style_entry.h"
#include "ui/style/window_geometry.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/status_line.h"
#include "vault/files/private_folders.h"

namespace kiv::ui {
namespace {

constexpr const char* DEFAULT_FILE_NAME = "kiv_passwords.dat";

}  // namespace

std::filesystem::path SaveLocationWindow::ask(const std::filesystem::path& default_path) {
    std::optional<std::filesystem::path> result;
    QEventLoop loop;
    QPointer<SaveLocationWindow> window = new SaveLocationWindow(default_path);
    QObject::connect(window, &SaveLocationWindow::decided,
                     [&result](const std::filesystem::path& p) { result = p; });
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    window->raise();
    window->activateWindow();
    loop.exec();
    if (!result || result->empty()) return default_path;
    return *result;
}

SaveLocationWindow::SaveLocationWindow(const std::filesystem::path& default_path, QWidget* parent)
    : QWidget(parent, Qt::Window), chosen_path_(default_path) {
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(QStringLiteral("保存先の選択"));
    setAccessibleName(windowTitle());
    set_background(this, DARK_BG);
    set_app_icon(this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(make_accent_strip(this, 4, ACCENT));

    // Header.
    root->addSpacing(20);
    root->addWidget(make_heading(this, QStringLiteral("📁"), FontSpec{UI_FAMILY, 30, true}, ACCENT),
                    0, Qt::AlignHCenter);
    root->addSpacing(4);
    root->addWidget(make_heading(this, QStringLiteral("データの保存先を選んでください"),
                                 FontSpec{UI_FAMILY, 13, true}, FG),
                    0, Qt::AlignHCenter);
    root->addSpacing(20);

    // Body.
    auto* body = new QVBoxLayout();
    body->setContentsMargins(32, 0, 32, 0);
    body->setSpacing(0);
    body->addWidget(make_label(this,
                               QStringLiteral("暗号化されたパスワードデータをどこに保存するか選べま"
                                              "す。\n保存先はあとからアプリ内でも変更できます。"),
                               FONT_S, FG_DIM, Qt::AlignHCenter),
                    0, Qt::AlignHCenter);
    body->addSpacing(12);

    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    path_field_ = new QLineEdit(this);
    // Changed only through "参照...".
    style_read_only_entry(path_field_);
    path_field_->setAccessibleName(QStringLiteral("保存先"));
    _show_path();
    row->addWidget(path_field_, 1);
    auto* browse = make_btn(
        this, QStringLiteral("参照..."), [this] { _browse(); },
        ButtonStyle{.bg = ACCENT2, .width = 8});
    row->addWidget(browse);
    body->addLayout(row);
    body->addSpacing(6);

    body->addSpacing(14);
    body->addWidget(make_btn(
                        this, QStringLiteral("この場所に保存して始める"), [this] { _accept(); },
                        ButtonStyle{.width = 22}),
                    0, Qt::AlignHCenter);
    body->addSpacing(4);
    status_ = new StatusLine(this, 440, Qt::AlignHCenter);
    body->addWidget(status_, 0, Qt::AlignHCenter);
    root->addLayout(body);
    root->addStretch(1);

    place_on_screen(this, QSize(520, 320));
}

void SaveLocationWindow::_browse() {
    FileDialogRequest request;
    request.title = QStringLiteral("保存先を選択");
    const auto folder = chosen_path_.parent_path();
    request.initial_dir = folder.empty() ? QDir::homePath() : qpath(folder);
    const auto name = chosen_path_.filename();
    request.initial_file = name.empty() ? QString::fromLatin1(DEFAULT_FILE_NAME) : qpath(name);
    request.default_extension = QStringLiteral(".dat");
    request.types = {{QStringLiteral("パスワードデータ"), QStringLiteral("*.dat")},
                     {QStringLiteral("すべてのファイル"), QStringLiteral("*.*")}};
    // Qt asks nothing: an existing vault is picked to be opened, and nothing is written here.
    request.confirm_overwrite = false;
    const auto picked = dialogs().save_file(this, request);
    if (!picked || picked->isEmpty()) return;
    chosen_path_ = to_path(*picked);
    _show_path();
}

void SaveLocationWindow::_show_path() {
    // A long path shows its end, where the file name is; the whole path is the tool tip.
    const QString path = qpath(chosen_path_);
    path_field_->setText(path);
    path_field_->setCursorPosition(static_cast<int>(path.size()));
    path_field_->setToolTip(path);
}

void SaveLocationWindow::_accept() {
    try {
        files::create_private_folders(chosen_path_.parent_path());
    } catch (const std::exception&) {
        status_->set_message(
            QStringLiteral("このフォルダには保存できません。別の場所を選んでください。"));
        return;
    }
    _finish();
    deleteLater();
}

void SaveLocationWindow::_finish() {
    if (result_) return;
    result_ = chosen_path_;
    emit decided(*result_);
}

void SaveLocationWindow::closeEvent(QCloseEvent* event) {
    // The close button accepts the path shown, without creating any folder.
    _finish();
    event->accept();
}

}  // namespace kiv::ui
