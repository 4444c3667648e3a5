// The reference for the start-up benchmark: a bare Qt widget program with a window of the
// conversion window's size, nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(506, 274);
    window.show();
    return QApplication::exec();
}
