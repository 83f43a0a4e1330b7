#pragma once
// Salinity transport: not part of this version yet. A control file that switches it on stops the
// run with a message that says so, rather than running without it.
#include "core/card.h"
#include "core/diag.h"

namespace kav {

struct SalSettings {
  bool calc_salinity = false;
};

inline void sal_default(SalSettings& s) {
  s = SalSettings{};
}
bool sal_cards(SalSettings& s, Diag& d, const Card& c, ControlFile& cf);
inline void sal_print(const SalSettings&, Diag&) {}

}  // namespace kav
