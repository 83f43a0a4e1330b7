#pragma once
// The cell dump written in debug mode when a solution or an equation holds a NaN.
#include "model/flow_model.h"

namespace kav {

// Writes, for the active cell `cell` and the equation `ieq` (1 pressure correction, 2 U-momentum,
// 3 V-momentum, 4 sediment, 5 salinity), where the cell lies and every quantity of the cell, its
// faces and its neighbours that enters the equations. Changes nothing.
void diag_solver_failure(const FlowModel& m, Diag& d, int cell, int ieq);

}  // namespace kav
