// The "Hydrodynamics" block of the run summary, line by line.
#include <gtest/gtest.h>
#include <omp.h>

#include <string>
#include <vector>

#include "flow/hydro.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using kav::testing::CapturedDiag;
using kav::testing::TempDir;

class HydroPrint : public ::testing::Test {
 protected:
  // tmp and grid are declared before cd, and members are built in declaration order, so the
  // temporary directory exists before cd is told the path of its diagnostic file.
  HydroPrint() : grid(testing::drawn_grid({"55", "55"})), cd({}, tmp.file("KAV_DIAG.txt")) {}

  void card(const std::string& line) {
    // Each card is read against a freshly written empty control file. The assertion fails the test
    // if hydro_cards does not accept the line.
    ControlFile cf(cd.diag, tmp.write("c.kvcards", ""));
    ASSERT_TRUE(hydro_cards(s, clk, ss, rc, cd.diag, make_card(line), cf)) << line;
  }
  // Sets up on the grid and prints the block; returns what reached the screen.
  std::string print(int der_method, int der_limiter) {
    // Running hydro_init first means the block shows derived values such as the ramp, hmin and the
    // computed density. The screen is cleared after it so that only the printed block is returned.
    hydro_init(s, f, clk, ss, gs, grid.g, flow_links_from_strings(grid.g, {}), cd.diag);
    cd.out.str("");
    // der_method and der_limiter go straight to the printer: 2 and 0 print CBGGCR and NONE, and 6
    // and 3 print CBWLSFS and VAN_ALBADA.
    hydro_print(s, clk, ss, rc, gs.latitude_average, der_method, der_limiter, cd.diag);
    return cd.screen();
  }

  TempDir tmp;
  testing::DrawnGrid grid;
  CapturedDiag cd;
  HydroSettings s;
  FlowState f;
  RunClock clk;
  SolverSettings ss;
  GridSettings gs;
  RunControl rc;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string r;
  // Every line, the last one included, ends in a newline, just as the printer ends its last
  // record.
  for (const auto& l : lines) r += l + "\n";
  return r;
}

TEST_F(HydroPrint, Defaults) {
  // With run mode 2 no wave lines appear. Only the step is given, so the duration is 0 and the
  // ramp is one 60 s step, 0.017 h. The default thread setting of 0 prints as 0 while one thread
  // is in use.
  rc.run_mode = 2;
  card("HYDRO_TIMESTEP 60");
  const std::string screen = print(2, 0);
  EXPECT_EQ(screen,
            joined({
                "",
                "Hydrodynamics",
                "  Water Properties:",
                "    Temperature:                15.00 deg C",
                "    Salinity:                   35.00 ppt",
                "      Note: Used for constant viscosity and density if not specified",
                "    Density:                    1025.97 kg/m^3",
                "    Kinematic Viscosity:        1.181E-06 m^2/s",
                "  Timing",
                "    Simulation Start Time:         0-00-00 00:00:00 UTC",
                "    Hydrodynamic time step:       60.000 sec",
                "         Note: Same time step for sediment, morphology change and salinity",
                "    Simulation Duration:          0.000 hours",
                "    Ramp Duration:               0.017 hours",
                "  Wetting and Drying",
                "    Drying Depth:               0.050 m",
                "    Water Ponding:              OFF",
                "    Narrow Channels:            OFF",
                "  Coriolis Approximation:       F-PLANE",
                "    Average Latitude:            0.000 deg",
                "    Constant Value:             0.000E+00 1/s",
                "  Turbulence Model:             SUBGRID",
                "    Coefficients",
                "    Constant:                   1.000E-06",
                "    Current Bottom Shear:       0.067",
                "    Current Horizontal Shear:   0.200",
                "  Numerical Methods",
                "    Solution Scheme:            IMPLICIT",
                "    Temporal Scheme:            TWO-LEVEL",
                "    Advection Scheme:           EXPONENTIAL",
                "    Matrix Solver:              GMRES",
                "    Maximum Solver Iterations:   20",
                "    Pressure Iterations:         20",
                "    Velocity Iterations:          5",
                "    Pressure Relaxation:         1.000",
                "    Velocity Relaxation:         0.800",
                "    Pressure Max Residual:       1.00E-03",
                "    Pressure Target Residual:    1.00E-04",
                "    Pressure Min Residual:       1.00E-08",
                "    Velocity Max Residual:       1.00E-02",
                "    Velocity Target Residual:    1.00E-03",
                "    Velocity Min Residual:       1.00E-07",
                "    Water Level Max:             20.000 m",
                "    Velocity Max:                10.000 m/s",
                "    Skewness Correction:        OFF",
                "    Slope Limiter:              NONE",
                "    Spatial Derivative Scheme:  CBGGCR",
                "    Maximum Number of Threads:    0",
                "    Number of Threads used:       1",
            }));
  // The diagnostic file gets the same block.
  EXPECT_EQ(kav::testing::read_file(tmp.file("KAV_DIAG.txt")), screen);
}

