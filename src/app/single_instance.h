#pragma once

// Only one instance of the program runs at a time: the first takes an exclusive flock on a
// per-user lock file and holds it until the process ends. The kernel drops the lock when the
// process dies in any way, so a crashed instance leaves no stale lock behind.
// On Windows the lock is the per-user named mutex of app/windows/named_mutex.h instead.

#include <filesystem>

namespace kiv::app {

inline constexpr const char* ALREADY_RUNNING_TITLE = "すでに起動しています";
inline constexpr const char* ALREADY_RUNNING_MESSAGE =
    "パスワードマネージャーは、すでに起動しています。\nタスクバーを確認してください。\n\n"
    "（同時に2つ開くと、片方の保存内容がもう片方に\n\u3000上書きされて消えてしまうおそれがあるため"
    "、"
    "\n\u30001つだけ起動できるようにしています）";

// True when this process may run, false only when another process holds the lock. Any other
// failure (folder cannot be made, file cannot be opened, a symlink in place of the file, flock
// unsupported) answers true. Once taken, further calls answer true.
bool acquire_single_instance_lock();

#ifndef _WIN32
// The same on an explicit lock file; its folder is created when missing.
bool acquire_single_instance_lock(const std::filesystem::path& lock_file);
#endif

}  // namespace kiv::app
