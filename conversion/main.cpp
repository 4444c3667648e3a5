#include "conversion/main.h"

#include "conversion/DesktopNotice.h"
#include "widgets/FramePacer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QShortcut>

#include <cmath>

namespace tq {

namespace {
main*& sharedWindow()
{
    static main* window = nullptr;
    return window;
}
} // namespace

QPoint centredPosition(QSize screen, QSize window)
{
    // Computed in floating point; half pixels (odd sizes only) are dropped.
    const double left = screen.width() / 2.0 - window.width() / 2.0;
    const double top = screen.height() / 2.0 - window.height() / 2.0 - 100.0;
    return {static_cast<int>(std::trunc(left)), static_cast<int>(std::trunc(top))};
}

main& main::instance(const Environment& environment)
{
    main*& window = sharedWindow();
    if (!window) {
        window = new main(environment);
        window->Open();
    }
    return *window;
}

main& main::instance()
{
    return instance(Environment());
}

bool main::hasInstance()
{
    return sharedWindow() != nullptr;
}

void main::destroyInstance()
{
    delete sharedWindow();
}

main::main(const Environment& environment) : m_environment(environment)
{
    Layout();
    CreateControls();
    // The status line's own font, for the batch's outcome; the time left shows in its plain
    // weight.
    m_nfoFont = m_nfo->font();
    m_engine = new BatchEngine(m_WinShell, this);
    connectEngine();
    // The encoder's text comes in many pieces a frame; while a batch runs, the window paints
    // them once a frame.
    new FramePacer(this, [this] { return m_engine->running(); });
    connect(m_OutputField, &ConsoleTextArea::dragOver, this,
            [this](const QPoint& pos, const QList<QUrl>& items, Qt::DropAction action) {
                if (OutputField_DragOver(pos, items, action))
                    m_OutputField->refuseDrag();
            });
    connect(m_OutputField, &ConsoleTextArea::dropped, this,
            [this](const QList<QUrl>& items) { OutputField_DropObject(items); });
    // However the application ends, the encoder ends with it.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &main::stopRun);

    // Esc stops a batch; on macOS Cmd+. too (Qt's Ctrl is the Command key there).
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stop, &QShortcut::activated, this, &main::stopBatch);
#ifdef Q_OS_MACOS
    auto* commandPeriod = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
    connect(commandPeriod, &QShortcut::activated, this, &main::stopBatch);
#endif
    // Ctrl+O (Cmd+O) and a click on the empty console add files without a drag (main_open.cpp).
    setUpFileOpening();

    QString entry = QGuiApplication::desktopFileName();
    if (entry.isEmpty())
        entry = QStringLiteral("org.trevalo.quelvane"); // as the application sets it
    if (!entry.endsWith(QLatin1String(".desktop")))
        entry += QLatin1String(".desktop");
    m_notice = new DesktopNotice(entry, this);
    connect(m_notice, &DesktopNotice::clicked, this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
}

main::~main()
{
    stopRun();
    if (sharedWindow() == this)
        sharedWindow() = nullptr;
}

void main::Open()
{
    m_OutputField->setFrench(m_environment.french);
    OutputField_Open(m_OutputField);
    im_Open(m_im);
    nfo_Open(m_nfo);
    btnopt_Open(m_btnopt);
    Rad1_Open(m_Rad1);
    lbenc_Open(m_lbenc);
    Rad2_Open(m_Rad2);
    txt_Open(m_txt);
    Rad3_Open(m_Rad3);
    lchem_Open(m_lchem);
    Event_Open();
}

void main::Event_Open()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize();
    // The position of the content area; the frame is the platform's business.
    setGeometry(QRect(centredPosition(screenSize, size()), size()));
    restoreSettings();
}

void main::Event_Close()
{
    stopRun();
    saveSettings();
}

bool main::Event_CancelClose(bool)
{
    // Closing the window ends the program; the quit is queued so that the close
    // under way finishes first.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return false;
}

void main::closeEvent(QCloseEvent* event)
{
    if (Event_CancelClose(false)) {
        event->ignore();
        return;
    }
    Event_Close();
    event->accept();
}

} // namespace tq
