// The hydrodynamic, time, solver and thread cards: every keyword and synonym, units, clamps,
// warnings and fatal values.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "flow/hydro.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using kav::testing::CapturedDiag;
using kav::testing::TempDir;

// What the cards write into.
struct Target {
  // Physical and scheme settings land here: gravity, water properties, depth thresholds, schemes,
  // turbulence, residual limits, velocity and level limits, and thread counts.
  HydroSettings s;
  // Start date and reference times, the time step and the run and ramp durations; one
  // HYDRO_TIMESTEP card sets dt, dt_d, dt_base and dt_prev together.
  RunClock clk;
  // Matrix solver choice, relaxation factors and iteration counts, the last two indexed per
  // equation: pressure at relax index 7 and iter index 0, velocity at indices 1 and 2.
  SolverSettings ss;
  // flow_path is the directory a relative PARAMS_FILE name is joined to when input_file_buf is
  // filled; an absolute name is taken as it stands.
  RunControl rc;
};

// Offers cards one after another to the same Target, so a later card sees what earlier ones set;
// the table tests use run_table instead, which gives every line fresh state.
class HydroCards : public ::testing::Test {
 protected:
  // cf is built from cd and tmp, which are declared before it and so are constructed first. The
  // control file is written empty because hydro_cards only needs one to pass. flow_path is set to
  // the same directory run_table uses.
  HydroCards() : cf(cd.diag, tmp.write("c.kvcards", "")) { t.rc.flow_path = "/cases/bay/"; }

  // Offers one card line; true when the hydrodynamics took it.
  bool offer(const std::string& line) {
    // make_card turns the text into a card. A false return means the keyword belongs to another
    // component, and the target is left as it was.
    return hydro_cards(t.s, t.clk, t.ss, t.rc, cd.diag, make_card(line), cf);
  }

  // The card line must stop the run; returns what the run wrote.
  std::string fatal(const std::string& line) {
    // Clearing the captured stream first keeps output from cards offered earlier out of the text
    // that is returned.
    cd.out.str("");
    // FatalError is the only outcome accepted; the card line is attached so a failure names it.
    EXPECT_THROW(offer(line), FatalError) << line;
    return cd.screen();
  }

  // tmp and cd must stay declared above cf, because cf's initializer uses them and members are
  // built in declaration order.
  TempDir tmp;
  CapturedDiag cd;
  ControlFile cf;
  Target t;
};

// A card with its synonyms, a value text, and what the target must hold after it.
struct CardCase {
  // Each synonym is offered as a separate line with the same value, and the same check and warning
  // apply to it.
  std::vector<std::string> names;
  // Everything after the keyword, units included. It is empty for a card that takes no value, such
  // as 2D_MODE.
  std::string value;
  // Runs on the target the card filled. Its gtest expectations report failures under the
  // SCOPED_TRACE line of the current card.
  std::function<void(const Target&)> check;
  std::string warning = {};  // text the card must warn with; empty: no warning at all
};

// For each case and each of its names, builds the line "NAME value" and runs it with its own temp
// file, diagnostics and Target, so no case sees another's state. For example {{"MIN_DEPTH",
// "MINIMUM_DEPTH"}, "10 cm"} makes two runs, and each expects hmin 0.1.
void run_table(const std::vector<CardCase>& table) {
  for (const CardCase& c : table) {
    for (const std::string& name : c.names) {
      const std::string line = name + " " + c.value;
      // Labels every failure below with the exact card line that produced it.
      SCOPED_TRACE(line);
      TempDir tmp;
      CapturedDiag cd;
      ControlFile cf(cd.diag, tmp.write("c.kvcards", ""));
      Target t;
      // Same flow path as the fixture, so PARAMS_FILE results agree between both styles of test.
      t.rc.flow_path = "/cases/bay/";
      // ASSERT returns from run_table, so a refused card also skips the rest of the table instead
      // of checking defaults.
      ASSERT_TRUE(hydro_cards(t.s, t.clk, t.ss, t.rc, cd.diag, make_card(line), cf));
      c.check(t);
      // An empty warning text is strict: the screen may hold no WARNING at all, not merely lack
      // one particular warning.
      if (c.warning.empty()) {
        EXPECT_EQ(cd.screen().find("WARNING"), std::string::npos) << cd.screen();
      } else {
        // The match is on "WARNING: " followed by the given text, so the first part of a longer
        // message is enough.
        EXPECT_NE(cd.screen().find("WARNING: " + c.warning), std::string::npos) << cd.screen();
      }
    }
  }
}

