#include "conversion/main.h"

#include "app/App.h"
#include "conversion/WindowPlacement.h"
#include "conversion/WindowTexts.h"
#include "options/opt.h"
#include "settings/INIclass.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>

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

// The height of the window manager's title bar: known once the window has a frame, and
// before that the style's title bar height, which is about that of the common ones.
int titleBarHeight(const QWidget* window)
{
    const int framed = window->geometry().top() - window->frameGeometry().top();
    return framed > 0 ? framed : window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

} // namespace

void main::restoreSettings()
{
    INIclass store;
    store.isCrypted = true;
    QString destination = desktopFolder();
    // Event_Open has centred the window: a record without a position leaves it there. On a
    // small screen it moves down until the title bar is on the screen's available area.
    const int titleBar = titleBarHeight(this);
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QPoint centred =
        primary ? KeptOnScreen(geometry().topLeft(), size(), titleBar, primary->availableGeometry())
                : geometry().topLeft();
    setGeometry(QRect(centred, size()));

    // The dialog's saved selection decides the ProRes level from the start,
    // not only once the dialog has been opened again.
    level = opt::SavedLevel();

    if (!store.INIRead(this, QString())) {
        tmpdoss = destination;
        return;
    }
    // The record holds the format label's text, as it always has, but the label speaks the
    // interface's language, whichever language wrote the file.
    m_lbenc->setText(FormatHeadingText(App::instance().fr));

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
    const QRect content = geometry();
    store.INIoptionOut(QStringLiteral("top"), qint32(content.top()));
    store.INIoptionOut(QStringLiteral("left"), qint32(content.left()));
    store.INIoptionOut(QStringLiteral("newdest"), newdest);
    // The full path of a chosen folder: the label may show it shortened.
    store.INIoptionOut(QStringLiteral("lchem"), newdest ? tmpdoss : m_lchem->text());
    store.INIWrite(this, QString());
}

} // namespace tq
