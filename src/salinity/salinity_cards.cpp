#include "salinity/salinity.h"

namespace kav {

bool sal_cards(SalSettings& s, Diag& d, const Card& c, ControlFile&) {
  if (!c.is("CALC_SALINITY")) return false;
  card_read_onoff(d, c, s.calc_salinity);
  if (s.calc_salinity)
    diag_error(d, {"Salinity transport is not available in this version of KAV2D",
                   "  Card: " + c.line, "  Line " + std::to_string(c.line_no) + " of " + c.file});
  return true;
}

}  // namespace kav