// Plain numbers are read in SI units, and a unit after the number converts: 1.02 g/cm^3 gives
// 1020, 10 cm gives 0.1 and 1 ft gives 0.3048. Switches accept ON or OFF in any case.
TEST(HydroCardTable, WaterDepthsAndWettingAndDrying) {
  run_table({
      {{"GRAVITY", "GRAVITATIONAL_CONSTANT"},
       "9.8",
       [](const Target& t) { EXPECT_EQ(t.s.grav, 9.8); }},
      {{"WATER_DENSITY"},
       "1020",
       [](const Target& t) {
         // Giving a density also sets density_method to property_given. The viscosity card below
         // does the same for viscosity_method.
         EXPECT_DOUBLE_EQ(t.s.rhow, 1020.0);
         EXPECT_EQ(t.s.density_method, property_given);
       }},
      {{"WATER_DENSITY"},
       "1.02 g/cm^3",
       [](const Target& t) { EXPECT_DOUBLE_EQ(t.s.rhow, 1020.0); }},
      {{"WATER_TEMPERATURE"}, "20", [](const Target& t) { EXPECT_DOUBLE_EQ(t.s.temp_ref, 20.0); }},
      {{"WATER_VISCOSITY_KINEMATIC", "WATER_KINMATIC_VISCOSITY"},
       "1.0e-6",
       [](const Target& t) {
         EXPECT_DOUBLE_EQ(t.s.visck, 1.0e-6);
         EXPECT_EQ(t.s.viscosity_method, property_given);
       }},
      {{"MIN_DEPTH", "MINIMUM_DEPTH", "MINIMUM_WATER_DEPTH"},
       "10 cm",
       [](const Target& t) { EXPECT_DOUBLE_EQ(t.s.hmin, 0.1); }},
      {{"DRYING_DEPTH"}, "0.08", [](const Target& t) { EXPECT_DOUBLE_EQ(t.s.drying_depth, 0.08); }},
      {{"DRYING_DEPTH"},
       "1 ft",
       [](const Target& t) { EXPECT_DOUBLE_EQ(t.s.drying_depth, 0.3048); }},
      {{"DRYING_DEPTH_ONE_CELL", "ONE_CELL_DRYING_DEPTH"},
       "0.3",
       [](const Target& t) { EXPECT_DOUBLE_EQ(t.s.drying_depth_one_cell, 0.3); }},
      {{"DRYING_DEPTH_TWO_CELL", "TWO_CELL_DRYING_DEPTH"},
       "20 cm",
       [](const Target& t) { EXPECT_DOUBLE_EQ(t.s.drying_depth_two_cell, 0.2); }},
      {{"WATER_PONDING"}, "ON", [](const Target& t) { EXPECT_TRUE(t.s.water_ponding); }},
      {{"ONE_CELL_WIDE_CHANNELS", "ONE-CELL-WIDE_CHANNELS", "NARROW_CHANNELS"},
       "on",
       [](const Target& t) { EXPECT_TRUE(t.s.narrow_channels); }},
      {{"CORIOLIS_APPROXIMATION", "CORIOLIS_PLANE"},
       "Beta-Plane",
       [](const Target& t) { EXPECT_EQ(t.s.coriolis_approx, coriolis_beta_plane); }},
      {{"CORIOLIS_APPROXIMATION"},
       "F-PLANE",
       [](const Target& t) { EXPECT_EQ(t.s.coriolis_approx, coriolis_f_plane); }},
  });
}

