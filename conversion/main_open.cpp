#include "conversion/main.h"

#include "conversion/FileChooser.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QShortcut>
#include <QStandardPaths>

namespace tq {

// Adding files without a drag: the file chooser (Ctrl+O, a click on the empty console) and the
// files that come from outside the window (the command line, a later start of the program).
// Every road ends in the drop handler, so the files start a batch or join the running one
// exactly as dropped files do.

namespace {

// What the window keeps for it: the click on the console, watched on the console's viewport
// (the console itself stays as it is: once it holds text, a click there is for the text), and
// the folder the chooser opens in.
class FileOpening : public QObject
{
public:
    explicit FileOpening(main* window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("FileOpening"));
        window->OutputField()->viewport()->installEventFilter(this);
    }

    // Where the chooser opens: where the last files were chosen, else the user's videos folder
    // when there is one, else the home folder.
    QString startFolder() const
    {
        if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
            return m_lastFolder;
        const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        if (!videos.isEmpty() && QFileInfo(videos).isDir())
            return videos;
        return QDir::homePath();
    }
    void chosenFrom(const QString& path) { m_lastFolder = QFileInfo(path).absolutePath(); }

    // The chooser is open: a second request meanwhile is dropped.
    bool choosing = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A click: the left button pressed and let go on the console while it holds nothing
        // (the hint picture shows; it lets clicks through).
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool empty = m_window->OutputField()->document()->isEmpty();
        if (type == QEvent::MouseButtonPress) {
            m_pressed = mouse->button() == Qt::LeftButton && empty;
            return false;
        }
        const bool clicked =
            m_pressed && mouse->button() == Qt::LeftButton && empty &&
            static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint());
        m_pressed = false;
        if (clicked) {
            // After the release has gone its way: the chooser waits for its answer.
            QMetaObject::invokeMethod(m_window, &main::FileOpen_Action, Qt::QueuedConnection);
        }
        return false;
    }

private:
    main* m_window;
    QString m_lastFolder;
    bool m_pressed = false;
};

FileOpening* fileOpening(const main* window)
{
    return window->findChild<FileOpening*>(QStringLiteral("FileOpening"),
                                           Qt::FindDirectChildrenOnly);
}

} // namespace

void main::setUpFileOpening()
{
    new FileOpening(this);
    // Ctrl+O; on macOS Cmd+O (Qt's Ctrl is the Command key there).
    auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(open, &QShortcut::activated, this, &main::FileOpen_Action);
}

void main::FileOpen_Action()
{
    FileOpening* opening = fileOpening(this);
    if (!opening || opening->choosing)
        return;
    opening->choosing = true;
    const QStringList chosen = ChooseFiles(this, m_environment.french, opening->startFolder());
    opening->choosing = false;
    if (chosen.isEmpty())
        return;
    opening->chosenFrom(chosen.constFirst());
    QList<QUrl> items;
    for (const QString& path : chosen)
        items << QUrl::fromLocalFile(path);
    OutputField_DropObject(items);
}

void main::OpenFiles(const QList<QUrl>& items)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (!items.isEmpty())
        OutputField_DropObject(items);
}

} // namespace tq
