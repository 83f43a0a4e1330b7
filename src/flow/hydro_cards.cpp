// Hydrodynamic settings: defaults and the cards of the hydrodynamics, the clock, the solvers and
// the threads.
#include <fmt/format.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/card_effects.h"
#include "core/clock.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "flow/hydro.h"
#include "flow/hydro_depth_cards.h"

namespace kav {

namespace {

bool is_any(const Card& c, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), c.name) != names.end();
}

constexpr double kMinWaterTemperature = -10.0;  // C
constexpr double kMaxWaterTemperature = 100.0;
// Far above any turbulent mixing in coastal waters; larger values only make the run diverge.
constexpr double kMaxEddyViscosity = 1.0e4;  // m^2/s

[[noreturn]] void invalid_value(Diag& d, const Card& c, const std::string& why) {
  card_invalid(d, c, why);
}

// Cards whose only value is a real, stored as read.
struct PlainReal {
  std::string_view name;
  double HydroSettings::*field;
};
constexpr PlainReal plain_reals[] = {
    {"EDDY_VISCOSITY_CONSTANT", &HydroSettings::eddy_visc_const},
    {"EDDY_VISCOSITY_BOTTOM", &HydroSettings::eddy_coef_bottom},
    {"EDDY_VISCOSITY_HORIZONTAL", &HydroSettings::eddy_coef_horiz},
    {"EDDY_VISCOSITY_HORIZ", &HydroSettings::eddy_coef_horiz},
    {"EDDY_VISCOSITY_WAVE", &HydroSettings::eddy_coef_wave},
    {"EDDY_VISCOSITY_BREAKING", &HydroSettings::eddy_coef_breaking},
    {"VISCOSITY_COEF_WAVE_BREAKING", &HydroSettings::eddy_coef_breaking},
    {"EDDY_VISCOSITY_MAX_LIMIT", &HydroSettings::eddy_visc_max},
    {"EDDY_VISCOSITY_MAX", &HydroSettings::eddy_visc_max},
    {"EDDY_VISCOSITY_MAXIMUM", &HydroSettings::eddy_visc_max},
    {"PRESSURE_CORRECTION_FACTOR", &HydroSettings::pres_corr_fac},
    {"PRES_CORR_FAC", &HydroSettings::pres_corr_fac},
    {"PRES_COR_FAC", &HydroSettings::pres_corr_fac},
    {"PRESSURE_MAX_RESIDUAL", &HydroSettings::pres_max_res},
    {"PRES_MAX_RES", &HydroSettings::pres_max_res},
    {"PRESSURE_TARGET_RESIDUAL", &HydroSettings::pres_target_res},
    {"PRES_TARGET_RES", &HydroSettings::pres_target_res},
    {"PRESSURE_MIN_RESIDUAL", &HydroSettings::pres_min_res},
    {"PRES_MIN_RES", &HydroSettings::pres_min_res},
    {"VELOCITY_MAX_RESIDUAL", &HydroSettings::vel_max_res},
    {"VEL_MAX_RES", &HydroSettings::vel_max_res},
    {"VELOCITY_TARGET_RESIDUAL", &HydroSettings::vel_target_res},
    {"VEL_TARGET_RES", &HydroSettings::vel_target_res},
    {"VELOCITY_MIN_RESIDUAL", &HydroSettings::vel_min_res},
    {"VEL_MIN_RES", &HydroSettings::vel_min_res},
};

// Depth cards: a real with an optional length unit, kept in metres.
constexpr PlainReal depths_in_metres[] = {
    {"MIN_DEPTH", &HydroSettings::hmin},
    {"MINIMUM_DEPTH", &HydroSettings::hmin},
    {"MINIMUM_WATER_DEPTH", &HydroSettings::hmin},
    {"DRYING_DEPTH_ONE_CELL", &HydroSettings::drying_depth_one_cell},
    {"ONE_CELL_DRYING_DEPTH", &HydroSettings::drying_depth_one_cell},
    {"DRYING_DEPTH_TWO_CELL", &HydroSettings::drying_depth_two_cell},
    {"TWO_CELL_DRYING_DEPTH", &HydroSettings::drying_depth_two_cell},
};

