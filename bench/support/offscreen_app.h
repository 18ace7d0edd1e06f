#pragma once

// The application object of the benchmarks of windows: Qt's offscreen platform (never a real
// display) and the run's scratch folder for the settings (never the real ones).

namespace kiv::bench {

// Makes the application on first use; later calls do nothing.
void ensure_offscreen_app();

}  // namespace kiv::bench
