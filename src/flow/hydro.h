#pragma once
// The hydrodynamic component: its settings and cards, the flow state arrays, the set-up of the
// initial state (water properties, clock, Coriolis parameter, iteration counts), wetting and
// drying with ponding, the face fluxes of the pressure-correction step, the eddy viscosity, the
// step statistics and the "Hydrodynamics" block of the run summary.
//
// Per-cell arrays have ncellsD entries (active cells, then dummy cells); per-face arrays are
// (face slot, cell), nmaxfaces by ncellsD. A face flux is positive out of the cell, and the same
// face seen from the neighbour holds the negated value. Wet/dry flags are 1 wet, 0 dry.
#include <array>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"
#include "core/run_clock.h"
#include "core/run_control.h"
#include "flow/convection.h"
#include "grid/grid.h"
#include "solvers/solve.h"

namespace kav {

// Names of the convection schemes (the code is the index), as cards and the summary give them.
inline constexpr std::array<std::string_view, n_advection_schemes> advection_scheme_name = {
    "NONE",    "UPWIND",   "HYBRID", "POWERLAW",   "EXPONENTIAL", "HLPA",  "GAMMA",
    "CUBISTA", "ALVSMART", "HOAB",   "MINMOD",     "MUSCL",       "CHARM", "HCUS",
    "HQUICK",  "OSPRE",    "KOREN",  "VAN_ALBADA", "SMART"};

enum TurbModel : int {
  turb_constant = 0,
  turb_falconer = 1,
  turb_parabolic = 2,
  turb_subgrid_wu = 3,
  turb_mixing_length = 4,
  turb_subgrid = 5,
};
inline constexpr std::array<std::string_view, 6> turb_model_name = {
    "CONSTANT", "FALCONER", "PARABOLIC", "SUBGRID-WU", "MIXING-LENGTH", "SUBGRID"};

// How the water density and viscosity are obtained.
enum WaterPropertyMethod : int {
  property_given = 0,           // on a card
  property_eckart = 1,          // density by Eckart; viscosity from temperature alone
  property_unesco = 2,          // UNESCO density; viscosity from temperature and salinity
  property_unesco_variant = 3,  // density only
};

enum CoriolisApprox : int { coriolis_f_plane = 1, coriolis_beta_plane = 2 };

// Settings of the hydrodynamics, with their defaults. The time cards write into the run clock
// and the solver cards into the solver settings; what hydro_init derives is marked so.
struct HydroSettings {
  // Water and physical constants.
  double grav = 9.81;          // m/s2
  double gravinv = 0.101937;   // 1/grav (derived)
  double sqrt_grav = 3.13209;  // sqrt(grav) (derived)
  double rhow = 1025.0;        // kg/m3
  int density_method = property_unesco;
  double temp_ref = 15.0;    // C
  double sal_ref = 35.0;     // ppt; the salinity card WATER_SALINITY also sets it
  double visck = 1.1812e-6;  // m2/s
  int viscosity_method = property_unesco;

  // Depths, wetting and drying (m).
  double hmin = 0.05;  // hydro_init sets it equal to drying_depth
  double drying_depth = 0.05;
  double drying_depth_one_cell = 0.25;
  double drying_depth_two_cell = 0.1;
  bool water_ponding = false;
  bool narrow_channels = false;

  // Time stepping (the clock holds the step, duration, ramp and start date).
  bool variable_timestep = true;
  int spinup_iterations = 0;  // stored only

