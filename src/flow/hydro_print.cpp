// The "Hydrodynamics" block of the run summary.
#include <array>
#include <string>
#include <string_view>

#include "core/fortran_format.h"
#include "flow/hydro.h"

namespace kav {

namespace {

// Short names of the spatial derivative methods (code 1..8; 0 is the hybrid of old control
// files) and of the slope limiters (code 0..8), as the summary prints them.
constexpr std::array<std::string_view, 9> derivative_scheme_name = {
    "HYBRID", "CBGG", "CBGGCR", "CBGGFR", "CBGGLR", "NBGG", "CBWLSFS", "CBWLSNS", "CBFD"};
// Codes outside 0..8 are printed as their number by name_of.
constexpr std::array<std::string_view, 9> slope_limiter_name = {
    "NONE", "MINMOD", "VAN_LEER", "VAN_ALBADA", "MUSCL", "BJ", "BJV", "LCD", "LCDV"};

template <size_t N>
std::string name_of(const std::array<std::string_view, N>& table, int code) {
  // For example, code 9 or -1 prints as "9" or "-1" instead of reading past the table.
  return code >= 0 && code < static_cast<int>(N) ? std::string(table[static_cast<size_t>(code)])
                                                 : std::to_string(code);
}

std::string on_off(bool v) {
  return v ? "ON" : "OFF";
}

// Used for every month, day, hour, minute and second field of the start time.
std::string two_digits(int v) {
  return fort_i(v, 2, 2);
}

void water_lines(Lines& l, const HydroSettings& s) {
  l.push_back("  Water Properties:");
  l.push_back("    Temperature:             " + fort_f(s.temp_ref, 8, 2) + " deg C");
  // Salinity is shown when the density method is positive or when the viscosity depends on
  // salinity (UNESCO).
  if (s.density_method > 0 || s.viscosity_method == property_unesco) {
    l.push_back("    Salinity:                " + fort_f(s.sal_ref, 8, 2) + " ppt");
    l.push_back("      Note: Used for constant viscosity and density if not specified");
  }
  l.push_back("    Density:                  " + fort_f(s.rhow, 9, 2) + " kg/m^3");
  l.push_back("    Kinematic Viscosity:      " + fort_es(s.visck, 11, 3) + " m^2/s");
}

void timing_lines(Lines& l, const RunClock& c) {
  l.push_back("  Timing");
  l.push_back("    Simulation Start Time:      " + fort_i(c.start_year, 4) + "-" +
              two_digits(c.start_month) + "-" + two_digits(c.start_day) + " " +
              two_digits(c.start_hour) + ":" + two_digits(c.start_minute) + ":" +
              two_digits(c.start_second) + " UTC");
  l.push_back("    Hydrodynamic time step:    " + fort_f(c.dt, 9, 3) + " sec");
  l.push_back(
      list_record("        Note: Same time step for sediment, morphology change and salinity"));
  l.push_back("    Simulation Duration:    " + fort_f(c.simulation_duration, 11, 3) + " hours");
  l.push_back("    Ramp Duration:          " + fort_f(c.ramp_duration, 10, 3) + " hours");
}

void wetdry_lines(Lines& l, const HydroSettings& s) {
  l.push_back("  Wetting and Drying");
  l.push_back("    Drying Depth:            " + fort_f(s.drying_depth, 8, 3) + " m");
  l.push_back("    Water Ponding:              " + on_off(s.water_ponding));
  l.push_back("    Narrow Channels:            " + on_off(s.narrow_channels));
  // Without narrow channels these depths were derived by hydro_init as 5 and 2 times the drying
  // depth, so they are not printed.
  if (s.narrow_channels) {
    l.push_back("    One-cell Drying Depth: " + fort_f(s.drying_depth_one_cell, 8, 3) + " m");
    l.push_back("    Two-cell Drying Depth: " + fort_f(s.drying_depth_two_cell, 8, 3) + " m");
  }
}

void coriolis_lines(Lines& l, const HydroSettings& s, double latitude) {
  // Any approximation other than f-plane is printed as beta-plane. There fc0 is the value at the
  // mean y that the cell values vary about.
  if (s.coriolis_approx == coriolis_f_plane) {
    l.push_back("  Coriolis Approximation:       F-PLANE");
    l.push_back("    Average Latitude:         " + fort_f(latitude, 8, 3) + " deg");
    l.push_back("    Constant Value:           " + fort_es(s.fc0, 11, 3) + " 1/s");
  } else {
    l.push_back("  Coriolis Approximation:       BETA-PLANE");
    l.push_back("    Average Latitude:         " + fort_f(latitude, 8, 3) + " deg");
    l.push_back("    Central Value:            " + fort_es(s.fc0, 12, 3) + " 1/s");
  }
}

void turbulence_lines(Lines& l, const HydroSettings& s, bool waves) {
  l.push_back("  Turbulence Model:             " + name_of(turb_model_name, s.turb_model));
  l.push_back("    Coefficients");
  l.push_back("    Constant:                  " + fort_es(s.eddy_visc_const, 10, 3));
  // The bottom-shear coefficient is shown for models above Falconer. The horizontal coefficient is
  // shown above parabolic, the same threshold hydro_init uses to fall back to parabolic.
  if (s.turb_model > turb_falconer) {
    l.push_back("    Current Bottom Shear:      " + fort_f(s.eddy_coef_bottom, 6, 3));
  }
  if (s.turb_model > turb_parabolic) {
    l.push_back("    Current Horizontal Shear:  " + fort_f(s.eddy_coef_horiz, 6, 3));
  }
  if (waves) {
    l.push_back("    Wave Bottom Shear:         " + fort_f(s.eddy_coef_wave, 6, 3));
    l.push_back("    Wave Breaking:             " + fort_f(s.eddy_coef_breaking, 6, 3));
  }
}

// The implicit scheme, the only one this program runs.
void scheme_lines(Lines& l, const HydroSettings& s, const RunClock& c, const SolverSettings& ss,
                  int der_method, int der_limiter) {
  l.push_back("    Solution Scheme:            IMPLICIT");
  // A step under one second adds a blank record and a warning.
  if (c.dt < 1.0) {
    l.push_back(list_record(""));
    l.push_back(list_record("WARNING: Extremely small time step for implicit scheme"));
  }
  if (c.time_levels == 1) {
    l.push_back("    Temporal Scheme:            TWO-LEVEL");
  } else {
    l.push_back("    Temporal Scheme:            THREE-LEVEL");
    l.push_back("    Implicit Weighting Factor: " + fort_f(s.implicit_weighting_factor, 6, 3));
  }
  l.push_back("    Advection Scheme:           " +
              name_of(advection_scheme_name, s.advection_scheme));
  l.push_back("    Matrix Solver:              " + name_of(solver_name, ss.solver_type));
  // The SOR constant is printed only for the SOR and hybrid solvers, the only ones shown here to
  // take it.
  if (ss.solver_type == solver_gauss_seidel_sor || ss.solver_type == solver_hybrid) {
    l.push_back("    SOR Constant:           " + fort_f(ss.sor_constant, 9, 3));
  }
  l.push_back("    Maximum Solver Iterations:  " + fort_i(s.hydro_max_iter, 3));
  // The iteration and relaxation tables are indexed by equation code minus one.
  l.push_back("    Pressure Iterations:        " + fort_i(ss.iter[eq_pressure - 1], 3));
  l.push_back("    Velocity Iterations:        " + fort_i(ss.iter[eq_u - 1], 3));
  l.push_back("    Pressure Relaxation:        " + fort_f(ss.relax[7], 6, 3));
  l.push_back("    Velocity Relaxation:        " + fort_f(ss.relax[eq_u - 1], 6, 3));
  l.push_back("    Pressure Max Residual:      " + fort_es(s.pres_max_res, 9, 2));
  l.push_back("    Pressure Target Residual:   " + fort_es(s.pres_target_res, 9, 2));
  l.push_back("    Pressure Min Residual:      " + fort_es(s.pres_min_res, 9, 2));
  l.push_back("    Velocity Max Residual:      " + fort_es(s.vel_max_res, 9, 2));
  l.push_back("    Velocity Target Residual:   " + fort_es(s.vel_target_res, 9, 2));
  l.push_back("    Velocity Min Residual:      " + fort_es(s.vel_min_res, 9, 2));
  // wse_max is multiplied by gravinv to print metres, so this must run after hydro_init has set
  // gravinv.
  l.push_back("    Water Level Max:            " + fort_f(s.wse_max * s.gravinv, 7, 3) + " m");
  l.push_back("    Velocity Max:               " + fort_f(s.vel_max, 7, 3) + " m/s");
  l.push_back("    Skewness Correction:        " + on_off(s.skewness_correction));
  l.push_back("    Slope Limiter:              " + name_of(slope_limiter_name, der_limiter));
  l.push_back("    Spatial Derivative Scheme:  " + name_of(derivative_scheme_name, der_method));
}

}  // namespace

// Run modes 3 and above count as wave runs; they add the wave and roller mass-flux lines and the
// wave turbulence coefficients. Every block is gathered into one list and handed to diag_records
// once, at the end. The latitude is passed in separately, so the caller supplies the average that
// hydro_init computed.
void hydro_print(const HydroSettings& s, const RunClock& clk, const SolverSettings& ss,
                 const RunControl& rc, double latitude_average, int der_method, int der_limiter,
                 Diag& d) {
  const bool waves = rc.run_mode >= 3;
  Lines l = {"", "Hydrodynamics"};
  water_lines(l, s);
  timing_lines(l, clk);
  wetdry_lines(l, s);
  if (waves) {
    l.push_back("  Wave Mass Flux:               " + on_off(s.wave_transport_velocity));
    if (s.wave_transport_velocity) {
      l.push_back("    Roller Mass Flux:           " + on_off(s.roller_flux_velocity));
    }
  }
  coriolis_lines(l, s, latitude_average);
  turbulence_lines(l, s, waves);
  l.push_back("  Numerical Methods");
  scheme_lines(l, s, clk, ss, der_method, der_limiter);
  l.push_back("    Maximum Number of Threads:  " + fort_i(s.max_threads, 3));
  l.push_back("    Number of Threads used:     " + fort_i(s.num_threads, 3));
  diag_records(d, l);
}

}  // namespace kav
