#include "support/offscreen_app.h"

#include <QApplication>

#include "support/scratch_folder.h"

namespace kiv::bench {

void ensure_offscreen_app() {
    if (QApplication::instance() != nullptr) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    scratch_folder();
    static int argc = 1;
    static char name[] = "kiv_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

}  // namespace kiv::bench
