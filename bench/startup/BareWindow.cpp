// The references for the start-up benchmark: a bare Qt widget program with a window of the
// conversion window's size, nothing in it; and, built with BARE_WITH_TEXT, the same window
// with one caption in the interface's font, so that what the first text on screen costs (the
// font database, a font loaded) is in the reference too.
#include <QApplication>
#include <QWidget>
#ifdef BARE_WITH_TEXT
#include <QLabel>
#endif

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(506, 274);
#ifdef BARE_WITH_TEXT
    auto* caption = new QLabel(QStringLiteral("Encoding format :"), &window);
    QFont font;
    font.setFamilies(
        {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial")});
    font.setPixelSize(12);
    font.setBold(true);
    caption->setFont(font);
    caption->move(13, 6);
#endif
    window.show();
    return QApplication::exec();
}
