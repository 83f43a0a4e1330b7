#pragma once
// The depth cards whose values the hydrodynamics' set-up may replace (the minimum depth and the
// one- and two-cell drying depths follow the drying depth unless narrow channels are on).
#include "core/card.h"
#include "flow/hydro.h"

namespace kav {

// The setting a depth card gives, or nullptr when the card is none of them.
double HydroSettings::*hydro_depth_card_field(const Card& c);

}  // namespace kav