// A bare number takes the card's own unit: seconds for the step, hours for the duration and days
// for the ramp, so a ramp of 1 becomes 24 hours while "6 hrs" stays 6. A spin-up count of -3 is
// expected to be clamped to 0.
TEST(HydroCardTable, Time) {
  run_table({
      {{"HYDRO_TIMESTEP"},
       "60",
       [](const Target& t) {
         // All four step fields take the value, so the first step and the step history agree from
         // the start.
         EXPECT_EQ(t.clk.dt, 60.0);
         EXPECT_EQ(t.clk.dt_d, 60.0);
         EXPECT_EQ(t.clk.dt_base, 60.0);
         EXPECT_EQ(t.clk.dt_prev, 60.0);
       }},
      {{"HYDRO_TIMESTEP"}, "2 min", [](const Target& t) { EXPECT_DOUBLE_EQ(t.clk.dt, 120.0); }},
      {{"HYDRO_TIMESTEP"}, "0.000001", [](const Target& t) { EXPECT_DOUBLE_EQ(t.clk.dt, 1e-6); }},
      {{"VARIABLE_TIMESTEP", "ADAPTATIVE_TIMESTEP"},
       "OFF",
       [](const Target& t) { EXPECT_FALSE(t.s.variable_timestep); }},
      {{"STARTING_DATE_TIME"},
       "2014-01-05 03:04:05",
       [](const Target& t) {
         EXPECT_EQ(t.clk.start_year, 2014);
         EXPECT_EQ(t.clk.start_month, 1);
         EXPECT_EQ(t.clk.start_day, 5);
         EXPECT_EQ(t.clk.start_hour, 3);
         EXPECT_EQ(t.clk.start_minute, 4);
         EXPECT_EQ(t.clk.start_second, 5);
         // Days since 1899-12-30, in hours, and hours since 2014-01-01 00:00.
         EXPECT_NEAR(t.clk.start_time_ref, 41644.12783564815, 1e-9);
         // met_time_ref is the same day count in hours: 41644.1278 × 24 ≈ 999459.068.
         EXPECT_NEAR(t.clk.met_time_ref, 24 * 41644.12783564815, 1e-7);
         // bnd_time_ref counts hours from the start of the year: 4 full days plus 3 h 4 min 5 s
         // gives about 99.068.
         EXPECT_NEAR(t.clk.bnd_time_ref, 4 * 24 + 3 + 4 / 60.0 + 5 / 3600.0, 1e-7);
       }},
      {{"STARTING_JDATE"},
       "07150",
       [](const Target& t) {
         // YYDDD: "07" gives 2007, and day 150 of a non-leap year is 30 May (31 + 28 + 31 + 30 =
         // 120 days before May).
         EXPECT_EQ(t.clk.start_year, 2007);
         EXPECT_EQ(t.clk.start_month, 5);
         EXPECT_EQ(t.clk.start_day, 30);
         EXPECT_EQ(t.clk.start_time_ref, 0.0);  // the hour card completes the start
       }},
      {{"STARTING_JDATE"},
       "21032",
       [](const Target& t) {
         // As tested, year digits 21 give 1921 while 07 and 20 give years in the 2000s. Day 32 is
         // 1 February.
         EXPECT_EQ(t.clk.start_year, 1921);
         EXPECT_EQ(t.clk.start_month, 2);
         EXPECT_EQ(t.clk.start_day, 1);
       }},
      {{"STARTING_JDATE"},
       "20060",
       [](const Target& t) {
         // 2020 is a leap year, so day 60 is 29 February rather than 1 March.
         EXPECT_EQ(t.clk.start_year, 2020);
         EXPECT_EQ(t.clk.start_month, 2);
         EXPECT_EQ(t.clk.start_day, 29);
       }},
      {{"DURATION_RUN", "SIMULATION_DURATION"},
       "48",
       [](const Target& t) {
         // The duration is kept in hours, and the end time in seconds: 48 × 3600 = 172800.
         EXPECT_EQ(t.clk.simulation_duration, 48.0);
         EXPECT_EQ(t.clk.end_time_sec, 172800.0);
       }},
      {{"SIMULATION_DURATION"},
       "2 days",
       [](const Target& t) { EXPECT_DOUBLE_EQ(t.clk.simulation_duration, 48.0); }},
      {{"DURATION_RAMP", "RAMP_DURATION"},
       "1",
       [](const Target& t) { EXPECT_DOUBLE_EQ(t.clk.ramp_duration, 24.0); }},
      {{"RAMP_DURATION"},
       "6 hrs",
       [](const Target& t) { EXPECT_DOUBLE_EQ(t.clk.ramp_duration, 6.0); }},
      // Kept, though no step of the implicit scheme uses them: the reader says so.
      {{"SPIN_UP_ITERATIONS"},
       "5",
       [](const Target& t) { EXPECT_EQ(t.s.spinup_iterations, 5); },
       "Card SPIN_UP_ITERATIONS has no effect in this program"},
      {{"SPINUP_ITERATIONS"},
       "5",
       [](const Target& t) { EXPECT_EQ(t.s.spinup_iterations, 5); },
       "Card SPINUP_ITERATIONS has no effect in this program"},
      {{"SPINUP_ITERATIONS"},
       "-3",
       [](const Target& t) { EXPECT_EQ(t.s.spinup_iterations, 0); },
       "Card SPINUP_ITERATIONS has no effect"},
  });
}

