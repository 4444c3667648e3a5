#include "app/MenuBar1.h"

namespace tq {

MenuBar1& MenuBar1::shared()
{
    // Parentless: on macOS a menu bar without a parent is the application's
    // global one; on other systems it stays hidden and outside every window.
    static MenuBar1* bar = new MenuBar1;
    return *bar;
}

} // namespace tq