// Card value of ONE_CELL_WIDE_CHANNELS: ON or OFF, on Cartesian and telescoping grids (a mesh
//   always runs as ON). OFF: at every wetting and drying pass the narrow-channel rule dries a wet
//   cell that has fewer than two wet neighbours, or lies in a channel one cell wide shallower
//   than 5 times DRYING_DEPTH, or two cells wide shallower than 2 times DRYING_DEPTH, so that a
//   dead-end side channel one cell wide dries whole whatever its depth (the set-up names the wet
//   cells it dries, their count and first ids, in a WARNING). ON: only a wet cell with no wet
//   neighbour dries, and channels one cell wide carry water; default OFF
// Switches read as ON or OFF.
struct OnOff {
  std::string_view name;
  bool HydroSettings::*field;
};
constexpr OnOff switches[] = {
    {"WATER_PONDING", &HydroSettings::water_ponding},
    {"ONE_CELL_WIDE_CHANNELS", &HydroSettings::narrow_channels},
    {"ONE-CELL-WIDE_CHANNELS", &HydroSettings::narrow_channels},
    {"NARROW_CHANNELS", &HydroSettings::narrow_channels},
    {"VARIABLE_TIMESTEP", &HydroSettings::variable_timestep},
    {"ADAPTATIVE_TIMESTEP", &HydroSettings::variable_timestep},
    {"PREDICTOR_CORRECTOR_SCHEME", &HydroSettings::predictor_corrector},
    {"PREDICTOR_CORRECTOR", &HydroSettings::predictor_corrector},
    {"EDDY_VISCOSITY_CROSS_DIFFUSION", &HydroSettings::cross_diffusion},
    {"CROSS_DIFFUSION", &HydroSettings::cross_diffusion},
    {"WAVE_FLUX", &HydroSettings::wave_transport_velocity},
    {"WAVE_MASS_FLUX", &HydroSettings::wave_transport_velocity},
    {"STOKES_VELOCITY", &HydroSettings::wave_transport_velocity},
    {"STOKES_VELOCITIES", &HydroSettings::wave_transport_velocity},
    {"WAVE_VOLUME_FLUX", &HydroSettings::wave_transport_velocity},
    {"WAVE_TRANSPORT_VELOCITY", &HydroSettings::wave_transport_velocity},
    {"ROLLER_MASS_FLUX", &HydroSettings::roller_flux_velocity},
    {"ROLLER_VOLUME_FLUX", &HydroSettings::roller_flux_velocity},
    {"ROLLER_FLUX_VELOCITY", &HydroSettings::roller_flux_velocity},
    // Card default of SKEWNESS_CORRECTION: ON on telescoping grids and meshes; OFF on a
    //   Cartesian grid whatever the card says (its faces are neither joint nor skewed), as the
    //   run summary's "Skewness Correction" line shows
    {"SKEWNESS_CORRECTION", &HydroSettings::skewness_correction},
    {"VOLUME_CONSERVATION_CORRECTION", &HydroSettings::volume_correction},
    {"VOLUME_CORRECTION", &HydroSettings::volume_correction},
    {"WATER_VOLUME_CORRECTION", &HydroSettings::volume_correction},
    {"WATER_BALANCE", &HydroSettings::water_balance},
    {"WATER_VOLUME_BALANCE", &HydroSettings::water_balance},
};

constexpr const char* kExplicitOnly =
    "It sets the explicit solution scheme, which this program does not have: the implicit "
    "scheme runs";

void testing_only_warning(Diag& d, const char* what) {
  diag_warning(d, {what, "  Only recomended for testing or idealized cases"});
}