TEST_F(HydroPrint, EveryOptionChanged) {
  // Run mode 3 brings in the wave mass-flux lines. Because density and viscosity are both given,
  // the salinity line and its note drop out of the block.
  rc.run_mode = 3;
  gs.latitude_average = 30.0;
  grid.g.nfaces = grid.g.ncells;  // as on a mesh, where the skewness correction stays
  for (const char* line : {"WATER_DENSITY 1020",
                           "WATER_KINMATIC_VISCOSITY 1.2e-6",
                           "WATER_TEMPERATURE 20",
                           "HYDRO_TIMESTEP 0.5",
                           "STARTING_DATE_TIME 2014-01-05 03:04:05",
                           "SIMULATION_DURATION 48",
                           "RAMP_DURATION 6 hrs",
                           "DRYING_DEPTH 0.1",
                           "WATER_PONDING ON",
                           "NARROW_CHANNELS ON",
                           "ONE_CELL_DRYING_DEPTH 0.3",
                           "TWO_CELL_DRYING_DEPTH 0.15",
                           "WAVE_MASS_FLUX ON",
                           "ROLLER_MASS_FLUX ON",
                           "CORIOLIS_APPROXIMATION BETA",
                           "TURBULENCE_MODEL SUBGRID-WU",
                           "EDDY_VISCOSITY_CONSTANT 0.001",
                           "EDDY_VISCOSITY_BOTTOM 0.08",
                           "EDDY_VISCOSITY_HORIZONTAL 0.3",
                           "EDDY_VISCOSITY_WAVE 0.6",
                           "EDDY_VISCOSITY_BREAKING 0.2",
                           "IMPLICIT_WEIGHTING_FACTOR 0.75",
                           "ADVECTION_SCHEME HYBRID",
                           "MATRIX_SOLVER HYBRID",
                           "SOR_CONSTANT 1.5",
                           "HYDRO_MAX_ITERATIONS 40",
                           "PRESSURE_ITERATIONS 25",
                           "VELOCITY_ITERATIONS 8",
                           "PRESSURE_RELAXATION 0.9",
                           "VELOCITY_RELAXATION 0.7",
                           "PRES_MAX_RES 0.002",
                           "PRES_TARGET_RES 0.0002",
                           "PRES_MIN_RES 2e-8",
                           "VEL_MAX_RES 0.02",
                           "VEL_TARGET_RES 0.002",
                           "VEL_MIN_RES 2e-7",
                           "WSE_MAX 3",
                           "VELOCITY_MAX 5",
                           "NUM_THREADS 2"}) {
    card(line);
  }
  // A 0.5 s step under the implicit scheme adds a warning. The central Coriolis value is
  // 1.4544411e-4 * sin(30 deg) = 7.272E-05.
  const std::string screen = print(6, 3);
  // The processor count is right-aligned in three columns by keeping the last three characters of
  // two spaces plus the number.
  std::string threads = "  " + std::to_string(omp_get_num_procs());
  threads = threads.substr(threads.size() - 3);
  // The requested two threads are expected to show as used only on machines with at least two
  // processors.
  const std::string used = std::string("  ") + (omp_get_num_procs() >= 2 ? "2" : "1");
  // The shared thread count is set back to 1 before the comparisons, so it is restored even when
  // one of them fails.
  omp_set_num_threads(1);
  EXPECT_EQ(screen,
            joined({
                "",
                "Hydrodynamics",
                "  Water Properties:",
                "    Temperature:                20.00 deg C",
                "    Density:                    1020.00 kg/m^3",
                "    Kinematic Viscosity:        1.200E-06 m^2/s",
                "  Timing",
                "    Simulation Start Time:      2014-01-05 03:04:05 UTC",
                "    Hydrodynamic time step:        0.500 sec",
                "         Note: Same time step for sediment, morphology change and salinity",
                "    Simulation Duration:         48.000 hours",
                "    Ramp Duration:               6.000 hours",
                "  Wetting and Drying",
                "    Drying Depth:               0.100 m",
                "    Water Ponding:              ON",
                "    Narrow Channels:            ON",
                "    One-cell Drying Depth:    0.300 m",
                "    Two-cell Drying Depth:    0.150 m",
                "  Wave Mass Flux:               ON",
                "    Roller Mass Flux:           ON",
                "  Coriolis Approximation:       BETA-PLANE",
                "    Average Latitude:           30.000 deg",
                "    Central Value:               7.272E-05 1/s",
                "  Turbulence Model:             SUBGRID-WU",
                "    Coefficients",
                "    Constant:                   1.000E-03",
                "    Current Bottom Shear:       0.080",
                "    Current Horizontal Shear:   0.300",
                "    Wave Bottom Shear:          0.600",
                "    Wave Breaking:              0.200",
                "  Numerical Methods",
                "    Solution Scheme:            IMPLICIT",
                " ",  // free format, so even the empty record opens with its blank
                " WARNING: Extremely small time step for implicit scheme",
                "    Temporal Scheme:            THREE-LEVEL",
                "    Implicit Weighting Factor:  0.750",
                "    Advection Scheme:           HYBRID",
                "    Matrix Solver:              HYBRID",
                "    SOR Constant:               1.500",
                "    Maximum Solver Iterations:   40",
                "    Pressure Iterations:         25",
                "    Velocity Iterations:          8",
                "    Pressure Relaxation:         0.900",
                "    Velocity Relaxation:         0.700",
                "    Pressure Max Residual:       2.00E-03",
                "    Pressure Target Residual:    2.00E-04",
                "    Pressure Min Residual:       2.00E-08",
                "    Velocity Max Residual:       2.00E-02",
                "    Velocity Target Residual:    2.00E-03",
                "    Velocity Min Residual:       2.00E-07",
                "    Water Level Max:              3.000 m",
                "    Velocity Max:                 5.000 m/s",
                "    Skewness Correction:        ON",
                "    Slope Limiter:              VAN_ALBADA",
                "    Spatial Derivative Scheme:  CBWLSFS",
                "    Maximum Number of Threads:  " + threads,
                "    Number of Threads used:     " + used,
            }));
  EXPECT_EQ(kav::testing::read_file(tmp.file("KAV_DIAG.txt")), screen);
}