// Covers the scheme switches, the cards kept only to warn that they have no effect, and the
// fallbacks for unknown or unavailable values. In those cases the test expects the setting the
// reader falls back to, not a refusal.
TEST(HydroCardTable, SchemesAndTurbulence) {
  std::vector<CardCase> table = {
      {{"PREDICTOR_CORRECTOR_SCHEME", "PREDICTOR_CORRECTOR"},
       "ON",
       [](const Target& t) { EXPECT_TRUE(t.s.predictor_corrector); }},
      {{"USE_ADVECTION_TERMS"},
       "OFF",
       [](const Target& t) { EXPECT_EQ(t.s.advection_scheme, adv_none); },
       "Turning off advection"},
      // A switch in any case, as every other switch.
      {{"USE_ADVECTION_TERMS"},
       "off",
       [](const Target& t) { EXPECT_EQ(t.s.advection_scheme, adv_none); },
       "Turning off advection"},
      {{"USE_ADVECTION_TERMS"},
       "ON",
       [](const Target& t) { EXPECT_EQ(t.s.advection_scheme, adv_exponential); }},
      {{"USE_MIXING_TERMS"},
       "OFF",
       [](const Target& t) {
         // Switching mixing off selects the constant model and zeroes its viscosity, so no
         // diffusion term remains.
         EXPECT_EQ(t.s.turb_model, turb_constant);
         EXPECT_EQ(t.s.eddy_visc_const, 0.0);
       },
       "Turning off diffusion"},
      {{"USE_MIXING_TERMS"},
       "ON",
       [](const Target& t) { EXPECT_EQ(t.s.turb_model, turb_subgrid); }},
      {{"TURBULENCE_MODEL"},
       "SUBGRID_MODEL",
       [](const Target& t) { EXPECT_EQ(t.s.turb_model, turb_subgrid); },
       "Invalid turbulence model"},
      {{"EDDY_VISCOSITY_CONSTANT"},
       "0.01",
       [](const Target& t) { EXPECT_EQ(t.s.eddy_visc_const, 0.01); }},
      {{"EDDY_VISCOSITY_BOTTOM"},
       "0.08",
       [](const Target& t) { EXPECT_EQ(t.s.eddy_coef_bottom, 0.08); }},
      {{"EDDY_VISCOSITY_HORIZONTAL", "EDDY_VISCOSITY_HORIZ"},
       "0.3",
       [](const Target& t) { EXPECT_EQ(t.s.eddy_coef_horiz, 0.3); }},
      {{"EDDY_VISCOSITY_WAVE"}, "0.6", [](const Target& t) { EXPECT_EQ(t.s.eddy_coef_wave, 0.6); }},
      {{"EDDY_VISCOSITY_BREAKING", "VISCOSITY_COEF_WAVE_BREAKING"},
       "0.2",
       [](const Target& t) { EXPECT_EQ(t.s.eddy_coef_breaking, 0.2); }},
      {{"EDDY_VISCOSITY_MAX_LIMIT", "EDDY_VISCOSITY_MAX", "EDDY_VISCOSITY_MAXIMUM"},
       "15",
       [](const Target& t) { EXPECT_EQ(t.s.eddy_visc_max, 15.0); }},
      {{"EDDY_VISCOSITY_CROSS_DIFFUSION"},
       "ON",
       [](const Target& t) { EXPECT_TRUE(t.s.cross_diffusion); },
       "Card EDDY_VISCOSITY_CROSS_DIFFUSION has no effect in this program"},
      {{"CROSS_DIFFUSION"},
       "ON",
       [](const Target& t) { EXPECT_TRUE(t.s.cross_diffusion); },
       "Card CROSS_DIFFUSION has no effect in this program"},
      {{"CROSS_DIFFUSION"}, "OFF", [](const Target& t) { EXPECT_FALSE(t.s.cross_diffusion); }},
      {{"WAVE_FLUX", "WAVE_MASS_FLUX", "STOKES_VELOCITY", "STOKES_VELOCITIES", "WAVE_VOLUME_FLUX",
        "WAVE_TRANSPORT_VELOCITY"},
       "ON",
       [](const Target& t) { EXPECT_TRUE(t.s.wave_transport_velocity); }},
      {{"ROLLER_MASS_FLUX", "ROLLER_VOLUME_FLUX", "ROLLER_FLUX_VELOCITY"},
       "ON",
       [](const Target& t) { EXPECT_TRUE(t.s.roller_flux_velocity); }},
      {{"SOLUTION_SCHEME"}, "IMPLICIT", [](const Target& t) { EXPECT_EQ(t.s.solution_scheme, 0); }},
      // Only the implicit scheme exists: the others run implicit, with a warning naming them.
      {{"SOLUTION_SCHEME"},
       "EXPLICIT",
       [](const Target& t) { EXPECT_EQ(t.s.solution_scheme, 0); },
       "Solution scheme not available: EXPLICIT"},
      {{"SOLUTION_SCHEME"},
       "SEMI-IMPLICIT",
       [](const Target& t) { EXPECT_EQ(t.s.solution_scheme, 0); },
       "Solution scheme not available: SEMI-IMPLICIT"},
      {{"SOLUTION_SCHEME"},
       "CRANK",
       [](const Target& t) { EXPECT_EQ(t.s.solution_scheme, 0); },
       "Unknown value on card SOLUTION_SCHEME: CRANK"},
      // The explicit scheme's own cards are kept and said to have no effect.
      {{"RIEMANN_SOLVER"},
       "ROE",
       [](const Target& t) { EXPECT_EQ(t.s.riemann_solver, 1); },
       "Card RIEMANN_SOLVER has no effect in this program"},
      {{"RIEMANN_SOLVER"},
       "HLLC",
       [](const Target& t) { EXPECT_EQ(t.s.riemann_solver, 3); },
       "Card RIEMANN_SOLVER has no effect in this program"},
      {{"RIEMANN_SOLVER"},
       "roe",
       [](const Target& t) { EXPECT_EQ(t.s.riemann_solver, 2); },
       "Unknown value on card RIEMANN_SOLVER: roe"},
      {{"EXPLICIT_ORDER"},
       "0",
       [](const Target& t) { EXPECT_EQ(t.s.explicit_order, 1); },
       "Card EXPLICIT_ORDER has no effect in this program"},
      {{"EXPLICIT_SOLUTION_ORDER"},
       "0",
       [](const Target& t) { EXPECT_EQ(t.s.explicit_order, 1); },
       "Card EXPLICIT_SOLUTION_ORDER has no effect in this program"},
      {{"EXPLICIT_ORDER"},
       "7",
       [](const Target& t) { EXPECT_EQ(t.s.explicit_order, 2); },
       "Card EXPLICIT_ORDER has no effect"},
      {{"EXPLICIT_ORDER"},
       "2",
       [](const Target& t) { EXPECT_EQ(t.s.explicit_order, 2); },
       "Card EXPLICIT_ORDER has no effect"},
      {{"ADVECTION_SCHEME"},
       "NONE",
       [](const Target& t) { EXPECT_EQ(t.s.advection_scheme, adv_none); },
       "Turning off advection"},
      {{"ADVECTION_SCHEME"},
       "HLPA_SCHEME",
       [](const Target& t) { EXPECT_EQ(t.s.advection_scheme, adv_exponential); },
       "Unknown value on card ADVECTION_SCHEME: HLPA_SCHEME"},
      {{"TEMPORAL_SCHEME", "IMPLICIT_SCHEME"},
       "THREE-LEVEL",
       [](const Target& t) { EXPECT_EQ(t.s.implicit_weighting_factor, 1.0); }},
      {{"TEMPORAL_SCHEME"},
       "TWO-LEVEL",
       [](const Target& t) { EXPECT_EQ(t.s.implicit_weighting_factor, 0.0); }},
      {{"IMPLICIT_WEIGHTING_FACTOR"},
       "1.5",
       [](const Target& t) { EXPECT_EQ(t.s.implicit_weighting_factor, 1.0); }},
      {{"IMPLICIT_WEIGHTING_FACTOR"},
       "-0.2",
       [](const Target& t) { EXPECT_EQ(t.s.implicit_weighting_factor, 0.0); }},
      {{"IMPLICIT_WEIGHTING_FACTOR"},
       "0.5",
       [](const Target& t) { EXPECT_EQ(t.s.implicit_weighting_factor, 0.5); }},
      {{"SKEWNESS_CORRECTION"},
       "OFF",
       [](const Target& t) { EXPECT_FALSE(t.s.skewness_correction); }},
      {{"VOLUME_CONSERVATION_CORRECTION"},
       "ON",
       [](const Target& t) { EXPECT_TRUE(t.s.volume_correction); },
       "Card VOLUME_CONSERVATION_CORRECTION has no effect in this program"},
      {{"VOLUME_CORRECTION"},
       "ON",
       [](const Target& t) { EXPECT_TRUE(t.s.volume_correction); },
       "Card VOLUME_CORRECTION has no effect in this program"},
      {{"WATER_VOLUME_CORRECTION"},
       "ON",
       [](const Target& t) { EXPECT_TRUE(t.s.volume_correction); },
       "Card WATER_VOLUME_CORRECTION has no effect in this program"},
      // Read, but no step averages the columns: the reader says so rather than nothing.
      {{"MAKE_FLOW_1D"},
       "T",
       [](const Target& t) { EXPECT_TRUE(t.s.make_flow_1d); },
       "MAKE_FLOW_1D is read but not applied"},
      {{"MAKE_FLOW_1D"},
       ".true.",
       [](const Target& t) { EXPECT_TRUE(t.s.make_flow_1d); },
       "MAKE_FLOW_1D is read but not applied"},
      {{"MAKE_FLOW_1D"}, "F", [](const Target& t) { EXPECT_FALSE(t.s.make_flow_1d); }},
      {{"WATER_BALANCE", "WATER_VOLUME_BALANCE"},
       "ON",
       [](const Target& t) { EXPECT_TRUE(t.s.water_balance); }},
  };
  // Each spelling with the turb_model code it must give; hyphen and underscore forms map to the
  // same code, e.g. SUBGRID-WU and SUBGRID_WU both give 3.
  const std::vector<std::pair<std::string, int>> models = {
      {"CONSTANT", 0},   {"FALCONER", 1},      {"PARABOLIC", 2},     {"SUBGRID-WU", 3},
      {"SUBGRID_WU", 3}, {"MIXING-LENGTH", 4}, {"MIXING_LENGTH", 4}, {"MIXING", 4},
      {"SUBGRID", 5},    {"SUBGRID-V2", 5}};
  // Adds one table case per spelling, each expecting its own code.
  for (const auto& [word, model] : models) {
    const int code = model;  // a lambda captures a variable, not a structured binding
    table.push_back(
        {{"TURBULENCE_MODEL"}, word, [code](const Target& t) { EXPECT_EQ(t.s.turb_model, code); }});
  }
  // Codes from 1 up to, but not including, adv_minmod must be accepted under their
  // advection_scheme_name entry and kept as given. Code 0 is not offered by this loop.
  for (int code = 1; code < adv_minmod; ++code) {
    table.push_back({{"ADVECTION_SCHEME"},
                     std::string(advection_scheme_name[static_cast<size_t>(code)]),
                     [code](const Target& t) { EXPECT_EQ(t.s.advection_scheme, code); }});
  }
  // MINMOD to SMART have no scheme of their own: they run as UPWIND, and say so.
  for (int code = adv_minmod; code < n_advection_schemes; ++code) {
    // The name is kept outside the lambda because it is only needed in the expected warning; the
    // check captures nothing.
    const std::string name(advection_scheme_name[static_cast<size_t>(code)]);
    table.push_back(
        {{"ADVECTION_SCHEME"},
         name,
         [](const Target& t) { EXPECT_EQ(t.s.advection_scheme, adv_upwind); },
         "Convection scheme not available: " + name + "\n  Scheme used instead: UPWIND"});
  }
  // The table is built in code so that it grows with the list of scheme names.
  run_table(table);
}

