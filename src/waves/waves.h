#pragma once
// Waves in the flow model: the constant-wave settings, the surface roller's settings, the wave
// fields on the flow grid with their two wave times, their start-up (constant waves, or the first
// records of the wave datasets) and what each flow step does with them: the blending of the two
// wave times with the ramp, the next dataset records when the flow time passes the later wave
// time, and the wave wet/dry pass after the flow's own wetting and drying.
#include <string>
#include <vector>

#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "operators/derivatives.h"

namespace kav {

struct WaveSettings {
  bool const_waves = false;
  double const_wave_height = 0.08;    // m
  double const_wave_period = 1.5;     // s
  double const_wave_direction = 0.0;  // deg, global frame
};

struct RollerSettings {
  bool roller = false;
  double roller_dissipation_coefficient = 0.1;
  double roller_efficiency_coefficient = 1.0;
  double roller_norm_tolerance = 0.001;
  int roller_scheme = 1;  // 1 UPWIND1, 2 LAX, 3 UPWIND2
  double roller_courant = 0.5;
};

// The wave fields on the flow grid, ncellsD entries each once `on`. The current fields are what
// the flow step reads; the fields of the earlier (1) and later (2) wave time are blended into them.
struct WaveFields {
  bool on = false;        // allocated: constant waves or wave datasets
  bool datasets = false;  // from the wave datasets: exchanged and fitted to the depths each step
  bool steered = false;   // from the steered wave model: blended and fitted to the depths each step
  Array1<double> Whgt, Wper, Wang, wunitx, wunity, wavestrx, wavestry, wdiss, wbrkind;
  Array1<double> Wlen, Worb, Worbrep, wave_aux1;
  // Steered runs: 1 where the cell has been wet at a flow step (with sediment transport: since
  // the last exchange, which hands the bed over only there). A cell never marked is handed to
  // the wave model as dry, so land that the water floods is marked as it floods.
  Array1<double> iwet_max;
  Array1<double> Whgt1, Wper1, wdiss1, wavestrx1, wavestry1, wunitx1, wunity1, wbrkind1;
  Array1<double> Whgt2, Wper2, wdiss2, wavestrx2, wavestry2, wunitx2, wunity2, wbrkind2;
  double wave_time1 = 0.0, wave_time2 = 0.0;  // seconds of the flow clock
  int steer_cycle = 0;                        // the dataset step last read
  bool datasets_ended = false;                // the last step is held from here on
};

// Where the wave datasets are and how their records are treated (the steering's cards).
struct WaveDatasetInput {
  std::string file;  // the grid's model data file
  std::string height, period, direction, diss, rstress;
  int breaking_smooth_iter = 3;
  int dissipation_smooth_iter = 3;
  int stress_smooth_iter = 1;
  int period_smooth_iter = 4;
  double steer_tol = 0.001;
  bool temporal_interpolation = true;
};

// ---- Settings, cards, summary ----

void wave_default(WaveSettings& s);
// The nine constant-wave cards; any one switches constant waves on.
bool wave_cards(WaveSettings& s, Diag& d, const Card& c, ControlFile& cf);
void rol_default(RollerSettings& s);
// The roller's cards (ROLLER_MASS_FLUX belongs to the hydrodynamic cards). A Courant number is
// kept within 0.01..1; a scheme word is told by its leading characters.
bool rol_cards(RollerSettings& s, Diag& d, const Card& c, ControlFile& cf);
// The roller's section of the run summary; the mass-flux switch is the hydrodynamic settings'.
void rol_print(const RollerSettings& s, bool roller_flux_velocity, Diag& d);
int rol_scheme_code(const std::string& word);

// ---- Start-up ----

// All fields sized for the grid and cleared.
void wave_alloc(WaveFields& w, int ncellsD);
// Constant waves: height, period and direction everywhere, the unit vector in the grid frame,
// no forcing; wave length and orbital velocities of every active cell with depth, found with the
// wave direction in the grid frame, the frame of the current. Dummy cells and cells without
// depth keep no orbital velocity and a wave length of 10 m.
void wave_init_constant(WaveFields& w, const WaveSettings& s, double grid_angle, const FlowState& f,
                        int ncells, int ncellsD, double grav, Diag& d);
// The wave length and orbital velocities of constant waves: at every active cell Worb and Worbrep
// 0 and Wlen 10 m, then, when the constant height is positive and the cell has depth, the wave
// length found with the wave direction in the grid frame (the frame of the current (u, v)) and
// the orbital velocities of that length. Dummy cells are not visited.
void wave_const_orbital(WaveFields& w, const WaveSettings& s, double grid_angle, const FlowState& f,
                        int ncells, double grav, Diag& d);
// The first one or two steps of the wave datasets at flow time `time_sec` with ramp factor `ramp`.
void wave_init_datasets(WaveFields& w, const WaveDatasetInput& in, const GridGeometry& g,
                        const Array1<int>& iwet, double grid_angle, double rhow, double time_sec,
                        double ramp, Diag& d);

// At start-up the dissipation grows under the ramp with the forcing, so that a ramped run starts
// from calm water (every cell, dummy cells included).
void wave_ramp_dissipation(WaveFields& w, double ramp, int ncellsD);

// ---- Checks ----

// What the check of the wave fields found: the forcing -(dSxx/dx + dSxy/dy, dSxy/dx + dSyy/dy)
// of every active cell (ncellsD entries, dummy cells 0) and the cells reported.
struct WaveStressCheck {
  Array1<double> wavstrx, wavstry;
  std::vector<int> cells;
};
// The radiation stresses of the wave fields (E = g Whgt^2/16, kh = 2 pi h/Wlen at most 10), their
// forcing at every active cell by the gradient coefficients `coef`, and for every cell where it or
// the cell's own stresses are not numbers or it exceeds 10 in magnitude the cell's fields on the
// screen ("ERROR: Found NaN" and the fields), "  Press any key to continue" and one console line;
// the check then goes on.
WaveStressCheck wave_stress_check(const WaveFields& w, const FlowState& f, const DerCoef& coef,
                                  int ncells, int ncellsD, double grav, Diag& d);

// ---- Every step ----

// The later wave time's fields become the earlier's (a new exchange begins).
void wave_shift_levels(WaveFields& w);

// The next dataset step when the flow time reaches the later wave time (datasets only), the
// blending of the two wave times at `time_sec`, then the ramp on the active cells. `catch_up`
// reads on until the two records around `time_sec` are in (a hot start; a step reads at most one).
void wave_eval(WaveFields& w, bool datasets, const WaveDatasetInput& in, const GridGeometry& g,
               const Array1<int>& iwet, double grid_angle, double rhow, double time_sec,
               double ramp, Diag& d, bool catch_up = false);
// What the wave wet/dry pass is to do beyond fitting the waves to the depths.
struct WaveWetDrySettings {
  double grav = 9.806;
  double rhow = 1025.0;
  bool transport_velocity = false;  // the wave mass-flux velocity us, vs
  bool roller_flux = false;         // the roller's volume flux in it (ROLLER, ROLLER_FLUX_VELOCITY)
  bool record_wet = false;          // keep iwet_max (steered)
};

// The wave fields fitted to the flow's depths and wet flags: height at most 0.88 h, no waves
// where the cell is dry or has no depth, wave length and orbital velocities from the local depth
// and current; with `transport_velocity` the wave mass-flux velocity us, vs = E/(rho c h) along
// the wave direction, with `roller_flux` that of E + R, R the roller field wave_aux1 (twice the
// roller energy), which a dry cell loses; with `record_wet` iwet_max takes each wet cell.
void wave_wetdry(WaveFields& w, FlowState& f, int ncells, const WaveWetDrySettings& s, Diag& d);

}  // namespace kav
