#include "support/offscreen_app.h"

#include <QApplication>
#include <QCoreApplication>

#include "support/scratch_folder.h"
#include "vault/store/store_test_peer.h"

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

WindowOnStore::WindowOnStore(Json entries) {
    Json raw = Json::object();
    raw["entries"] = std::move(entries);
    raw["categories"] = nullptr;  // the default categories
    kiv::test::StorePeer::load_payload(store, raw);
    window = std::make_unique<ui::MainWindow>(store);
    window->show();
    QCoreApplication::processEvents();
}

}  // namespace kiv::bench