TEST(HydroCardTable, SolverResidualsLimitsAndOther) {
  // Read once, so the thread check compares against the same core count the cards see on this
  // host.
  const int procs = omp_get_num_procs();
  std::vector<CardCase> table = {
      {{"HYDRO_MAX_ITERATIONS", "HYDRO_MAX_ITER", "SOLVER_MAX_ITER"},
       "40",
       [](const Target& t) {
         // Both the iteration limit and its _in copy take the value.
         EXPECT_EQ(t.s.hydro_max_iter, 40);
         EXPECT_EQ(t.s.hydro_max_iter_in, 40);
       }},
      {{"MATRIX_SOLVER", "SOLVER_TYPE"},
       "GAUSS-SEIDEL",
       [](const Target& t) { EXPECT_EQ(t.ss.solver_type, solver_gauss_seidel); }},
      {{"MATRIX_SOLVER"},
       "ICCGSTAB",
       [](const Target& t) { EXPECT_EQ(t.ss.solver_type, solver_iccgstab); }},
      // Underscores where the name has hyphens: the solver stays, with a warning.
      {{"MATRIX_SOLVER"},
       "GAUSS_SEIDEL",
       [](const Target& t) { EXPECT_EQ(t.ss.solver_type, solver_gmres); },
       "Unknown matrix solver"},
      {{"PRESSURE_CORRECTION_FACTOR", "PRES_CORR_FAC", "PRES_COR_FAC"},
       "0.3",
       [](const Target& t) { EXPECT_EQ(t.s.pres_corr_fac, 0.3); }},
      {{"PRESSURE_RELAXATION", "PRESSURE_RELAX", "PRES_RELAX"},
       "0.9",
       [](const Target& t) {
         // The pressure card sets only index 7; index 0 must still be 1.0 afterwards.
         EXPECT_EQ(t.ss.relax[7], 0.9);
         EXPECT_EQ(t.ss.relax[0], 1.0);
       }},
      {{"VELOCITY_RELAXATION", "VELOCITY_RELAX", "VEL_RELAX"},
       "0.7",
       [](const Target& t) {
         // The velocity card sets indices 1 and 2; index 3 is expected to keep 0.8.
         EXPECT_EQ(t.ss.relax[1], 0.7);
         EXPECT_EQ(t.ss.relax[2], 0.7);
         EXPECT_EQ(t.ss.relax[3], 0.8);
       }},
      {{"SUCCESSIVE_OVER_RELAXATION_CONSTANT", "SOR_CONSTANT"},
       "1.5",
       [](const Target& t) { EXPECT_EQ(t.ss.sor_constant, 1.5); }},
      {{"PRESSURE_ITERATIONS", "PRESSURE_ITER", "PRES_ITER", "PRESS_ITER"},
       "25",
       [](const Target& t) {
         // Only index 0 is set; iter_in[1] stays 0, so the velocity slots are untouched.
         EXPECT_EQ(t.ss.iter[0], 25);
         EXPECT_EQ(t.ss.iter_in[0], 25);
         EXPECT_EQ(t.ss.iter_in[1], 0);
       }},
      {{"VELOCITY_ITERATIONS", "VELOCITY_ITER", "VEL_ITER"},
       "8",
       [](const Target& t) {
         // Both velocity slots take the count in iter and in iter_in, while the pressure slot
         // stays 0.
         EXPECT_EQ(t.ss.iter[1], 8);
         EXPECT_EQ(t.ss.iter[2], 8);
         EXPECT_EQ(t.ss.iter_in[1], 8);
         EXPECT_EQ(t.ss.iter_in[2], 8);
         EXPECT_EQ(t.ss.iter_in[0], 0);
       }},
      {{"PRESSURE_MAX_RESIDUAL", "PRES_MAX_RES"},
       "0.002",
       [](const Target& t) { EXPECT_EQ(t.s.pres_max_res, 0.002); }},
      {{"PRESSURE_TARGET_RESIDUAL", "PRES_TARGET_RES"},
       "2e-4",
       [](const Target& t) { EXPECT_EQ(t.s.pres_target_res, 2e-4); }},
      {{"PRESSURE_MIN_RESIDUAL", "PRES_MIN_RES"},
       "1e-9",
       [](const Target& t) { EXPECT_EQ(t.s.pres_min_res, 1e-9); }},
      {{"VELOCITY_MAX_RESIDUAL", "VEL_MAX_RES"},
       "0.02",
       [](const Target& t) { EXPECT_EQ(t.s.vel_max_res, 0.02); }},
      {{"VELOCITY_TARGET_RESIDUAL", "VEL_TARGET_RES"},
       "0.002",
       [](const Target& t) { EXPECT_EQ(t.s.vel_target_res, 0.002); }},
      {{"VELOCITY_MIN_RESIDUAL", "VEL_MIN_RES"},
       "1e-8",
       [](const Target& t) { EXPECT_EQ(t.s.vel_min_res, 1e-8); }},
      {{"VELOCITY_MAX", "VELOCITY_MAXIMUM"},
       "-5",
       [](const Target& t) { EXPECT_EQ(t.s.vel_max, 5.0); }},
      {{"VELOCITY_MAX"}, "3.6 km/h", [](const Target& t) { EXPECT_DOUBLE_EQ(t.s.vel_max, 1.0); }},
      {{"WSE_MAX", "WATER_SURFACE_ELEVATION_MAXIMUM", "WATER_LEVEL_MAX", "WATER_LEVEL_MAXIMUM"},
       "-3",
       [](const Target& t) { EXPECT_DOUBLE_EQ(t.s.wse_max, 29.43); }},
      {{"WSE_MAX"}, "10 ft", [](const Target& t) { EXPECT_DOUBLE_EQ(t.s.wse_max, 3.048 * 9.81); }},
      {{"NUM_THREADS", "OPENMP_THREADS"},
       "64",
       [procs](const Target& t) {
         // max_threads records the core count, and num_threads is capped by it: 64 on an 8-core
         // host gives 8.
         EXPECT_EQ(t.s.max_threads, procs);
         EXPECT_EQ(t.s.num_threads, std::min(64, procs));
       }},
      {{"NUM_THREADS"}, "1", [](const Target& t) { EXPECT_EQ(t.s.num_threads, 1); }},
      // No thread count below one: the loops would otherwise take every core.
      {{"NUM_THREADS", "OPENMP_THREADS"},
       "0",
       [](const Target& t) { EXPECT_EQ(t.s.num_threads, 1); },
       "Invalid number of threads"},
      {{"NUM_THREADS"},
       "-2",
       [](const Target& t) { EXPECT_EQ(t.s.num_threads, 1); },
       "Invalid number of threads"},
      {{"PARAMS_FILE"},
       "params.txt",
       [](const Target& t) { EXPECT_EQ(t.rc.input_file_buf, "/cases/bay/params.txt"); }},
      {{"PARAMS_FILE"},
       "/data/params.txt",
       [](const Target& t) { EXPECT_EQ(t.rc.input_file_buf, "/data/params.txt"); }},
      {{"2D_MODE"}, "", [](const Target& t) { EXPECT_EQ(t.s.grav, 9.81); }},
  };
  // Runs every case and every synonym, each with fresh state.
  run_table(table);
}

