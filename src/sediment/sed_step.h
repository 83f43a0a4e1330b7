#pragma once
// The parts of the sediment transport step: the input of the specified sediment rates at set-up,
// the inflow at open boundaries at every step, the total-load equation of one size class with its
// boundary faces, and the iteration lines and convergence test. The model's sed_imp joins them
// with the coefficient and bed routines (sed_coef.h, sed_morph.h) and the flow's solver.
//
// The equation of class k, per unit area, is
//   d(h Ctk / btk)/dt + div(q Ctk) = div(r eps h grad Ctk) + alphat ws (Ctkstar - Ctk),
// assembled into the flow's equation arrays acoef, su, sp and solved as equation 4.
#include <functional>
#include <span>
#include <string>

#include "boundary/boundary.h"
#include "core/array.h"
#include "core/diag.h"
#include "flow/convection.h"
#include "flow/flow_step.h"
#include "grid/grid.h"
#include "sediment/sed_morph.h"
#include "sediment/sediment.h"

namespace kav {

// ---- Specified sediment rates ----

// Reads every specified sediment rate series into st.sed_str: the groups of the
// SEDIMENT_FLUX_CELLSTRING cards, then the groups of the flux, tidal, water-level and multiple
// water-level boundaries (the other kinds give none), then the groups of the
// SEDIMENT_SOURCE_CELLSTRING cards. A group gives a record when it holds "Sed_Times"; its rates
// are "Sediment" (all classes) or "Sediment_1" .. "Sediment_<nsed>". A card string's input-grid
// cells ("Cells") become active cells with their open faces. Sizes sed_str_rate. Missing card
// files, unreadable series and card strings without cells are fatal; source records are kept
// with a warning that they are not applied.
void sed_bound_init(const SedSettings& s, SedState& st, const SedBoundInputs& in, Diag& d);

// What the inflow reads of the flow and the boundaries.
struct SedInflowInputs {
  const GridGeometry& g;
  const Array2<double>& flux;  // m3/s, negative into the cell
  const Array1<int>& iwet;
  const Array1<double>& h;
  const Array1<double>& uv;
  std::span<const SedOpenFace> open_faces;  // every face of every boundary string
  double ramp = 1.0;
  double timehrs = 0.0;
};

// The rate of a record and class at t hours (the ramp and loading factor not applied): linear
// within the series, the end values held beyond it (with one warning per record), a single
// entry a constant. Moves the record's interval on.
double sed_record_rate(SedBoundRec& r, int k, double t, Diag& d);

// Ghost-cell capacities at the inflow faces of every boundary string by SEDIMENT_INFLOW_BC, then
// the records' rates shared over their strings' wet inflow faces by face length, with the
// "Specified" and "Calculated" totals of each record.
void sed_bnd_inflow(SedState& st, const SedSettings& s, const SedInflowInputs& in, Diag& d);

// The bed change and bed of every boundary cell to its ghost cell.
void sed_ghost_bed(SedState& st, GridGeometry& g, std::span<const SedOpenFace> open_faces);

// ---- The equation of one class ----

struct SedEquationInputs {
  const GridGeometry& g;
  const Array2<double>& c2f;  // weight of the neighbour's value at each face
  const FlowState& f;         // h, h1, h2, hk, iwet, flux, and the water cells hold
  const Array1<double>& ustar;
  const TimeScheme& ts;
  WaterDepth water;              // how the storage reads the water a cell holds
  bool shoreline_moves = false;  // a cell of the step dries or wets (transport_water)
};

// The concentration and total-load correction factor of class k in cell i at the older level of
// a three-level step: two steps back, or where the cell wets in the step the old level's, as the
// water it kept while dry stands at both old levels (transport_water).
struct SedLevel {
  double conc = 0.0, btk = 1.0;
};
inline SedLevel sed_older(const SedState& st, const FlowState& f, int i, int k) {
  if (f.iwet1(i) == 1) return {st.ctk2(i, k), st.btk2(i, k)};
  return {st.Ctk1(i, k), st.btk1(i, k)};
}

// With three time levels, each class's older sediment follows the water's trends handed on at the
// start of the step (pass_on_older, at the concentration over the correction factor):
// st.older_taken, 0 where no trend was handed.
void sed_pass_on_older(SedState& st, const FlowState& f, const GridGeometry& g, const WaterDepth& w,
                       int nsed);

// The older sediment of class k that cell i holds by the three-level storage (sed_older,
// transport_water), with what the trends handed on added.
inline double sed_older_held(const SedState& st, const FlowState& f, const TransportWater& w, int i,
                             int k) {
  const SedLevel o = sed_older(st, f, i, k);
  return w.older * o.conc / o.btk;
}
inline double sed_older_taken(const SedState& st, int i, int k) {
  return st.older_taken.dim1() >= i && st.older_taken.dim2() >= k ? st.older_taken(i, k) : 0.0;
}

// Assembles class k into acoef, su, sp: storage with the total-load correction, the hard-bottom
// limit of CtstarP, the exchange with the bed, the face coefficients by the weighting function fn
// (suspended diffusion and bed-load dispersion), the closure towards dry cells. A dry cell keeps
// the sediment of the water it holds: its concentration and correction factor stay the old
// ones, and its equation holds it there. A face coefficient that is not finite or exceeds 1e20
// stops the run ("Problem calculating transport capacity"), after the caller's dump of the cell
// (dump(i)).
void coeffsourcesink_c(SedState& st, const SedSettings& s, const SedEquationInputs& in, ConvFn fn,
                       int k, Array2<double>& acoef, Array1<double>& su, Array1<double>& sp,
                       Diag& d, const std::function<void(int)>& dump);

// The boundary faces of class k: at a wet cell's inflow face the ghost concentration (the
// record's own where a record gives it, else the top-layer fraction times the ghost's potential
// capacity) enters as a fixed value; at an outflow face the ghost takes the cell's concentration
// and fractions. Every boundary face's coefficient is then 0.
void sed_bound_faces(SedState& st, const SedEquationInputs& in, int k,
                     std::span<const SedOpenFace> open_faces, Array2<double>& acoef,
                     Array1<double>& su, Array1<double>& sp);

// ---- Iterations ----

// The header and an iteration line (with the bed residual when coupled: several classes and
// SEDIMENT_COUPLING on).
std::string sed_iter_header(bool coupled);
std::string sed_iter_line(int iter, double ctk_res, double bed_res, bool coupled);

// The residuals of the last iteration that was tested and did not converge.
struct SedConvState {
  double ctk_res_prev = 0.0;
  double bed_res_prev = 0.0;
};
// The convergence test after iteration `iter` with the residuals of that iteration.
bool sed_converged(const SedSettings& s, int iter, double ctk_res, double bed_res, SedConvState& c);

// Erosion of a wet cell shared with the dry neighbours that rise above it by a slope over 0.05:
// each takes 2 min(slope - 0.05, 0.5) times factor over their number of the eroded volume,
// which the wet cell no longer loses. Volume is kept. Reports the cells changed and returns the
// number of wet cells whose erosion was reduced.
int sed_dry_erosion(const GridGeometry& g, const Array1<int>& iwet, const Array1<double>& zb1,
                    Array1<double>& zb, Array1<double>& dzb, Diag& d, double factor = 0.5);

}  // namespace kav
