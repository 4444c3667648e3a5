#pragma once

#include <array>
#include <cstdint>

namespace tq::BlowfishHelper {

using PArray = std::array<std::uint32_t, 18>;
using SBoxes = std::array<std::array<std::uint32_t, 256>, 4>;

// Layer: cipher (tq_cipher, Qt Core only).
// The initial P-array and S-boxes every key schedule starts from: zero until the first
// InitializeIfNeeded, then the published words for the rest of the run.
extern PArray ORIG_P;
extern SBoxes ORIG_S;
extern bool isBlowfishInitialized;

// Fills ORIG_P and ORIG_S on the first call; later calls do nothing. Not guarded against
// two threads constructing the first cipher at once: all cipher work runs on one thread.
void InitializeIfNeeded();

} // namespace tq::BlowfishHelper