// A switch is ON or OFF: another word stops the run naming the card and the value, where the
// default would have run without the term asked for.
TEST_F(HydroCards, SwitchesTakeOnlyOnOrOff) {
  // "0N" begins with a zero, not a letter O; like YES and MAYBE it must be refused, not treated as
  // ON.
  for (const char* line : {"WATER_PONDING MAYBE", "WATER_PONDING 0N", "WATER_PONDING YES",
                           "USE_ADVECTION_TERMS OFFSET", "USE_MIXING_TERMS YES"}) {
    const std::string screen = fatal(line);
    // The value is everything after the first space, e.g. "OFFSET" from "USE_ADVECTION_TERMS
    // OFFSET"; the message must quote it after a colon.
    const std::string value = std::string(line).substr(std::string(line).find(' ') + 1);
    EXPECT_NE(screen.find(": " + value), std::string::npos) << screen;
    EXPECT_NE(screen.find("The value must be either ON or OFF"), std::string::npos) << screen;
  }
}

// Another component's keyword, a near-miss with an extra letter, and a lower-case keyword are all
// declined.
TEST_F(HydroCards, CardsOfOtherComponentsAreLeftAlone) {
  for (const char* line :
       {"GRID_FILE bay.cart", "MANNINGS_N 0.025", "HYDRO_TIMESTEPS 60", "hydro_timestep 60"}) {
    // A false return means the card is left for another reader.
    EXPECT_FALSE(offer(line)) << line;
  }
  // Declined lines must change nothing and print nothing: dt stays 0 and the screen is empty.
  EXPECT_EQ(t.clk.dt, 0.0);
  EXPECT_TRUE(cd.screen().empty());
}