void unknown_word(Diag& d, const Card& c, const std::string& word, std::string_view kept) {
  diag_warning(
      d, {"Unknown value on card " + c.name + ": " + word, "  Value kept: " + std::string(kept)});
}

// The starting date and time as a day count, in hours, and in hours since the start of its year.
void start_time_refs(RunClock& clk) {
  clk.start_time_ref = cal2julian(clk.start_year, clk.start_month, clk.start_day, clk.start_hour,
                                  clk.start_minute, clk.start_second);
  clk.met_time_ref = 24.0 * clk.start_time_ref;
  clk.bnd_time_ref = clk.met_time_ref - 24.0 * julian_day_number(clk.start_year, 1, 1);
}

// A word YYDDD: two digits of the year, three of the day of the year.
void read_jdate(RunClock& clk, Diag& d, const Card& c) {
  const std::string w = card_read_text(d, c);
  int yy = 0;
  int doy = 0;
  if (w.size() < 5 || !parse_int(w.substr(0, 2), yy) || !parse_int(w.substr(2, 3), doy) || yy < 0 ||
      doy < 0) {
    invalid_value(d, c, "  The value must read YYDDD (year and day of the year)");
  }
  clk.start_year = yy <= 20 ? 2000 + yy : 1900 + yy;
  julian_day_of_year(d, clk.start_year, doy, clk.start_month, clk.start_day);
}

// A list-directed logical: T or F, optionally after a point (".TRUE.").
bool read_logical(Diag& d, const Card& c) {
  std::string w = card_read_text(d, c);
  if (!w.empty() && w.front() == '.') w.erase(0, 1);
  const char first = w.empty() ? ' ' : uppercase(w.substr(0, 1)).front();
  if (first == 'T') return true;
  if (first == 'F') return false;
  invalid_value(d, c, "  The value must be T or F");
}

void read_turbulence_model(HydroSettings& s, Diag& d, const Card& c) {
  const std::string w = card_read_text(d, c);
  if (w == "CONSTANT") {
    s.turb_model = turb_constant;
  } else if (w == "FALCONER") {
    s.turb_model = turb_falconer;
  } else if (w == "PARABOLIC") {
    s.turb_model = turb_parabolic;
  } else if (w == "SUBGRID-WU" || w == "SUBGRID_WU") {
    s.turb_model = turb_subgrid_wu;
  } else if (w == "MIXING-LENGTH" || w == "MIXING_LENGTH" || w == "MIXING") {
    s.turb_model = turb_mixing_length;
  } else if (w == "SUBGRID" || w == "SUBGRID-V2") {
    s.turb_model = turb_subgrid;
  } else {
    diag_warning(d, {"Invalid turbulence model", "  Check KAV-Flow Card File",
                     "  Using Subgrid model", "  Card value: " + w});
    s.turb_model = turb_subgrid;
  }
}

void read_solution_scheme(HydroSettings& s, Diag& d, const Card& c) {
  const std::string w = card_read_text(d, c);
  const std::string head = w.substr(0, 3);
  if (head == "IMP") {
    s.solution_scheme = 0;
  } else if (head == "EXP" || head == "SEM") {
    // Only the implicit scheme has a flow step and transport solves.
    diag_warning(d, {"Solution scheme not available: " + w, "  Scheme used instead: IMPLICIT"});
    s.solution_scheme = 0;
  } else {
    unknown_word(d, c, w, "IMPLICIT");
  }
}

void read_riemann_solver(HydroSettings& s, Diag& d, const Card& c) {
  static constexpr std::string_view names[] = {"ROE", "HLL", "HLLC"};
  const std::string w = card_read_text(d, c);
  for (int k = 0; k < 3; ++k) {
    if (w == names[k]) {
      s.riemann_solver = k + 1;
      return;
    }
  }
  unknown_word(d, c, w, names[std::clamp(s.riemann_solver, 1, 3) - 1]);
}