  // Schemes and turbulence.
  int solution_scheme = 0;                  // 0 implicit: the only scheme this program has
  double implicit_weighting_factor = -1.0;  // above 1e-4: three time levels
  bool predictor_corrector = false;         // read by the output set-up only
  int advection_scheme = adv_exponential;
  int riemann_solver = 2;  // 1 ROE, 2 HLL, 3 HLLC; stored only
  int explicit_order = 1;  // stored only
  int turb_model = turb_subgrid;
  double eddy_visc_const = 1e-6;  // m2/s
  double eddy_coef_bottom = 0.0667;
  double eddy_coef_horiz = 0.2;
  double eddy_coef_wave = 0.5;
  double eddy_coef_breaking = 0.1;
  double eddy_visc_max = 20.0;   // m2/s
  bool cross_diffusion = false;  // stored only
  bool wave_transport_velocity = false;
  bool roller_flux_velocity = false;  // the surface roller's switch, set by hydrodynamic cards
  bool skewness_correction = true;    // hydro_init turns it off on plain Cartesian grids
  bool volume_correction = false;     // stored only
  bool make_flow_1d = false;
  bool water_balance = false;
  int coriolis_approx = coriolis_f_plane;

  // Outer iteration and residual limits.
  int hydro_max_iter = 0;     // 0: chosen by hydro_init from the solver and the grid size
  int hydro_max_iter_in = 0;  // the card value; after hydro_init the final value
  int iter_print_interval = 10;
  double pres_corr_fac = 0.2;
  double pres_max_res = 0.001;
  double pres_target_res = 1e-4;
  double pres_min_res = 1e-8;
  double vel_max_res = 0.01;
  double vel_target_res = 0.001;
  double vel_min_res = 1e-7;
  double pres_res_ratio = 0.5;
  double vel_res_ratio = 1.0;
  double wse_max = 196.2;  // grav times the water level limit (20 m at 9.81)
  double vel_max = 10.0;   // m/s
  int num_threads = 1;     // at least 1
  int max_threads = 0;     // the platform's maximum, taken when a thread card is read

  // Derived by hydro_init.
  double fc0 = 0.0;      // 1/s, Coriolis parameter at the average latitude
  double fc_beta = 0.0;  // 1/(m s), beta-plane only
  // Three-level time derivative (a*new - b*old + c*older)/dt; set when three levels can occur.
  double flow_coef_a = 0.0, flow_coef_b = 0.0, flow_coef_c = 0.0;
  double hmix_coef = 0.0;                     // mean cell area times eddy_coef_horiz squared
  double hmix_coef_sq = 0.0;                  // its square
  std::array<double, n_equations> res_ref{};  // reference residuals of the convergence test
  std::array<double, 5> water_balance_totals{};
};

// The arrays of the flow model. Sized by hydro_alloc; every other component uses them in place.
struct FlowState {
  Array1<int> iwet, iwet1;     // wet/dry flag now and at the previous time level
  Array1<int> iwall;           // 1: a wet active cell with at least two dry neighbours
  Array2<double> flux, flux1;  // m3/s through each face
  Array1<double> p, p1;        // grav times water level
  Array2<double> pk;           // p at the faces
  Array1<double> dpx, dpy;     // gradient of p, by the divergence theorem
  // A least-squares fit of the gradient of p in wet triangles, from which their face levels are
  // reconstructed (the divergence-theorem gradient elsewhere).
  Array1<double> dpfx, dpfy;
  Array1<double> eta;    // water surface elevation, -999 in dry cells
  Array1<double> uv;     // current speed
  Array1<double> h, h1;  // total depth
  Array2<double> hk;     // depth at the faces
  // The water an active cell holds while dry, as a depth: what its own level gave it when it ran
  // dry (below 0 when its last wet step drew more than it held). Nothing flows into a dry cell,
  // so it keeps this while its level follows the wet neighbours; its h, never below hmin, is no
  // measure of it. A cell that wets starts its storage from it.
  Array1<double> hdry;
  Array1<double> u, u1, dux, duy;
  Array1<double> v, v1, dvx, dvy;
  Array1<double> su, sv, sp;  // sources of the equation being assembled
  Array1<double> hinit;       // depth at the start, for the water balance

