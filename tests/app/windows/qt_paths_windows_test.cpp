// Qt's own folders (plugins, data with qtlogging.ini, translations, the prefix they hang from)
// lie inside the program's resources, even before an application object exists: nothing Qt
// looks for on disk can be planted in a folder fixed at build time or in the current folder.

#include <gtest/gtest.h>

#include <QLibraryInfo>
#include <QString>

namespace kiv::app {
namespace {

TEST(QtPathsWindows, EveryQtFolderIsInsideTheProgramsResources) {
    for (const auto location :
         {QLibraryInfo::PrefixPath, QLibraryInfo::PluginsPath, QLibraryInfo::DataPath,
          QLibraryInfo::ArchDataPath, QLibraryInfo::TranslationsPath,
          QLibraryInfo::LibraryExecutablesPath}) {
        const QString path = QLibraryInfo::path(location);
        EXPECT_TRUE(path.startsWith(QStringLiteral(":/qt")))
            << int(location) << " " << path.toStdString();
    }
}

}  // namespace
}  // namespace kiv::app
