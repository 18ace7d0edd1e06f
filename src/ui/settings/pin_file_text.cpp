#include "ui/settings/pin_file_text.h"

#include "quick_unlock/pin_file.h"
#include "ui/common/qt_text.h"

namespace kiv::ui {
namespace {

QString pin_file_place() {
    return QStringLiteral("ファイル: %1").arg(qpath(quick_unlock::PIN_FILE()));
}

}  // namespace

QString pin_file_not_removed_text() {
    return QStringLiteral(
               "PINファイルを削除できなかったため、PINでのログインは有効のままです。\n") +
           pin_file_place();
}

QString pin_file_left_behind_text() {
    return QStringLiteral(
               "PINファイルを新しいマスターパスワードに更新できず、削除もできませんでした。\n"
               "以前のマスターパスワードが残っているため、手動で削除してください。\n") +
           pin_file_place();
}

}  // namespace kiv::ui
