#pragma once
// Boundary conditions: definitions, identifiers and forcing.
#include <string_view>

namespace kav {

// The boundary ID carried in a boundary name: scanning from the end, the integer after a '#',
// or between a '(' and a later ')'; 1 when a '/' comes first or the name carries none.
int bound_parse_id(std::string_view name);

}  // namespace kav

#include "run/card.h"
#include "run/diag.h"

namespace kav {

// The boundary conditions of the flow model. Boundary cards, strings and forcing are not part of
// this version yet: a closed basin.
struct Boundaries {};

inline void bound_default(Boundaries& b) { b = Boundaries{}; }
inline bool bound_cards(Boundaries&, Diag&, const Card&, ControlFile&) { return false; }
inline void bound_init(Boundaries&, Diag&) {}
inline void bound_print(const Boundaries&, Diag&) {}

}  // namespace kav
