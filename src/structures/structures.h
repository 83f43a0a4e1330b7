#pragma once
// Hydraulic structures (tide gates, weirs, culverts, rubble mounds). None are part of this version
// yet: their cards are reported as not found.
#include "core/card.h"
#include "core/diag.h"

namespace kav {

struct Structures {};

inline void struct_default(Structures& s) {
  s = Structures{};
}
inline bool struct_cards(Structures&, Diag&, const Card&, ControlFile&) {
  return false;
}
inline void struct_init(Structures&, Diag&) {}
inline void struct_print(const Structures&, Diag&) {}

}  // namespace kav