  // The implicit pressure-correction step.
  Array2<double> acoef;
  Array1<double> spu, spv;
  // Step-constant sources: explicit momentum (U, V), implicit momentum storage, explicit
  // pressure-correction storage, pressure-correction storage coefficient.
  Array1<double> stat_src1, stat_src2, stat_src3, stat_src4, stat_src5;
  Array1<double> pp, dppx, dppy;
  Array1<double> anbap;  // neighbour sum over the relaxed momentum diagonal (SIMPLEC ratio)
  Array1<double> dap, ddapx, ddapy;  // velocity change per unit pressure gradient
  Array1<double> uhat, duhatx, duhaty, vhat, dvhatx, dvhaty;  // pseudo-velocities
  Array1<double> rsp, rsu, rsv;                               // normalised residuals per cell
  Array1<double> u2, v2, p2, h2;  // two levels back, when three levels can occur
  // What the trends handed on at the start of a three-level step added to a cell's older depth
  // (m): the older level p2 takes it, h2 does not (the momentum keeps its depths), and the
  // sediment budget counts it.
  Array1<double> h2_taken;
  // The trends handed on at the start of the step, in the order they were handed: the cell that
  // handed its trend on, its older depth before that, and the cells that took it
  // (trend_takers[first, last)) with their area. A transported quantity's older level follows
  // them (pass_on_older).
  struct HandedTrend {
    int cell = 0;
    double h2 = 0.0;
    int first = 0, last = 0;
    double area = 0.0;
  };
  std::vector<HandedTrend> handed;
  std::vector<int> trend_takers;

  Array1<double> vis;      // eddy viscosity (m2/s)
  Array2<double> facevel;  // face velocity of the transport equations
  Array2<double> visk;     // eddy viscosity at the faces
  Array1<double> dwall;    // distance to the nearest dry cell (mixing-length model only)
  Array1<double> us, vs;   // wave mass flux velocity
  Array1<double> fc;       // Coriolis parameter per cell

