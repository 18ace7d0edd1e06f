// The program's start as main.cpp runs it, for tests that start it in a process of their own
// (tests/app/posix/program_start_test.cpp). Two things differ: every message box and question
// goes to stderr as one line ("kind<TAB>title<TAB>text", line breaks in the text written as
// "\n") and is answered with no or cancel at once, and every window is closed as soon as it
// shows, so the program runs its start-up sequence and ends without a user.

#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "app/paths.h"
#include "ui/program.h"
#include "ui/support/scripted_dialogs.h"

namespace {

const char* kind_name(kiv::test::DialogCall::Kind kind) {
    using Kind = kiv::test::DialogCall::Kind;
    switch (kind) {
        case Kind::info:
            return "info";
        case Kind::warning:
            return "warning";
        case Kind::error:
            return "error";
        case Kind::yes_no:
            return "yes_no";
        case Kind::yes_no_cancel:
            return "yes_no_cancel";
        case Kind::masked:
            return "masked";
        case Kind::open_file:
            return "open_file";
        case Kind::save_file:
            return "save_file";
        case Kind::text:
            return "text";
        case Kind::info_with_check:
            return "info_with_check";
        case Kind::choice:
            return "choice";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    alarm(60);  // a start that never ends fails its test instead of hanging it
    kiv::app::paths();
    QApplication app(argc, argv);

    auto boxes = std::make_shared<kiv::test::ScriptedDialogs>();
    boxes->on_call = [](const kiv::test::DialogCall& call) {
        QString text = call.text;
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        std::fprintf(stderr, "%s\t%s\t%s\n", kind_name(call.kind), call.title.toUtf8().constData(),
                     text.toUtf8().constData());
        std::fflush(stderr);
    };
    kiv::ui::set_dialogs(boxes);

    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            std::fprintf(stderr, "window\t%s\n", w->metaObject()->className());
            std::fflush(stderr);
            w->close();
        }
    });
    closer.start(50);
    return kiv::ui::run_program(app);
}
