#include "conversion/main.h"
#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/QuitSignals.h"

#include <QApplication>
#include <QIcon>

namespace {

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/trevalo-quelvane-%1.png").arg(size),
                     QSize(size, size));
    return icon;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trevalo Quelvane"));
    // The desktop entry's name, so that a Wayland session matches the window to the entry
    // (on X11 the entry's StartupWMClass names the window class, the application name).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.trevalo.quelvane"));
    QApplication::setWindowIcon(applicationIcon());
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
