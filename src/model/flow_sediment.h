// The sediment step's pieces that are tested alone.
#pragma once

#include <span>

#include "model/flow_model.h"
#include "sediment/sed_step.h"

namespace kav {

// The boundary faces of class k's equation (sed_bound_faces), then the structures' share of it:
// the suspended load passes them, the bed load stays upstream.
void sed_bound_terms(FlowModel& m, int k, std::span<const SedOpenFace> faces,
                     const SedEquationInputs& eq);

}  // namespace kav
