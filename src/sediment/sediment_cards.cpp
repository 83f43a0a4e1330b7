#include "sediment/sediment.h"

namespace kav {

bool sed_cards(SedSettings& s, Diag& d, const Card& c, ControlFile&) {
  if (!c.is("CALC_SEDIMENT_TRANSPORT")) return false;
  card_read_onoff(d, c, s.calc_sediment_transport);
  if (s.calc_sediment_transport)
    diag_error(d, {"Sediment transport is not available in this version of KAV2D",
                   "  Card: " + c.line, "  Line " + std::to_string(c.line_no) + " of " + c.file});
  return true;
}

}  // namespace kav