void read_advection_scheme(HydroSettings& s, Diag& d, const Card& c) {
  const std::string w = card_read_text(d, c);
  const auto* it = std::find(advection_scheme_name.begin(), advection_scheme_name.end(), w);
  if (it != advection_scheme_name.end()) {
    s.advection_scheme = static_cast<int>(it - advection_scheme_name.begin());
    // The limiter schemes (MINMOD to SMART) have no face weighting and no deferred correction
    // of their own: they would run as first-order upwind, so the run says so and shows it.
    if (s.advection_scheme >= adv_minmod) {
      diag_warning(d, {"Convection scheme not available: " + w, "  Scheme used instead: UPWIND"});
      s.advection_scheme = adv_upwind;
    }
  } else {
    unknown_word(d, c, w, advection_scheme_name[static_cast<size_t>(s.advection_scheme)]);
  }
  if (s.advection_scheme == adv_none) testing_only_warning(d, "Turning off advection");
}

void read_threads(HydroSettings& s, Diag& d, const Card& c) {
  const int n = card_read_int(d, c);
  s.max_threads = omp_get_num_procs();
  s.num_threads = std::min(n, s.max_threads);
  if (s.num_threads < 1) {
    diag_warning(d, {"Invalid number of threads on card " + c.name + ": " + std::to_string(n),
                     "  Threads used: 1"});
    s.num_threads = 1;
  }
}

bool time_cards(RunClock& clk, Diag& d, const Card& c) {
  if (c.is("HYDRO_TIMESTEP")) {
    // Card default: none: required
    const double dt = card_read_real_units(d, c, "sec", "sec");
    if (!(dt >= 1e-6))
      diag_error(d, {"Invalid time step: ", fmt::format("{}", dt), "  " + rtrim(c.line),
                     "  Line " + std::to_string(c.line_no) + " of " + c.file});
    clk.dt = clk.dt_d = clk.dt_base = clk.dt_prev = dt;
  } else if (c.is("STARTING_DATE_TIME")) {
    // Card default: none (times are counted from the start of the run; no dates)
    const CardDate t = card_read_date(d, c);
    clk.start_year = t.year;
    clk.start_month = t.month;
    clk.start_day = t.day;
    clk.start_hour = t.hour;
    clk.start_minute = t.minute;
    clk.start_second = t.second;
    start_time_refs(clk);
  } else if (c.is("STARTING_JDATE")) {
    // Card value: the start day as YYDDD (year and day of the year); default none
    read_jdate(clk, d, c);
  } else if (c.is("STARTING_JDATE_HOUR")) {
    clk.start_hour = card_read_int(d, c);
    if (clk.start_hour < 0 || clk.start_hour > 23)
      invalid_value(d, c, "  The hour must lie between 0 and 23");
    clk.start_minute = 0;
    clk.start_second = 0;
    start_time_refs(clk);
  } else if (is_any(c, {"DURATION_RUN", "SIMULATION_DURATION"})) {
    // Card value: number and optional unit word (hrs when none is given): the run's end,
    //   counted from STARTING_DATE_TIME, also in a run continued from a hot-start file (a
    //   12.5-hour run continued from its file of 6 hours runs from 6 to 12.5 hours); default
    //   0 hrs
    clk.simulation_duration = card_read_real_units(d, c, "hrs", "hrs");
    if (!(clk.simulation_duration >= 0.0)) invalid_value(d, c, "  The duration cannot be negative");
    clk.end_time_sec = 3600.0 * clk.simulation_duration;
  } else if (is_any(c, {"DURATION_RAMP", "RAMP_DURATION"})) {
    // Card default: 0 hrs (raised to one time step)
    clk.ramp_duration = card_read_real_units(d, c, "days", "hrs");
  } else {
    return false;
  }
  return true;
}

