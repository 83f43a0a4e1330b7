#pragma once
// Boundary conditions: definitions, identifiers and forcing.
#include <string_view>

namespace kav {

// The boundary ID carried in a boundary name: scanning from the end, the integer after a '#',
// or between a '(' and a later ')'; 1 when a '/' comes first or the name carries none.
int bound_parse_id(std::string_view name);

}  // namespace kav
