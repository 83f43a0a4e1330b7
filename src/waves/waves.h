#pragma once
// Waves in the flow model and the surface roller: not part of this version yet; their cards are
// reported as not found and the flow runs without wave forcing.
#include "core/card.h"
#include "core/diag.h"

namespace kav {

struct WaveSettings {};
struct RollerSettings {};

inline void wave_default(WaveSettings& s) {
  s = WaveSettings{};
}
inline bool wave_cards(WaveSettings&, Diag&, const Card&, ControlFile&) {
  return false;
}
inline void rol_default(RollerSettings& s) {
  s = RollerSettings{};
}
inline bool rol_cards(RollerSettings&, Diag&, const Card&, ControlFile&) {
  return false;
}
inline void rol_print(const RollerSettings&, Diag&) {}

}  // namespace kav
