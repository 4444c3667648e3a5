#include "conversion/main.h"
#include "app/App.h"
#include "app/MenuBar1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trevalo Quelvane"));

    tq::App& app = tq::App::instance();
    app.Constructor();
    tq::MenuBar1::shared();

    // Encoder and language first: the window's open handlers read both.
    app.Event_Open();
    tq::main& window = tq::main::instance();
    window.show();

    return QApplication::exec();
}