// The iterations of one linear solve: 0 asks for the solver's own count; a negative count skipped
// the solve (a level of 0 everywhere), and one in the tens of thousands kept the run in its first
// step for minutes.
constexpr int kMaxSolverIterations = 1000;
int solver_iterations(Diag& d, const Card& c) {
  const int n = card_read_int(d, c);
  if (n < 0 || n > kMaxSolverIterations)
    invalid_value(d, c,
                  "  The iterations of a solve lie between 1 and " +
                      std::to_string(kMaxSolverIterations) + " (0: the solver's own count)");
  return n;
}

bool solver_cards(HydroSettings& s, SolverSettings& ss, Diag& d, const Card& c) {
  if (is_any(c, {"HYDRO_MAX_ITERATIONS", "HYDRO_MAX_ITER", "SOLVER_MAX_ITER"})) {
    // Card default: 0 (chosen from the matrix solver and the grid's size)
    s.hydro_max_iter = s.hydro_max_iter_in = card_read_int(d, c);
    // 0 asks for the count chosen from the solver and the grid size.
    if (s.hydro_max_iter < 0) invalid_value(d, c, "  The number of iterations cannot be negative");
  } else if (is_any(c, {"MATRIX_SOLVER", "SOLVER_TYPE"})) {
    // Card value: GAUSS-SEIDEL, GAUSS-SEIDEL-SOR, BICGSTAB, GMRES, HYBRID, SIP, ICCG or ICCGSTAB
    //   (ADI is taken as GMRES); default GMRES
    ss.solver_type = solver_code_from_card(d, c, ss.solver_type);
  } else if (is_any(c, {"PRESSURE_RELAXATION", "PRESSURE_RELAX", "PRES_RELAX"})) {
    // Card default: 1
    ss.relax[7] = card_read_real(d, c);
  } else if (is_any(c, {"VELOCITY_RELAXATION", "VELOCITY_RELAX", "VEL_RELAX"})) {
    // Card default: 0.8
    // Beyond 1 the SIMPLEC ratio of the pressure correction exceeds 1 and its coefficients turn
    // negative; at 0 or below the momentum equations have no diagonal.
    const double alpha = card_read_real(d, c);
    if (!(alpha > 0.0 && alpha <= 1.0)) invalid_value(d, c, "  Must be above 0 and at most 1");
    ss.relax[eq_u - 1] = ss.relax[eq_v - 1] = alpha;
  } else if (is_any(c, {"SUCCESSIVE_OVER_RELAXATION_CONSTANT", "SOR_CONSTANT"})) {
    ss.sor_constant = card_read_real(d, c);
  } else if (is_any(c, {"PRESSURE_ITERATIONS", "PRESSURE_ITER", "PRES_ITER", "PRESS_ITER"})) {
    // Card default: by the matrix solver: 20 with GMRES
    ss.iter[eq_pressure - 1] = ss.iter_in[eq_pressure - 1] = solver_iterations(d, c);
  } else if (is_any(c, {"VELOCITY_ITERATIONS", "VELOCITY_ITER", "VEL_ITER"})) {
    // Card default: by the matrix solver: 5 with GMRES
    const int n = solver_iterations(d, c);
    ss.iter[eq_u - 1] = ss.iter[eq_v - 1] = n;
    ss.iter_in[eq_u - 1] = ss.iter_in[eq_v - 1] = n;
  } else if (is_any(c, {"VELOCITY_MAX", "VELOCITY_MAXIMUM"})) {
    // Card value: number and optional unit word (m/s without one): in debug mode a step with a
    //   faster current has diverged; default 10 m/s
    s.vel_max = std::fabs(card_read_real_units(d, c, "m/s", "m/s"));
  } else if (is_any(c, {"WSE_MAX", "WATER_SURFACE_ELEVATION_MAXIMUM", "WATER_LEVEL_MAX",
                        "WATER_LEVEL_MAXIMUM"})) {
    // Card value: number and optional unit word (m without one): in debug mode a step with a
    //   higher water level has diverged; default 20 m
    // Kept as gravity times the level, with the gravity in force now.
    s.wse_max = std::fabs(card_read_real_units(d, c, "m", "m") * s.grav);
  } else if (is_any(c, {"NUM_THREADS", "OPENMP_THREADS"})) {
    // Card value: integer: the threads of the run, at most the machine's processors; default 1
    read_threads(s, d, c);
  } else {
    return false;
  }
  return true;
}

