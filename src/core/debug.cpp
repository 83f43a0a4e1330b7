#include "core/debug.h"

#include <filesystem>

#include "core/card_effects.h"
#include "core/tokenizer.h"

namespace kav {

void debug_default(Diag& d) {
  d.debug_mode = false;
}

bool debug_cards(Diag& d, const Card& c, const std::string& cards_folder) {
  if (c.is("DEBUG_MODE") || c.is("DIAGNOSTIC_MODE")) {
    card_read_onoff(d, c, d.debug_mode);
  } else if (c.is("DIAGNOSTIC_FILE")) {
    // Card default: KAV_DIAG.txt
    // The run's only diagnostic file (the set-up takes it before the banner), appended to what
    // it holds: KAV_DIAG.txt beside the control file is left alone.
    if (c.nvalues() >= 1) {
      d.diag_file = c.value(1);
      if (!std::filesystem::path(d.diag_file).is_absolute())
        d.diag_file = cards_folder + d.diag_file;
      d.diag_file_card = card_where(c);
    }
  } else if (c.is("DIAGNOSTIC_LEVEL")) {
    // Card default: 0
    int level = 0;
    if (parse_int(c.value(1), level)) d.diagnostic_level = level;
    card_without_effect(d, c,
                        "The level is kept and chooses no messages: every message is written");
  } else {
    return false;
  }
  return true;
}

void debug_print(Diag& d) {
  if (d.debug_mode) diag_records(d, {"", "Debug Mode:                     ON"});
}

}  // namespace kav
