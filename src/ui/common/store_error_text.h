#pragma once

// The text of the "エラー" box shown when a store operation could not write the vault file
// (full disk, folder gone, no permission, a file another program holds open): what failed, then
// the reason (failure_reason.h).

#include <QString>
#include <exception>

namespace kiv::ui {

QString store_error_text(const std::exception& e);

}  // namespace kiv::ui
