#include "cipher/BlowfishHelper.h"

#include "cipher/BlowfishTables.h"

namespace tq::BlowfishHelper {

PArray ORIG_P{};
SBoxes ORIG_S{};
bool isBlowfishInitialized = false;

void InitializeIfNeeded()
{
    if (isBlowfishInitialized) {
        return;
    }
    ORIG_P = BlowfishTables::InitialP;
    ORIG_S = BlowfishTables::InitialS;
    isBlowfishInitialized = true;
}

} // namespace tq::BlowfishHelper
