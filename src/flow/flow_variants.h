#pragma once
// Older and alternative forms of the wetting-and-drying and face-flux routines, which no step
// selects.
#include "core/array.h"
#include "flow/hydro.h"
#include "grid/grid.h"

namespace kav {

// The flux forms of flow_imp_flux_noskew and flow_imp_flux_skew with the cell velocities u, v
// in place of the pseudo-velocities (the skew form carrying them with dux, duy, dvx, dvy), each
// interior face adding hk dap_f times the face-interpolated pressure gradient (dpx, dpy) along
// its normal, so that for a uniform velocity and a linear level the pressure terms cancel. The
// skew form reads the gradients as they stand (it evaluates none).
void flow_imp_flux_noskew_rc(FlowState& f, const GridGeometry& g, const Array2<double>& c2f);
void flow_imp_flux_skew_rc(FlowState& f, const GridGeometry& g, const Array2<double>& c2f);

// The older wetting and drying: flow_wetdry (as set-up, no shortfall kept) with the flags of the
// boundary strings' cells copied to the dummy cells behind them, and only the faces whose wet
// state changed since the previous time level (iwet against iwet1) touched: a face that dried
// carries no flux and no viscosity, one that became wet takes ds hk times the normal velocity
// interpolated with the cell-to-face weight c2f, and the interpolated eddy viscosity.
void flow_wetdry0(FlowState& f, const HydroSettings& s, const GridGeometry& g,
                  const FlowLinks& links, const Array2<double>& c2f);

}  // namespace kav