// The coefficient lines that each turbulence model and the waves add.
TEST_F(HydroPrint, TurbulenceCoefficientsByModel) {
  card("HYDRO_TIMESTEP 60");
  const std::string bottom = "    Current Bottom Shear:";
  const std::string horiz = "    Current Horizontal Shear:";
  const std::string wave = "    Wave Bottom Shear:";
  struct Case {
    int model, run_mode;
    bool bottom, horiz, wave;
  };
  // Each row gives a model, the run mode, and whether the bottom, horizontal and wave coefficient
  // lines should appear. The wave flags also stand for the "Wave Mass Flux: OFF" line, which shows
  // only in run mode 3.
  for (const Case c :
       {Case{turb_constant, 2, false, false, false}, Case{turb_falconer, 2, false, false, false},
        Case{turb_parabolic, 2, true, false, false}, Case{turb_subgrid_wu, 2, true, true, false},
        Case{turb_mixing_length, 3, true, true, true}, Case{turb_subgrid, 3, true, true, true}}) {
    s.turb_model = c.model;
    rc.run_mode = c.run_mode;
    // Every pass reruns hydro_init on the same fixture with only the model and run mode changed.
    const std::string screen = print(2, 0);
    // Failures are labelled with the model's printed name, looked up by its code.
    SCOPED_TRACE(turb_model_name[static_cast<size_t>(c.model)]);
    EXPECT_NE(screen.find("  Turbulence Model:             " +
                          std::string(turb_model_name[static_cast<size_t>(c.model)]) + "\n"),
              std::string::npos);
    EXPECT_EQ(screen.find(bottom) != std::string::npos, c.bottom);
    EXPECT_EQ(screen.find(horiz) != std::string::npos, c.horiz);
    EXPECT_EQ(screen.find(wave) != std::string::npos, c.wave);
    EXPECT_EQ(screen.find("  Wave Mass Flux:               OFF\n") != std::string::npos, c.wave);
  }
}

}  // namespace
}  // namespace kav
