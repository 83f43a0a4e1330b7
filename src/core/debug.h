#pragma once
// Debug and diagnostic settings: their cards and their line of the run summary.
#include "core/card.h"
#include "core/diag.h"

namespace kav {

void debug_default(Diag& d);
bool debug_cards(Diag& d, const Card& c);
void debug_print(Diag& d);

}  // namespace kav
