#pragma once
// Meteorological forcing (wind, pressure, precipitation): not part of this version yet; its cards
// are reported as not found.
#include "core/card.h"
#include "core/diag.h"

namespace kav {

struct MetSettings {};

inline void met_default(MetSettings& s) {
  s = MetSettings{};
}
inline bool met_cards(MetSettings&, Diag&, const Card&, ControlFile&) {
  return false;
}
inline void met_init(MetSettings&, Diag&) {}
inline void met_print(const MetSettings&, Diag&) {}

}  // namespace kav
