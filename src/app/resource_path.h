#pragma once

// Data files that travel with the program (the window icon).

#include <filesystem>
#include <span>
#include <vector>

namespace kiv::app {

// The absolute path of a data file shipped with the program: the first of
// resource_folders(program_folder()) that holds `relative_path`; the program-folder path when
// none does.
std::filesystem::path resource_path(const std::filesystem::path& relative_path);

// Where the data files of a program living in `program_dir` are looked for, in this order:
// - `program_dir` itself (the build tree, where the build copies them beside the program, and an
//   unpacked program folder);
// - `program_dir`/../share/kiv-password-manager (an installed tree, wherever its prefix is);
// - the data folder of the configured install prefix;
// - the source tree's resources folder (a program run from a build that has not copied them).
// On Windows `program_dir` alone: the installer and the zip put the files beside the program,
// and a folder of the build machine would be a folder on the user's current drive.
std::vector<std::filesystem::path> resource_folders(const std::filesystem::path& program_dir);

// `relative_path` joined to the first of `folders` that holds it; the join with the first folder
// when none does. `folders` must not be empty.
std::filesystem::path find_resource(const std::filesystem::path& relative_path,
                                    std::span<const std::filesystem::path> folders);

// The folder holding the running program file.
std::filesystem::path program_folder();

}  // namespace kiv::app
