#pragma once

// A private folder for one benchmark run, removed at exit, with the home and settings folders
// (HOME, USERPROFILE, APPDATA) pointing inside it, so no benchmark touches the real ones.

#include <filesystem>

namespace kiv::bench {

// The run's folder, made on first use (with home/ and appdata/ inside).
const std::filesystem::path& scratch_folder();

}  // namespace kiv::bench
