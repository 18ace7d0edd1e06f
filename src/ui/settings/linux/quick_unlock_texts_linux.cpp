// Linux: quick unlock asks polkit, whose authentication agent confirms the system account (its
// password, or whatever the desktop offers, such as a fingerprint).

#include "ui/settings/quick_unlock_texts.h"

namespace kiv::ui {

const QuickUnlockTexts& quick_unlock_texts() {
    static const QuickUnlockTexts texts{
        QStringLiteral("🔑 PINでのログイン"),
        QStringLiteral("現在、システムのアカウントでの確認（polkit）で\n"
                       "このアプリを開けます。解除すると、次回からは\n"
                       "マスターパスワードのみでログインする状態に戻ります。"),
        QStringLiteral("PINを設定すると、次回からマスターパスワードの\n"
                       "代わりにシステムのアカウントでも開けるようになります。\n"
                       "マスターパスワードでのログインは引き続き使えます。"),
        QStringLiteral("システムのアカウントでの確認（polkit）が使えないため、"
                       "有効にできません。"),
    };
    return texts;
}

}  // namespace kiv::ui
