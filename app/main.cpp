#include "conversion/main.h"
#include "app/App.h"
#include "app/CommandLineFiles.h"
#include "app/MenuBar1.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "widgets/PngPicture.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <utility>

namespace {

// The application's icon with the pictures of these sizes added.
QIcon withIconSizes(QIcon icon, std::initializer_list<int> sizes)
{
    for (const int size : sizes) {
        QImage image =
            tq::ReadPngPicture(QStringLiteral(":/icons/trevalo-quelvane-%1.png").arg(size));
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(std::move(image)));
    }
    return icon;
}

// Calls done once, after the window's first frame: on the first paint's return to the event
// loop, or after a second if no paint comes (a window started minimized).
class AfterFirstFrame : public QObject
{
public:
    AfterFirstFrame(QWidget* window, std::function<void()> done)
        : QObject(window), m_done(std::move(done))
    {
        window->installEventFilter(this);
        QTimer::singleShot(1000, this, &AfterFirstFrame::finish);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, &AfterFirstFrame::finish);
        }
        return false;
    }

private:
    void finish()
    {
        if (m_done)
            std::exchange(m_done, nullptr)();
        deleteLater();
    }

    std::function<void()> m_done;
};

} // namespace

int main(int argc, char* argv[])
{
    // Qt takes its own options (-platform, -style...) out of argv; what is left names files.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trevalo Quelvane"));
    // The desktop entry's name, so that a Wayland session matches the window to the entry
    // (on X11 the entry's StartupWMClass names the window class, the application name).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.trevalo.quelvane"));
    // Asked to end (kill, Ctrl+C, a closed terminal, a logout), the program ends as when its
    // window is closed: the encoder stopped, its unfinished output removed, the settings
    // saved, status 0. Taken over first, so that no such signal ends the start-up abruptly.
    tq::InstallQuitSignals(&application, [](int) { tq::main::instance().close(); });

    // The files and folders to convert, given on the command line (a file manager's "Open
    // With" gives them so).
    const tq::CommandLineFiles files = tq::ReadCommandLine(argc, argv, tq::CurrentFolderBytes());
    if (!files.error.isEmpty()) {
        std::fprintf(stderr,
                     "trevalo-quelvane: %s\nusage: trevalo-quelvane [--] [file|folder]...\n",
                     qPrintable(files.error));
        return 2;
    }
    // One window per user session: a start while the program runs hands its files to the
    // running window (or, without files, brings it to the front) and ends there.
    tq::SingleInstance instance;
    switch (instance.start(files.items)) {
    case tq::SingleInstance::Start::HandedOver:
        return 0;
    case tq::SingleInstance::Start::Alone:
        std::fprintf(stderr, "trevalo-quelvane: %s; this window takes no files from later starts\n",
                     qPrintable(instance.problem()));
        break;
    case tq::SingleInstance::Start::First:
        break;
    }

    // The window manager's title bar and task bar take the 48-pixel icon; the larger ones,
    // most of the icon's cost (read, converted and sent to the display), come after the
    // first frame.
    QApplication::setWindowIcon(withIconSizes(QIcon(), {48}));
    tq::App& app = tq::App::instance();
    app.Constructor();
#ifdef Q_OS_MACOS
    // The global menu bar. Elsewhere the application's menu bar is never placed in a window,
    // and is made only when asked for: making it loads every image format plugin (its style's
    // icons), time and memory the first frame does not need.
    tq::MenuBar1::shared();
#endif

    // Encoder and language first: the window's open handlers read both.
    app.Event_Open();
    tq::main& window = tq::main::instance({app.fr, app.ffpath});
    window.show();
    new AfterFirstFrame(&window, [] {
        QApplication::setWindowIcon(withIconSizes(QApplication::windowIcon(), {128, 256}));
    });

    QObject::connect(&instance, &tq::SingleInstance::filesReceived, &window, &tq::main::OpenFiles);
    if (!files.items.isEmpty())
        window.OpenFiles(files.items);

    return QApplication::exec();
}