TEST_F(HydroCards, StartHourCompletesAJulianStartDate) {
  // 14005 is day 5 of 2014, i.e. 5 January.
  ASSERT_TRUE(offer("STARTING_JDATE 14005"));
  // A minute set beforehand must be cleared: the hour card sets minute and second to 0.
  t.clk.start_minute = 30;
  ASSERT_TRUE(offer("STARTING_JDATE_HOUR 3"));
  EXPECT_EQ(t.clk.start_hour, 3);
  EXPECT_EQ(t.clk.start_minute, 0);
  EXPECT_EQ(t.clk.start_second, 0);
  // 2014-01-05 03:00:00
  EXPECT_NEAR(t.clk.start_time_ref, 41644.125, 1e-9);
  // 4 full days plus 3 hours is 99 hours from the start of the year.
  EXPECT_NEAR(t.clk.bnd_time_ref, 4 * 24 + 3, 1e-7);
}

// WSE_MAX is multiplied by the gravity in force when it is read. 2 × 9.81 = 19.62 stays after
// GRAVITY 10, while WATER_LEVEL_MAX read afterwards gives 2 × 10 = 20.
TEST_F(HydroCards, WaterLevelLimitTakesTheGravityInForce) {
  ASSERT_TRUE(offer("WSE_MAX 2"));
  ASSERT_TRUE(offer("GRAVITY 10"));
  EXPECT_DOUBLE_EQ(t.s.wse_max, 19.62);
  ASSERT_TRUE(offer("WATER_LEVEL_MAX 2"));
  EXPECT_DOUBLE_EQ(t.s.wse_max, 20.0);
}

