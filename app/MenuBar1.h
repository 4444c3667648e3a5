#pragma once

#include <QMenuBar>

namespace tq {

// Layer: application (tq_app); depends on Qt Widgets only.
// The application's menu bar: it holds no menus of the program's own. Where
// the platform has a global menu bar (macOS) the shared instance is that bar;
// elsewhere it is never placed in a window and takes no room.
class MenuBar1 : public QMenuBar
{
    Q_OBJECT
public:
    // The shared instance, created and installed on first use.
    static MenuBar1& shared();

private:
    MenuBar1() = default;
};

} // namespace tq
