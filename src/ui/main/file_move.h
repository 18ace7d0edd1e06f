#pragma once

// The vault file's move of the data location change: the file layer's (vault/file_move.h).

#include "vault/file_move.h"

namespace kiv::ui {

using files::move_file;
using files::RenameFunction;
using files::system_rename;

}  // namespace kiv::ui