// Synonyms overwrite each other, and USE_MIXING_TERMS OFF overrides a turbulence model chosen
// earlier.
TEST_F(HydroCards, TheLastCardOfAKindWins) {
  ASSERT_TRUE(offer("MATRIX_SOLVER SIP"));
  ASSERT_TRUE(offer("SOLVER_TYPE BICGSTAB"));
  EXPECT_EQ(t.ss.solver_type, solver_bicgstab);
  ASSERT_TRUE(offer("TURBULENCE_MODEL FALCONER"));
  ASSERT_TRUE(offer("USE_MIXING_TERMS OFF"));
  EXPECT_EQ(t.s.turb_model, turb_constant);
}

// Each line must end the run, and the screen must contain its message fragment. The step limit
// lies between 1e-7, which is refused, and 1e-6, which the time table accepts. 1e307 days is
// finite but is about 2.4e308 in hours, which is beyond a double.
TEST_F(HydroCards, BadValuesStopTheRun) {
  struct Bad {
    std::string line;
    std::string message;
  };
  // Bad values cover each kind of check: range, sign, format, missing value, unknown unit and
  // overflow.
  for (const Bad& b : std::vector<Bad>{
           {"HYDRO_TIMESTEP 0.0000001", "ERROR: Invalid time step:\n1e-07"},
           {"HYDRO_TIMESTEP -60", "ERROR: Invalid time step:\n-60"},
           {"HYDRO_TIMESTEP", "Missing Card Value"},
           {"HYDRO_TIMESTEP 60 furlongs", "Unknown unit on card HYDRO_TIMESTEP: furlongs"},
           {"DRYING_DEPTH 0", "ERROR: Invalid drying depth: 0"},
           {"DRYING_DEPTH -0.1", "ERROR: Invalid drying depth: -0.1"},
           {"GRAVITY 0", "Gravity must be positive"},
           {"WATER_DENSITY -1000", "The water density must be positive"},
           {"STARTING_DATE_TIME 2014/01/05",
            "ERROR: Could not read date:\nSTARTING_DATE_TIME 2014/01/05"},
           {"STARTING_JDATE 7150", "YYDDD"},
           {"STARTING_JDATE 0715x", "YYDDD"},
           {"STARTING_JDATE 07000", "Invalid Julien Day"},
           {"MAKE_FLOW_1D X", "The value must be T or F"},
           {"EDDY_VISCOSITY_CONSTANT abc", "Invalid Card Value"},
           {"NUM_THREADS 2.5", "Invalid Card Value"},
           {"TURBULENCE_MODEL", "Missing Card Value"},
           // Numbers beyond the range of a double are not read as infinities.
           {"HYDRO_TIMESTEP 1e400 sec", "HYDRO_TIMESTEP 1e400 sec\n  Invalid Card Value"},
           {"SIMULATION_DURATION 1e400 hrs", "SIMULATION_DURATION 1e400 hrs\n  Invalid Card Value"},
           {"GRAVITY 1e400", "GRAVITY 1e400\n  Invalid Card Value"},
           {"RAMP_DURATION 1e400", "RAMP_DURATION 1e400\n  Invalid Card Value"},
           {"HYDRO_TIMESTEP -1e400", "Invalid Card Value"},
           // Finite in the card's unit, beyond a double in the one kept.
           {"SIMULATION_DURATION 1e307 days", "Value out of range in the unit wanted"},
           // Values with no meaning.
           {"SIMULATION_DURATION -1", "SIMULATION_DURATION -1\n  The duration cannot be negative"},
           {"HYDRO_MAX_ITERATIONS -1",
            "HYDRO_MAX_ITERATIONS -1\n  The number of iterations cannot be negative"},
           {"STARTING_JDATE_HOUR 2147483647", "The hour must lie between 0 and 23"},
           {"STARTING_JDATE_HOUR 24", "The hour must lie between 0 and 23"},
           {"STARTING_JDATE_HOUR -1", "The hour must lie between 0 and 23"},
           {"MIN_DEPTH -1", "MIN_DEPTH -1\n  The depth cannot be negative"},
           {"DRYING_DEPTH_ONE_CELL -0.5 m", "The depth cannot be negative"},
           {"WATER_TEMPERATURE -2147483648", "The temperature must lie between -10 and 100 C"},
           {"WATER_TEMPERATURE 1e308", "The temperature must lie between -10 and 100 C"},
           {"EDDY_VISCOSITY_CONSTANT 1e308",
            "The eddy viscosity must lie between 0 and 10000 m^2/s"},
           {"EDDY_VISCOSITY_CONSTANT -0.1", "The eddy viscosity must lie between"},
       }) {
    // Each line gets its own fatal() call, which clears the screen first, so the message search
    // cannot match text from an earlier line.
    const std::string screen = fatal(b.line);
    EXPECT_NE(screen.find(b.message), std::string::npos) << b.line << "\n" << screen;
  }
}

}  // namespace
}  // namespace kav
