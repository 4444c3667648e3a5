// A drag source for the acceptance run: shows a small grey window at the given place and,
// when the left button is pressed on it, drags the given files (as file URLs) with a real
// platform drag, offering copy, move and link. Prints how the target took it (copy, move,
// link or ignored) and quits a few seconds later.
//
//     tq_dragsource <left> <top> <file>...
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

class DragSource : public QWidget
{
public:
    explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls))
    {
        setWindowTitle(QStringLiteral("tq drag source"));
        setFixedSize(120, 60);
        QPalette grey = palette();
        grey.setColor(QPalette::Window, QColor(128, 128, 128));
        setPalette(grey);
        setAutoFillBackground(true);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto* mime = new QMimeData;
        mime->setUrls(m_urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        // How the target took the drop: a target that says "move" lets a source delete the
        // dragged files.
        const char* taken = result == Qt::CopyAction   ? "copy"
                            : result == Qt::MoveAction ? "move"
                            : result == Qt::LinkAction ? "link"
                                                       : "ignored";
        QTextStream(stdout) << "drag ended: " << taken << Qt::endl;
        // The target asks for the dragged data after the drop, so the source must still
        // be there to answer: stay a few seconds before quitting.
        QTimer::singleShot(3000, qApp,
                           [result] { QApplication::exit(result == Qt::IgnoreAction ? 1 : 0); });
    }

private:
    QList<QUrl> m_urls;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 4) {
        QTextStream(stderr) << "usage: tq_dragsource <left> <top> <file>...\n";
        return 2;
    }
    QList<QUrl> urls;
    for (const QString& path : args.mid(3))
        urls.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    DragSource source(urls);
    source.move(args[1].toInt(), args[2].toInt());
    source.show();
    QTextStream(stdout) << "ready" << Qt::endl;
    return QApplication::exec();
}
