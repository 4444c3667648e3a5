#include "conversion/main.h"
#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/QuitSignals.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trevalo Quelvane"));
    // Asked to end (kill, Ctrl+C, a closed terminal, a logout), the program ends as when its
    // window is closed: the encoder stopped, its unfinished output removed, the settings
    // saved, status 0. Taken over first, so that no such signal ends the start-up abruptly.
    tq::InstallQuitSignals(&application, [](int) { tq::main::instance().close(); });

    tq::App& app = tq::App::instance();
    app.Constructor();
    tq::MenuBar1::shared();

    // Encoder and language first: the window's open handlers read both.
    app.Event_Open();
    tq::main& window = tq::main::instance();
    window.show();

    return QApplication::exec();
}