bool scheme_cards(HydroSettings& s, Diag& d, const Card& c) {
  bool on = true;
  if (c.is("USE_ADVECTION_TERMS")) {
    // Card value: ON or OFF (OFF leaves the advection out, for tests); default ON
    if (card_read_onoff(d, c, on), !on) {
      s.advection_scheme = adv_none;
      testing_only_warning(d, "Turning off advection");
    }
  } else if (c.is("USE_MIXING_TERMS")) {
    // Card value: ON or OFF (OFF leaves the turbulent mixing out, for tests); default ON
    if (card_read_onoff(d, c, on), !on) {
      s.turb_model = turb_constant;
      s.eddy_visc_const = 0.0;
      testing_only_warning(d, "Turning off diffusion");
    }
  } else if (c.is("TURBULENCE_MODEL")) {
    // Card value: CONSTANT, FALCONER, PARABOLIC, SUBGRID-WU, MIXING-LENGTH or SUBGRID; default
    //   SUBGRID
    read_turbulence_model(s, d, c);
  } else if (c.is("SOLUTION_SCHEME")) {
    // Card default: IMPLICIT
    read_solution_scheme(s, d, c);
  } else if (c.is("RIEMANN_SOLVER")) {
    // Card default: HLL
    read_riemann_solver(s, d, c);
    card_without_effect(d, c, kExplicitOnly);
  } else if (is_any(c, {"EXPLICIT_ORDER", "EXPLICIT_SOLUTION_ORDER"})) {
    s.explicit_order = std::clamp(card_read_int(d, c), 1, 2);
    card_without_effect(d, c, kExplicitOnly);
  } else if (c.is("ADVECTION_SCHEME")) {
    // Card default: EXPONENTIAL
    read_advection_scheme(s, d, c);
  } else if (is_any(c, {"TEMPORAL_SCHEME", "IMPLICIT_SCHEME"})) {
    // Card default: two time levels (any word but THREE-LEVEL)
    s.implicit_weighting_factor = card_read_text(d, c) == "THREE-LEVEL" ? 1.0 : 0.0;
  } else if (c.is("IMPLICIT_WEIGHTING_FACTOR")) {
    // Card default: 0 (two time levels)
    s.implicit_weighting_factor = std::clamp(card_read_real(d, c), 0.0, 1.0);
  } else if (c.is("MAKE_FLOW_1D")) {
    // Card default: F
    s.make_flow_1d = read_logical(d, c);
    if (s.make_flow_1d) {
      diag_warning(d, {"MAKE_FLOW_1D is read but not applied:",
                       "  no step of the flow model averages the columns"});
    }
  } else if (is_any(c, {"SPIN_UP_ITERATIONS", "SPINUP_ITERATIONS"})) {
    s.spinup_iterations = std::max(card_read_int(d, c), 0);
    card_without_effect(d, c, "The implicit scheme runs no spin-up iterations");
  } else {
    return false;
  }
  return true;
}

