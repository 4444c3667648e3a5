#include "conversion/main.h"

namespace tq {

// Settings persistence: restored as the window opens, saved as it closes.

void main::restoreSettings() {}

void main::saveSettings() {}

} // namespace tq
