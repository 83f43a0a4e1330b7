#pragma once
// The bed side of every sediment iteration and step: the wave-induced transport divergence,
// the bed change of one grain size and of several sorted size classes, the hard-bottom limit,
// the update of the layers below the mixing layer, avalanching, the per-step totals and
// statistics, the cell dump and the sediment budget. The transport step calls them; each takes
// the sediment state and settings and, as plain arrays or values, what it reads of the flow,
// the waves and the boundaries.
#include <span>

#include "core/array.h"
#include "core/diag.h"
#include "flow/flow_step.h"
#include "grid/grid.h"
#include "sediment/sediment.h"

namespace kav {

// One open-boundary face: the active cell and its face slot whose neighbour is the dummy cell
// beyond the boundary. The caller lists the faces of every boundary string.
struct SedOpenFace {
  int cell = 0;
  int face = 0;
};

// ---- Wave-induced transport ----

// The wave direction and what decides which faces carry the wave-induced transport.
struct SedWaveInputs {
  const Array1<double>& wunitx;  // unit vector of the wave direction, per cell
  const Array1<double>& wunity;
  const Array1<int>& iwet;
  const Array2<double>& c2f;  // weight of the neighbour's value at each face
  const Array1<double>& zb;   // bed elevation
  std::span<const SedOpenFace> open_faces;
};

// Actual wave-induced rates qws = pbk(layer 1) x sed_wave_aux and the net export of each class
// out of each cell (upwind across the faces, faces on exposed hard bottom closed), taken from
// the deposition term Sb. A value of Sb above 50, or one that is not a number, is reported.
// (Also known as sed_wave_transport.)
void sed_wave_divergence(SedState& st, const SedSettings& s, const GridGeometry& g,
                         const SedWaveInputs& in, Diag& d);

// ---- Bed change ----

// The bed change dzb of a single-size run from the solved concentration, its capacity and the
// bed-load term, with the morphologic acceleration; every active cell, wet or dry.
void bedchange(SedState& st, const SedSettings& s, int ncells, double dt);

// Cuts the potential capacity of every class by 0.7 at each hard-bottom cell whose bed would
// sink below its hard bottom. (Also known as sed_scale_flagged_cells.)
void sed_hardbottom_limit(SedState& st, const SedSettings& s);

// The bed change of several size classes: in every wet cell the bed balance of each class and
// the mixing-layer balance solved together, giving dzbk, dzb, the exchange fractions and the
// new mixing-layer fractions (half relaxed, floored at 1e-20, summing to 1). Dry cells get no
// bed change. sed_bed_res is raised to the largest change of a mixing-layer fraction.
void bedchangesort(SedState& st, const SedSettings& s, int ncells, double dt,
                   const Array1<int>& iwet, double& sed_bed_res);

// ---- Bed layers ----

// Layers 2 to nlay after the step: layer 2 takes the exchange with the mixing layer, and is
// split or merged with the layer below when it leaves [min, max] thickness. Every class's
// inventory below the mixing layer changes by exactly the exchange.
void bedgrad(SedState& st, const SedSettings& s, int ncells, const Array1<int>& iwet);

// ---- Avalanching ----

// Moves bed material across every face steeper than the angle of repose, under-relaxed and
// repeated until no face is too steep or the iteration limit is reached; volume is conserved and
// no cell is taken below its hard bottom. zb is the bed it reads and rewrites; dzb (and dzbk)
// take the change. Writes the iteration and "dzbav(" lines.
void avalanche(SedState& st, const SedSettings& s, const GridGeometry& g, Array1<double>& zb,
               Diag& d);

// ---- Totals, statistics, cell dump ----

// What the totals read of the flow and the waves (wunitx, wunity only with wave-induced
// transport).
struct SedTotalInputs {
  const Array1<double>& u;
  const Array1<double>& v;
  const Array1<double>& h;
  const Array1<double>& vis;
  const Array1<double>& dzbx;
  const Array1<double>& dzby;
  const Array1<double>& wunitx;
  const Array1<double>& wunity;
};

// Per-cell totals over the classes: ct, ctstar, fraction_suspended, qtx, qty.
void sed_total(SedState& st, const SedSettings& s, int ncells, const SedTotalInputs& in);

// The step's statistics line "   Ct(...)=..., dzb(...)=...[, dpbk(...)=...]" over the wet cells.
void sed_step_stat(const SedState& st, const SedSettings& s, const GridGeometry& g,
                   const Array1<int>& iwet, Diag& d);

// The flow and wave values of the dumped cell.
struct SedDumpCell {
  double su = 0.0, sp = 0.0;
  double h = 0.0, eta = 0.0, uv = 0.0, u = 0.0, v = 0.0;
  // Written only when waves act on the flow (run mode above 2).
  double whgt = 0.0, worb = 0.0, worbrep = 0.0, wang = 0.0, wper = 0.0, wlen = 0.0;
};

// The whole state of cell i and class ks, to the screen and the diagnostic file.
void sed_cell_dump(int i, int ks, const SedState& st, const GridGeometry& g, const SedDumpCell& c,
                   int run_mode, Diag& d);

// ---- Sediment budget ----

// What the budget reads of the flow.
struct SedBudgetInputs {
  // The water cells hold at the step's levels (transport_water): a dry cell's kept water holds
  // sediment too. flux: the water flux through each face (m3/s, positive out of the cell).
  const FlowState& f;
  WaterDepth water;
  const Array1<double>& zb;
  double dt = 0.0;
  int time_levels = 1;
  double flow_coef_a = 1.0, flow_coef_b = 1.0, flow_coef_c = 0.0;
  std::span<const SedOpenFace> open_faces;
};

// Storage, net efflux, erosion, deposition and their balance for the step, the run so far and
// the state against the start; the table goes to the screen and the diagnostic file.
void sed_budget(SedState& st, const SedSettings& s, const GridGeometry& g,
                const SedBudgetInputs& in, Diag& d);

}  // namespace kav
