// Windows: quick unlock is Windows Hello (the account's PIN, a fingerprint or a face).

#include "ui/settings/quick_unlock_texts.h"

namespace kiv::ui {

const QuickUnlockTexts& quick_unlock_texts() {
    static const QuickUnlockTexts texts{
        QStringLiteral("🔑 Windows PIN でのログイン"),
        QStringLiteral("現在、PIN(Windows Hello)でこのアプリを開けます。\n"
                       "解除すると、次回からはマスターパスワードのみで\n"
                       "ログインする状態に戻ります。"),
        QStringLiteral("PINを設定すると、次回からマスターパスワードの\n"
                       "代わりに Windows の PIN でも開けるようになります。\n"
                       "マスターパスワードでのログインは引き続き使えます。"),
        QStringLiteral("Windows Hello が設定されていないため、有効にできません。"
                       "先に Windows の設定で PIN を登録してください。"),
    };
    return texts;
}

}  // namespace kiv::ui
