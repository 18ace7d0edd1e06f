// Puts a secret on the real Windows clipboard the way the program copies a password, then keeps
// serving the clipboard for a while, so that a second process (clipboard_reader.exe) can read
// what other programs see. Run on Qt's Windows platform:
//
//   kiv_clipboard_writer.exe -platform windows <secret>
//
// Prints "on the clipboard" once the copy is done.

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "ui/clipboard/secret_clipboard.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: kiv_clipboard_writer [-platform windows] <secret>\n");
        return 2;
    }
    kiv::ui::put_secret_on_clipboard(args.at(1));
    std::printf("on the clipboard\n");
    std::fflush(stdout);
    // The clipboard asks its owner for the data: the event loop answers until the reader is done.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
