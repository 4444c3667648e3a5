#include "conversion/main.h"

#include "conversion/WindowPlacement.h"
#include "conversion/WindowTexts.h"
#include "options/opt.h"
#include "settings/INIclass.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>

namespace tq {

// Settings persistence: restored as the window opens, saved as it closes.

namespace {

// The folder that stands for "no destination": the user's Desktop, or the home
// folder where there is no Desktop folder.
QString desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QFileInfo folder(desktop);
    if (!desktop.isEmpty() && folder.isDir())
        return QDir::toNativeSeparators(folder.absoluteFilePath());
    return QDir::toNativeSeparators(QDir::homePath());
}

// A saved destination is taken only as an existing folder's absolute path.
bool isFolderPath(const QString& path)
{
    const QFileInfo folder(QDir::fromNativeSeparators(path));
    return !path.isEmpty() && folder.isAbsolute() && folder.isDir();
}

// The height of the window manager's title bar, known once the window has its frame; 0
// before, and for a window that no window manager frames. No guess stands for it: window
// managers' title bars differ (openbox's is 22 pixels, the style's 24), and a guess larger
// than the real one sends a window taken to the top of the screen back to the centre.
int titleBarHeight(const QWidget* window)
{
    return std::max(0, window->geometry().top() - window->frameGeometry().top());
}

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

// Whether the platform tells a window where it is. A Wayland compositor does not: there the
// window reads its position as 0,0 wherever it is.
bool positionsKnown()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The centred position, moved down until a title bar of the given height is on the primary
// screen's available area.
QPoint centredOnScreen(const QWidget* window, int titleBar)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return window->geometry().topLeft();
    return KeptOnScreen(centredPosition(primary->geometry().size(), window->size()), window->size(),
                        titleBar, primary->availableGeometry());
}

// The check of a restored (or centred) position against the real title bar, once the window
// manager has framed the window: a title bar off every screen brings the window to the
// centred position. It runs at the first of the window's events that finds the frame, then
// goes; a window that no manager frames, or that has been moved meanwhile, keeps its place.
class TitleBarCheck : public QObject
{
public:
    TitleBarCheck(QWidget* window, QPoint restored)
        : QObject(window), m_window(window), m_restored(restored)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || !framingEvent(event->type()))
            return false;
        const int titleBar = titleBarHeight(m_window);
        if (titleBar == 0)
            return false;
        m_window->removeEventFilter(this);
        // Moved from the event loop, not from inside the window's own event.
        QMetaObject::invokeMethod(
            this,
            [this, titleBar] {
                const QPoint position = m_window->geometry().topLeft();
                if (position == m_restored &&
                    !TitleBarOnScreen(position, m_window->size(), titleBar, availableAreas()))
                    m_window->setGeometry(
                        QRect(centredOnScreen(m_window, titleBar), m_window->size()));
                deleteLater();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    static bool framingEvent(QEvent::Type type)
    {
        return type == QEvent::Show || type == QEvent::Move || type == QEvent::Paint ||
               type == QEvent::WindowActivate;
    }

    QWidget* m_window;
    QPoint m_restored;
};

// The window's position as restored, checked against the real title bar once there is one;
// nothing to wait for where it is known already or where positions mean nothing (Wayland).
void checkTitleBarWhenFramed(QWidget* window, int titleBar)
{
    if (titleBar == 0 && positionsKnown())
        new TitleBarCheck(window, window->geometry().topLeft());
}

} // namespace

void main::restoreSettings()
{
    // However the restore ends, the window opens with the keyboard's focus on the chosen format,
    // not on the first control that takes it (the console, created first).
    const auto focusOnFormat = qScopeGuard([this] {
        for (QRadioButton* button : {m_Rad1, m_Rad3, m_Rad2})
            if (button->isChecked())
                button->setFocus(Qt::OtherFocusReason);
    });
    INIclass store;
    store.isCrypted = true;
    QString destination = desktopFolder();
    // Event_Open has centred the window: a record without a position leaves it there. On a
    // small screen it moves down until the title bar is on the screen's available area. Before
    // the window has a frame, its content's top row stands for the title bar, and the check
    // against the real one waits for the frame.
    const int titleBar = titleBarHeight(this);
    const QPoint centred = centredOnScreen(this, titleBar);
    setGeometry(QRect(centred, size()));

    // The dialog's saved selection decides the ProRes level from the start,
    // not only once the dialog has been opened again.
    level = opt::SavedLevel();

    if (!store.INIRead(this, QString())) {
        checkTitleBarWhenFramed(this, titleBar);
        tmpdoss = destination;
        return;
    }
    // The record holds the format label's text, as it always has, but the label speaks the
    // interface's language, whichever language wrote the file.
    m_lbenc->setText(FormatHeadingText(m_environment.french));

    // The restored format button takes effect as a click would.
    if (m_Rad2->isChecked())
        Rad2_Action(m_Rad2);
    else if (m_Rad3->isChecked())
        Rad3_Action(m_Rad3);
    else {
        // A record with no button on still leaves one format shown.
        m_Rad1->setChecked(true);
        Rad1_Action(m_Rad1);
    }

    INIoption = store.INIOption;
    QPoint position(store.INIoptionIN(INIoption, QStringLiteral("left")).toInt32(),
                    store.INIoptionIN(INIoption, QStringLiteral("top")).toInt32());
    if (position.y() == 0)
        position.setY(centred.y());
    if (position.x() == 0)
        position.setX(centred.x());
    // A position whose title bar is off every screen (a monitor unplugged since) would bring
    // the window back out of sight, and save it there again.
    if (!TitleBarOnScreen(position, size(), titleBar, availableAreas()))
        position = centred;
    setGeometry(QRect(position, size()));
    checkTitleBarWhenFramed(this, titleBar);

    newdest = store.INIoptionIN(INIoption, QStringLiteral("newdest")).toBool();
    if (newdest) {
        // A full path since the full path is saved; older files may hold the
        // label's text, which is found when the path fitted and not otherwise.
        const QString saved = store.INIoptionIN(INIoption, QStringLiteral("lchem")).toString();
        if (isFolderPath(saved)) {
            showDestination(QDir::toNativeSeparators(
                QFileInfo(QDir::fromNativeSeparators(saved)).absoluteFilePath()));
            return;
        }
        cleardest();
    }
    tmpdoss = destination;
}

void main::saveSettings()
{
    // The dialog saves its selection as it closes; it must not outlive the window.
    if (opt* dialog = opt::existing())
        dialog->close();

    INIclass store;
    store.isCrypted = true;
    QPoint position = geometry().topLeft();
    if (!positionsKnown()) {
        // Where this session found the window: the position of the last session that knew it,
        // rather than the 0,0 the platform reports, which would centre the next one.
        position = QPoint(store.INIoptionIN(INIoption, QStringLiteral("left")).toInt32(),
                          store.INIoptionIN(INIoption, QStringLiteral("top")).toInt32());
    }
    store.INIoptionOut(QStringLiteral("top"), qint32(position.y()));
    store.INIoptionOut(QStringLiteral("left"), qint32(position.x()));
    store.INIoptionOut(QStringLiteral("newdest"), newdest);
    // The full path of a chosen folder: the label may show it shortened.
    store.INIoptionOut(QStringLiteral("lchem"), newdest ? tmpdoss : m_lchem->text());
    store.INIWrite(this, QString());
}

} // namespace tq
