#pragma once

// Reading what a window manager publishes on the X display's root window, for tests that
// check it (Xlib kept out of the tests' own units: its macros clash with Qt's names).

#include <QList>

namespace tq::test {

// A property of the root window that lists windows (_NET_CLIENT_LIST_STACKING, bottom
// first; _NET_SUPPORTING_WM_CHECK): its window ids, empty when it has none or there is no X
// display. Pending requests are sent first.
QList<unsigned long> RootWindowList(const char* property);

} // namespace tq::test
