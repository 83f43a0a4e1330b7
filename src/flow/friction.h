#pragma once
// Bottom and wall friction: settings and cards. Not part of this version yet: its cards are
// reported as not found and the flow runs without bottom friction.
#include "run/card.h"
#include "run/diag.h"

namespace kav {

struct FricSettings {};

inline void fric_default(FricSettings& s) { s = FricSettings{}; }
inline bool fric_cards(FricSettings&, Diag&, const Card&, ControlFile&) { return false; }
inline void fric_print(const FricSettings&, Diag&) {}

}  // namespace kav
