#pragma once
// Warnings about cards that the run takes but that do not do what they say: a card without
// effect in this program, and a value that the set-up replaces by another.
#include <string>

#include "core/card.h"
#include "core/diag.h"

namespace kav {

// A WARNING that a card taken by its reader changes nothing in this run: the card's line, where it
// stands in the control file, and why.
void card_without_effect(Diag& d, const Card& c, const std::string& why);

// A WARNING that the set-up replaced the value card c gave by the value in force (both in
// `unit`), and why; nothing when the two are equal.
void card_value_replaced(Diag& d, const Card& c, double value, double in_force,
                         const std::string& unit, const std::string& why);

}  // namespace kav
