#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace kiv::ui {
namespace {

constexpr const char* TRANSLATOR_NAME = "kiv_qtbase_ja";

}  // namespace

bool install_qt_translations() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return false;
    // The application owns the translator, so it lives exactly as long as the texts need it.
    if (app->findChild<QTranslator*>(QLatin1String(TRANSLATOR_NAME), Qt::FindDirectChildrenOnly))
        return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(QLatin1String(TRANSLATOR_NAME));
    if (!translator->load(QStringLiteral(":/translations/qtbase_ja.qm")) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

}  // namespace kiv::ui
