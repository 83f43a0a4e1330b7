#pragma once
// Sediment transport and morphology: not part of this version yet. A control file that switches
// it on stops the run with a message that says so, rather than running without it.
#include "core/card.h"
#include "core/diag.h"

namespace kav {

struct SedSettings {
  bool calc_sediment_transport = false;
};

inline void sed_default(SedSettings& s) {
  s = SedSettings{};
}
bool sed_cards(SedSettings& s, Diag& d, const Card& c, ControlFile& cf);
inline void sed_print(const SedSettings&, Diag&) {}

}  // namespace kav
