#pragma once
// Debug and diagnostic settings: their cards and their line of the run summary.
#include "core/card.h"
#include "core/diag.h"

namespace kav {

void debug_default(Diag& d);
// A relative DIAGNOSTIC_FILE lies in `cards_folder` (the control file's folder, "" for the working
// folder), as every file the cards name does.
bool debug_cards(Diag& d, const Card& c, const std::string& cards_folder = "");
void debug_print(Diag& d);

}  // namespace kav
