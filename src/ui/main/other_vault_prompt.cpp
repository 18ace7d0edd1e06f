#include "ui/main/other_vault_prompt.h"

#include <QApplication>
#include <QString>
#include <utility>
#include <vector>

#include "ui/common/dialogs.h"
#include "ui/common/qt_text.h"
#include "vault/merge/conflict_copies.h"

namespace kiv::ui {
namespace {

const QString TITLE = QStringLiteral("別のパソコンで作られた保管庫");
const QString CHANGED_TITLE = QStringLiteral("マスターパスワードの変更");
const QString NOT_SAVED_YET =
    QStringLiteral("\n\n保存しようとした変更は、まだ保存されていません。");

QString question_text(const merge::OtherVaultQuestion& q) {
    const QString name = qs(merge::display_name(q.file));
    // Whose master password opens it is not known here: it may well be the same as this PC's.
    QString text =
        q.is_conflict_copy
            ? QStringLiteral("同期の競合で作られたファイル「%1」は、別のパソコンで").arg(name)
            : QStringLiteral("保管庫のファイル「%1」は、別のパソコンで").arg(name);
    text += QStringLiteral(
        "別の保管庫として作り直されています。その保管庫のマスターパスワードを入力してください。");
    if (q.during_save) text += NOT_SAVED_YET;
    text += QStringLiteral(
        "\n\n取り込む: そのファイルのマスターパスワードを入力して、内容を"
        "このパソコンの内容と合わせます。");
    if (!q.is_conflict_copy) {
        // The newer vault's keys are kept, so that the other PC opens the merged file too.
        text += QStringLiteral("以後、保管庫はそのマスターパスワードで開きます。");
    }
    text += q.is_conflict_copy
                ? QStringLiteral("\nこのパソコンの内容を残す: そのファイルは取り込まずに残します。")
                : QStringLiteral(
                      "\nこのパソコンの内容を残す: このパソコンの内容で保管庫のファイルを"
                      "上書きします（元のファイルはバックアップに残ります）。");
    return text;
}

}  // namespace

OtherVaultPrompt::OtherVaultPrompt(QWidget* owner) : owner_(owner) {}

QWidget* OtherVaultPrompt::_box_owner() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return owner_.data();
}

merge::OtherVaultAnswer OtherVaultPrompt::ask(const merge::OtherVaultQuestion& question) {
    // The password of the last answer did not open it: straight back to the password.
    if (question.after_wrong_password) {
        dialogs().error(_box_owner(), QStringLiteral("エラー"),
                        QStringLiteral("マスターパスワードが違います。"));
        return question.master_changed_elsewhere ? _ask_changed_password(question)
                                                 : _ask_password(question);
    }
    if (question.master_changed_elsewhere) return _ask_changed_password(question);
    std::vector<QString> buttons{QStringLiteral("取り込む"),
                                 QStringLiteral("このパソコンの内容を残す")};
    std::vector<merge::OtherVaultChoice> choices{merge::OtherVaultChoice::merge,
                                                 merge::OtherVaultChoice::keep_mine};
    if (!question.during_save && !question.is_conflict_copy) {
        buttons.push_back(QStringLiteral("他のパソコンの内容を使う"));
        choices.push_back(merge::OtherVaultChoice::use_other);
    }
    buttons.push_back(QStringLiteral("キャンセル"));
    choices.push_back(merge::OtherVaultChoice::cancel);
    const int cancel = static_cast<int>(buttons.size()) - 1;
    QString text = question_text(question);
    if (!question.during_save && !question.is_conflict_copy) {
        text += QStringLiteral(
            "\n他のパソコンの内容を使う: この画面をロックします。そのファイルの"
            "マスターパスワードでログインしてください。");
    }
    const int picked = dialogs().ask_choice(_box_owner(), TITLE, text, buttons, cancel);
    const auto choice = choices.at(picked >= 0 && picked < static_cast<int>(choices.size())
                                       ? static_cast<std::size_t>(picked)
                                       : static_cast<std::size_t>(cancel));
    if (choice == merge::OtherVaultChoice::merge) return _ask_password(question);
    return merge::OtherVaultAnswer{choice, std::nullopt};
}

merge::OtherVaultAnswer OtherVaultPrompt::_ask_password(const merge::OtherVaultQuestion& question) {
    std::optional<Secret> password = dialogs().ask_masked(
        _box_owner(), QStringLiteral("マスターパスワード"),
        QStringLiteral(
            "「%1」のマスターパスワード（別のパソコンで設定したもの）を入力してください:")
            .arg(qs(merge::display_name(question.file))));
    if (!password) {
        return merge::OtherVaultAnswer{merge::OtherVaultChoice::cancel, std::nullopt};
    }
    return merge::OtherVaultAnswer{merge::OtherVaultChoice::merge, std::move(password)};
}

merge::OtherVaultAnswer OtherVaultPrompt::_ask_changed_password(
    const merge::OtherVaultQuestion& question) {
    QString text = QStringLiteral(
        "マスターパスワードが別のパソコンで変更されました。\n"
        "新しいマスターパスワードを入力してください（このパソコンの内容と合わせます）。");
    if (question.is_conflict_copy) {
        text += QStringLiteral("\n（同期の競合で作られたファイル「%1」）")
                    .arg(qs(merge::display_name(question.file)));
    }
    if (question.during_save) text += NOT_SAVED_YET;
    std::optional<Secret> password = dialogs().ask_masked(_box_owner(), CHANGED_TITLE, text);
    if (!password) {
        // Work goes on with what is in memory; the file is not written over.
        return merge::OtherVaultAnswer{merge::OtherVaultChoice::cancel, std::nullopt};
    }
    return merge::OtherVaultAnswer{merge::OtherVaultChoice::merge, std::move(password)};
}

}  // namespace kiv::ui