bool water_cards(HydroSettings& s, Diag& d, const Card& c) {
  if (is_any(c, {"GRAVITY", "GRAVITATIONAL_CONSTANT"})) {
    s.grav = card_read_real(d, c);
    if (!(s.grav > 0.0)) invalid_value(d, c, "  Gravity must be positive");
  } else if (c.is("WATER_DENSITY")) {
    // Card default: from WATER_TEMPERATURE and WATER_SALINITY by the UNESCO formula
    s.rhow = card_read_real_units(d, c, "kg/m^3", "kg/m^3");
    if (!(s.rhow > 0.0)) invalid_value(d, c, "  The water density must be positive");
    s.density_method = property_given;
  } else if (c.is("WATER_TEMPERATURE")) {
    s.temp_ref = card_read_real_units(d, c, "C", "C");
    // Beyond liquid water the density and viscosity formulas give meaningless values.
    if (!(s.temp_ref >= kMinWaterTemperature && s.temp_ref <= kMaxWaterTemperature)) {
      invalid_value(d, c,
                    fmt::format("  The temperature must lie between {:g} and {:g} C",
                                kMinWaterTemperature, kMaxWaterTemperature));
    }
  } else if (is_any(c, {"WATER_VISCOSITY_KINEMATIC", "WATER_KINMATIC_VISCOSITY"})) {
    // Card default: from WATER_TEMPERATURE and WATER_SALINITY by the UNESCO formula
    s.visck = card_read_real(d, c);
    s.viscosity_method = property_given;
  } else if (c.is("DRYING_DEPTH")) {
    const double v = card_read_real_units(d, c, "m", "m");
    // A depth of zero or less would let cells without water take part in the equations.
    if (!(v > 0.0)) diag_error(d, {"Invalid drying depth: " + fmt::format("{}", v), c.line});
    s.drying_depth = v;
  } else if (is_any(c, {"CORIOLIS_APPROXIMATION", "CORIOLIS_PLANE"})) {
    const std::string w = lowercase(card_read_text(d, c));
    // Card default: F-PLANE (any word not beginning with B)
    s.coriolis_approx = !w.empty() && w.front() == 'b' ? coriolis_beta_plane : coriolis_f_plane;
  } else {
    return false;
  }
  return true;
}

}  // namespace

void hydro_default(HydroSettings& s) {
  s = HydroSettings{};
}

bool hydro_cards(HydroSettings& s, RunClock& clk, SolverSettings& ss, RunControl& rc, Diag& d,
                 const Card& c, ControlFile& /*cf*/) {
  for (const auto& r : plain_reals) {
    if (c.name != r.name) continue;
    s.*r.field = card_read_real(d, c);
    if (r.field == &HydroSettings::eddy_visc_const &&
        !(s.eddy_visc_const >= 0.0 && s.eddy_visc_const <= kMaxEddyViscosity)) {
      invalid_value(
          d, c,
          fmt::format("  The eddy viscosity must lie between 0 and {:g} m^2/s", kMaxEddyViscosity));
    }
    return true;
  }
  for (const auto& r : depths_in_metres) {
    if (c.name != r.name) continue;
    s.*r.field = card_read_real_units(d, c, "m", "m");
    if (s.*r.field < 0.0) invalid_value(d, c, "  The depth cannot be negative");

    return true;
  }
  for (const auto& r : switches) {
    if (c.name != r.name) continue;
    card_read_onoff(d, c, s.*r.field);
    if (r.field == &HydroSettings::cross_diffusion && s.cross_diffusion)
      card_without_effect(d, c, "No step adds the eddy viscosity's cross-diffusion terms");
    if (r.field == &HydroSettings::volume_correction && s.volume_correction)
      card_without_effect(d, c, "No step applies a volume correction");
    return true;
  }
  if (water_cards(s, d, c) || time_cards(clk, d, c) || scheme_cards(s, d, c) ||
      solver_cards(s, ss, d, c)) {
    return true;
  }
  if (c.is("PARAMS_FILE")) {
    // Card default: none (datasets name their own files)
    const std::string name = card_read_text(d, c);
    rc.input_file_buf = split_file_path(name).directory.empty() ? rc.flow_path + name : name;
    return true;
  }
  // Accepted for old control files: the model is always two-dimensional.
  // Card value: any value, accepted and not used; default none
  return c.is("2D_MODE");
}

double HydroSettings::*hydro_depth_card_field(const Card& c) {
  for (const auto& r : depths_in_metres)
    if (c.name == r.name) return r.field;
  return nullptr;
}

}  // namespace kav
