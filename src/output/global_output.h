#pragma once
// The output step: result datasets over the whole grid at the groups' output times.
#include <vector>

#include "core/diag.h"
#include "core/run_clock.h"
#include "flow/flow_forcing.h"
#include "flow/flow_step.h"
#include "flow/friction.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "operators/derivatives.h"
#include "output/output.h"
#include "waves/quasi3d.h"
#include "waves/waves.h"

namespace kav {

// The meteorological fields as the meteorology keeps them (the output does not know its
// struct): the wind of files or stations per cell, or the uniform wind of a curve; stresses per
// unit water density.
struct MetFields {
  bool wind_cells = false;   // wind from gridded files or stations
  bool wind_curve = false;   // wind from a curve (wins over the cells)
  bool stress_only = false;  // the wind is given as a stress: no wind velocity
  double wndx_const = 0.0, wndy_const = 0.0;
  double tauwindx_const = 0.0, tauwindy_const = 0.0;
  const Array1<double>* wndx = nullptr;
  const Array1<double>* wndy = nullptr;
  const Array1<double>* tauwindx = nullptr;
  const Array1<double>* tauwindy = nullptr;
  // A pressure curve gives its one value everywhere, and so no gradient; files their cells'.
  bool pressure_curve = false;
  double pressatm_const = 0.0;  // Pa
  const Array1<double>* pressatm = nullptr;
  const Array1<double>* pressatmdx = nullptr;
  const Array1<double>* pressatmdy = nullptr;
  double rhow = 1025.0;
};

// The sediment's fields, when sediment transport is on (the model fills them): totals over the
// classes, per-class concentrations and capacities, the bed.
struct OutputSediment {
  const Array1<double>* ct = nullptr;      // total concentration, kg/m^3
  const Array1<double>* ctstar = nullptr;  // total capacity, kg/m^3
  const Array1<double>* qtx = nullptr;     // total transport, kg/m/s
  const Array1<double>* qty = nullptr;
  const Array1<double>* fraction_suspended = nullptr;
  const Array1<double>* alphat = nullptr;
  const Array1<double>* depth = nullptr;         // minus the bed, m
  const Array1<double>* morph_change = nullptr;  // bed minus the initial bed, m
  const Array1<double>* d50_mm = nullptr;
  // The concentration residual of the last iteration (debug mode only).
  const Array1<double>* conc_res = nullptr;
  // With wave-induced transport: the classes' summed onshore rate and its vector along the waves.
  const Array1<double>* wave_q = nullptr;
  const Array1<double>* wave_qx = nullptr;
  const Array1<double>* wave_qy = nullptr;
  // The grain sizes of the bed composition besides "D50", in the order written: "D90" and the
  // other percentiles that the bed layers' datasets gave ("D 5", "D16" ...), mm.
  struct Named {
    std::string name;
    const Array1<double>* values = nullptr;
  };
  std::vector<Named> percentiles;
  // Per bed layer, top down: its thickness (m; with THICKNESS_OUTPUT) and its classes' shares
  // (with BED_FRAC_OUTPUT); empty in a single-size run.
  struct Layer {
    const Array1<double>* thickness = nullptr;
    std::vector<const Array1<double>*> fractions;
  };
  std::vector<Layer> layers;
  std::vector<const Array1<double>*> ctk, ctkstar;  // per class (with conc_frac_output)
  bool exner = false;                               // the EXNER formulation has no capacities
  // Per class: its share of the mixing layer (the first bed layer), every output.
  std::vector<const Array1<double>*> bed_fraction;
  // The suspended load's mixing coefficient (m^2/s; null where the capacity formula gives none)
  // and correction factor, each weighted by the classes' shares of the mixing layer.
  const Array1<double>* susp_epsv = nullptr;
  const Array1<double>* susp_beta = nullptr;
};

// The fields the result datasets are made of, and what the volume residual needs.
// The surface roller's fields on the flow grid, interpolated from the wave grid (run mode 3 with
// the roller on): the roller field of the exchange (wave_aux1), the roller force over the density
// and the roller dissipation.
struct RollerFields {
  const Array1<double>* energy = nullptr;
  const Array1<double>* stress_x = nullptr;
  const Array1<double>* stress_y = nullptr;
  const Array1<double>* diss = nullptr;
};

struct OutputFields {
  const GridGeometry& g;
  const FlowState& f;
  const HydroSettings& hydro;
  const FricState& fric;
  const DerCoef& der_coef_b;
  TimeScheme ts;
  double ramp = 1.0;
  const PrecipEvap& precip;
  const FlowForcing& forcing;
  const Array1<double>* sal = nullptr;  // salinity (ppt) when salinity transport is on
  MetFields met{};
  // The wave fields on the flow grid when waves act on the flow (constant waves, wave datasets or
  // the steered wave model); `steered_waves` when the flow model steers the wave model, the only
  // case whose wave fields the Tecplot files show.
  const WaveFields* waves = nullptr;
  bool steered_waves = false;
  const RollerFields* roller = nullptr;  // the roller on in a steered run
  const OutputSediment* sed = nullptr;   // when sediment transport is on
};

// The datasets of every group due at the clock's time, group by group in their fixed order.
// printed: whether this output step has written its " WRITING GLOBAL OUTPUT - " line.
void output_global_datasets(OutputSettings& s, const OutputFields& x, RunClock& c, Diag& d,
                            bool& printed);

// The SUPER ASCII datasets of every group due, with the same output times as the result datasets.
void output_super_ascii(OutputSettings& s, const OutputFields& x, RunClock& c, Diag& d,
                        bool& printed);

// Tecplot: the snapshot file written anew; one zone added to the history file (which a cold
// start begins anew at its first zone); and the schedule: a snapshot at every even step, a
// history zone at every twelfth (step 0 included).
void tecplot_snapshot(const OutputSettings& s, const OutputFields& x, const RunClock& c, Diag& d);
void tecplot_history(OutputSettings& s, const OutputFields& x, const RunClock& c, Diag& d);
void tecplot_step(OutputSettings& s, const OutputFields& x, const RunClock& c, Diag& d);
// At a hot start: the history's zones later than restart_time (hours) removed, from the first
// one later or a last line that a kill cut short on (see tecplot.cpp), so that the continued run
// writes each once and every zone up to restart_time stays as written.
void tecplot_restart(const OutputSettings& s, double restart_time, Diag& d);

// One line per variable of every observation-cell group due (the time in seconds a multiple of
// its increment, within half a second).
void obs_cells_write(const OutputSettings& s, const OutputFields& x, const RunClock& c, Diag& d);
// The "velpro" line of each cell of the first group when it is due and the quasi-3D mode is on:
// the time (F9.3), the profile code (I3), then h, u, v, us, vs, the twelve profile parameters and
// the nvert pairs (u, v) of the profile, each as a blank and E11.4, 255 numbers to a line. Cells
// are the profile inputs of the active cells.
void obs_cell_profile_write(const OutputSettings& s, const RunClock& c, const Q3dSettings& qs,
                            const Q3dState& q, const Array1<Q3dCell>& cells, Diag& d);
// One line of the observation-cell file of variable `var` (1 to the group's count) of group
// `group` (1 to 4): the time timehrs (hours) and values(cell) at each of the group's cells, in the
// line format of obs_cells_write. Nothing is written for a group that is off or a variable whose
// file this run does not keep; a group or variable that does not exist stops the run.
void obs_cells_write_field(const OutputSettings& s, int group, int var,
                           const Array1<double>& values, double timehrs, Diag& d);
// One record per variable of every save-point group due; nothing at a hot-started run's start.
void save_point_write(const OutputSettings& s, const OutputFields& x, const RunClock& c, Diag& d);

// The output step of the time loop: Tecplot, result datasets, SUPER ASCII, observation cells and
// save points, each when switched on. Without `results` no Tecplot and SUPER ASCII files; the
// result datasets of a continued run are written whatever `results` says, each record only where
// its dataset lacks it (a continued run writes its text files again from its start time on, once
// text_output_restart has removed their later records). Without `records` no observation cells
// and save points.
void output_eval(OutputSettings& s, const OutputFields& x, RunClock& c, Diag& d,
                 bool results = true, bool records = true);

}  // namespace kav