  // The wet cells with a dry or dummy neighbour (eddy viscosity), kept with the grid and the wet
  // flags of the cells they were found for: found anew only when one of them changes.
  struct BesideDry {
    const GridGeometry* grid = nullptr;
    std::vector<int> iwet;
    std::vector<int> cells;
  } beside_dry;
};

// One face of one cell.
struct CellFace {
  int cell = 0;
  int face = 0;
};

// A flux or cross-shore boundary string as the flow step sees it.
struct FluxString {
  int id = 0;  // boundary ID, for messages
  bool cross_shore = false;
  std::vector<CellFace> faces;  // in string order
  double qflux = 0.0;           // the total flux given now (m3/s, flux strings)
  // Cross-shore strings: per face, whether the pressure correction held the string's level
  // behind it in this outer iteration (the face's dummy cell then keeps the correction and the
  // level it was given). Empty: the faces whose flux leaves the cell.
  std::vector<char> held;
};

// What the hydrodynamic routines need of the boundaries and the structures, as plain data that
// those components fill: the boundaries at set-up (and the flux of each flux string whenever
// they evaluate it), the structures whenever a structure opens or closes. Without boundary
// strings every dummy cell closes a wall.
struct FlowLinks {
  // Each cell of every boundary cell string with its face onto the boundary.
  std::vector<CellFace> string_faces;
  // Faces onto dummy cells that belong to no boundary string (closed boundaries).
  std::vector<CellFace> closed_faces;
  // The flux and cross-shore strings, whose dummy cells follow their cells' level.
  std::vector<FluxString> flux_strings;
  // Structure cells held dry (gate and weir cells that pass water by formula, closed gates).
  std::vector<int> dry_cells;
  // Structure cells from which ponding reach spreads, with their neighbours, when wet (gates,
  // weirs, culverts), as boundary strings seed it.
  std::vector<int> reach_cells;
  // Faces closed to the eddy viscosity (rubble mounds), each with its mirror.
  std::vector<CellFace> no_viscosity_faces;
  // Cells whose continuity stores water in their pores only (rubble mounds), with the share of
  // the cell the pores take; the water balance counts their storage so.
  std::vector<std::pair<int, double>> pore_cells;
};

// Links for a grid whose only boundary strings are the given ones: every other face onto a
// dummy cell is a closed boundary.
FlowLinks flow_links_from_strings(const GridGeometry& g, std::vector<CellFace> string_faces);

// What the eddy viscosity reads of the friction and the waves. Absent friction arrays count as 0.
struct EddyInputs {
  const Array1<double>* cfrict = nullptr;  // bottom friction coefficient
  const Array1<double>* ustar = nullptr;   // bed shear velocity u* (m/s)
  bool waves = false;                      // waves on the flow grid (run mode 3 or more)
  const Array1<double>* whgt = nullptr;    // wave height (m)
  const Array1<double>* worb = nullptr;    // bottom orbital velocity (m/s)
  const Array1<double>* wdiss = nullptr;   // wave dissipation
};

// The extremes of the last step statistics; cells are input-grid ids where the grid has them.
struct StepStats {
  double max_wse = 0.0;  // p of the wet cell with the largest |p|, sign kept
  int max_wse_cell = 1;
  double max_u = 0.0;
  int max_u_cell = 1;
  double max_v = 0.0;
  int max_v_cell = 1;
  double max_cr = 0.0;  // largest Courant number
  int max_cr_cell = 1;
};

// ---- Settings, set-up, summary ----

void hydro_default(HydroSettings& s);

// Takes the card if it is a hydrodynamic, time, solver or thread card (true) and reads its
// value; false leaves everything unchanged.
bool hydro_cards(HydroSettings& s, RunClock& clk, SolverSettings& ss, RunControl& rc, Diag& d,
                 const Card& c, ControlFile& cf);

// Derived constants, water properties, ramp and clock start, flow state arrays with a first
// wetting and drying, old time levels, Coriolis parameter, setting corrections, outer-iteration
// limit and iteration counts, thread count. A missing time step is fatal. The average latitude
// (gs.latitude_average) becomes the mean of g.lat over the active cells when the grid holds cell
// latitudes (grid_read_latitudes has filled them).
void hydro_init(HydroSettings& s, FlowState& f, RunClock& clk, SolverSettings& ss, GridSettings& gs,
                const GridGeometry& g, const FlowLinks& links, Diag& d);

// The outer-iteration limit of a flow step when no card gives it: more for the point solvers,
// and more on larger grids.
int hydro_outer_iterations(int solver_type, int ncells);

// Sizes and fills the flow state arrays for the grid and the settings.
void hydro_alloc(FlowState& f, const HydroSettings& s, const GridGeometry& g);
// Releases the arrays of the run (the Coriolis parameter, wave mass flux and start depths stay).
void hydro_dealloc(FlowState& f);

// The "Hydrodynamics" block of the run summary. der_method and der_limiter are the spatial
// derivative method (1..8) and slope limiter (0..8) in use.
void hydro_print(const HydroSettings& s, const RunClock& clk, const SolverSettings& ss,
                 const RunControl& rc, double latitude_average, int der_method, int der_limiter,
                 Diag& d);

// ---- Water properties (temperature T in C, salinity S in ppt) ----

double density_unesco(double T, double S);    // kg/m3, one-atmosphere EOS-80
double density_unesco_b(double T, double S);  // the same with the T^3 coefficient 1.00168e-4
double density_eckart(double T, double S);
double visc_kinematic_temp(double T);              // m2/s, fresh water
double visc_dynamic_temp_sal(double T, double S);  // Pa s, sea water
double coriolis_param(double latitude);            // 1/s, latitude in degrees

// Finds x with fn(x) = target by secants from x1 and x2; stops when a step is below tol_x, the
// residual below tol_r, after maxit steps, or when two residuals are equal (no secant).
struct SecantResult {
  double root = 0.0;
  int iterations = 0;
  double step = 0.0;      // the last step
  double residual = 0.0;  // the last residual target - fn
};
SecantResult secant_solve(const std::function<double(double)>& fn, double target, double x1,
                          double x2, double tol_x, double tol_r, int maxit);

// Streamline curvature term (c u^2 + (d - a) u v - b v^2) / max(w, 1e-6)^1.5.
double curvature(double u, double v, double w, double a, double b, double c, double d);

// ---- Wetting and drying ----

// Wet/dry flags and depths from the water level: closed boundaries, structures, the
// narrow-channel pass, ponding (unless water ponding is on), wall flags, starting values of
// newly wet cells, the wall distance (mixing-length model) and the faces with a dry side closed.
// A cell wet at the previous time level that comes out dry keeps its depth as hdry. When the
// levels are those of a computed step (after_step), a level below the bed means the step drew
// more than the cell held, and the cell keeps that shortfall (hdry < 0) to be filled before it
// holds water again; otherwise (set-up) such a cell holds no water. With the step's length dt
// (> 0: a time step), a dry cell that its level would wet but that lies beyond the reach of the
// previous level's water in one step stays dry.
void flow_wetdry(FlowState& f, const HydroSettings& s, const GridGeometry& g,
                 const FlowLinks& links, bool after_step = false, double dt = 0.0);
// The active cells that the narrow-channel rules dry at the water levels of the state although
// their depth would keep them wet and NARROW_CHANNELS ON would too (Cartesian and telescoping
// grids with the card OFF; none otherwise), ascending.
std::vector<int> flow_channel_dried(const FlowState& f, const HydroSettings& s,
                                    const GridGeometry& g, const FlowLinks& links);
// Distance from each active cell centre to the nearest dry cell (1e6 when no other cell is dry).
void flow_wall_distance(const Array1<int>& iwet, const GridGeometry& g, Array1<double>& dwall);
// Dries the wet cells that no boundary string or structure reaches through wet cells.
void flow_pond(Array1<int>& iwet, const GridGeometry& g, const FlowLinks& links);

// ---- Face fluxes; c2f is the cell-to-face weight of the neighbour's value ----

// Momentum-interpolated fluxes from uhat, vhat, dap and p, without skewness correction.
void flow_imp_flux_noskew(FlowState& f, const GridGeometry& g, const Array2<double>& c2f);
// The same with the skewness correction of joint cells and meshes. `gradients` fills duhatx,
// duhaty, dvhatx, dvhaty, ddapx and ddapy from uhat, vhat and dap (the wet/dry-aware gradient
// coefficients with the run's slope limiter).
// With gravinv (1/g), a face of a triangle between two wet cells, the level of one of which lies
// below the bed of the other, compares their levels as flow_internal::level_seen has them (the
// hydrostatic reconstruction).
void flow_imp_flux_skew(FlowState& f, const GridGeometry& g, const Array2<double>& c2f,
                        const std::function<void(FlowState&)>& gradients, double gravinv = 0.0);
// Fluxes from the cell velocities at set-up (the given fluxes of boundary faces are the
// forcing's: flow_given_fluxes).
void flow_convflux(FlowState& f, const GridGeometry& g, const Array2<double>& c2f);

// ---- Step statistics ----

// Largest |p|, |u|, |v| and Courant number over the wet cells; with print, the line
// "  WSE(...)=..., U(...)=..., V(...)=..." on the screen and in the diagnostic file.
StepStats flow_step_stat(const FlowState& f, const HydroSettings& s, double dt,
                         const GridGeometry& g, Diag& d, bool print);

// ---- Eddy viscosity ----

// The eddy viscosity in two halves, between which the caller gives the ghost cells of the
// boundary strings their cells' values: the cell viscosity by the turbulence model, then its
// adjustment next to dry cells and walls and its face values (0 where a side is dry).
void flow_eddyvis_cells(FlowState& f, const HydroSettings& s, const GridGeometry& g,
                        const EddyInputs& in);
void flow_eddyvis_adjust(FlowState& f, const HydroSettings& s, const GridGeometry& g,
                         const Array2<double>& c2f, const FlowLinks& links);

}  // namespace kav
