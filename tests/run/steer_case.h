#pragma once
// A coupled case (run mode 3) in a temporary folder: a flow grid and a wave grid over the same
// plane beach, the wave simulation file with its options, depth and spectrum files, and the
// control file naming them; set up by the program's own set-up and stepped as its time loop
// steps.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "flow/flow_case.h"
#include "run/steer_run.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav::test {

// A depth file of the wave model: ni by nj cells of `dx`, depth h(x) at the cell centre x,
// rows from the last to the first.
inline std::string wave_depth_file(int ni, int nj, double dx,
                                   const std::function<double(double)>& h) {
  std::string s = fmt::format("{} {} {}\n", ni, nj, dx);
  for (int j = nj; j >= 1; --j) {
    for (int i = 1; i <= ni; ++i) s += fmt::format("{:.9g} ", h((i - 0.5) * dx));
    s += "\n";
  }
  return s;
}

// A spectrum file of `n` records: 5 frequencies around `fp` (Hz), `bins` direction bins, all
// energy in bin `bin` (the middle one of 7 by default; e, 0.3 e at the other frequencies; e times
// 1 + growth r in record r), daily stamps from 2024-01-01.
inline std::string wave_spectrum_file(int n, double fp, double e0, double growth = 0.0,
                                      int bins = 7, int bin = 4) {
  std::string s = fmt::format("5 {}\n", bins);
  for (int k = -2; k <= 2; ++k) s += fmt::format("{} ", fp + 0.01 * k);
  s += "\n";
  for (int r = 0; r < n; ++r) {
    const double e = e0 * (1.0 + growth * r);
    s += fmt::format("{:04d}{:02d}{:02d}{:02d} 0 0 {} 0\n", 2024, 1 + r / 28, 1 + r % 28, 0, fp);
    for (int k = -2; k <= 2; ++k) {
      for (int m = 1; m <= bins; ++m)
        s += fmt::format("{} ", m == bin ? (k == 0 ? e : 0.3 * e) : 0.0);
      s += "\n";
    }
  }
  return s;
}

// The 25 wave options in their positional form: iprp icur ibk irs kout ibnd iwet ibf iark iarkr
// akap bf ark arkr iwvbk nonln igrav irunup imud iwnd isolv ikora iproc iview iroll.
inline std::string wave_options(int ibk, int ikora) {
  return fmt::format("1 0 {} 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 {} 1 0 0\n", ibk, ikora);
}

// Runs python3 with h5py on `file` (opened read-only as `f`) and the script body; its output,
// "CHECKED" last when the script ran through.
inline std::string run_h5py(const testing::TempDir& t, const std::string& file,
                            const std::string& body) {
  const std::string script = t.write("check.py",
                                     "import sys\nimport h5py\nimport numpy as np\n"
                                     "f = h5py.File(sys.argv[1], 'r')\n" +
                                         body + "\nprint('CHECKED')\n");
  std::string out;
  FILE* p = ::popen(("/usr/bin/python3 '" + script + "' '" + file + "' 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

struct SteerCase {
  SteerCase() {
    sim.diag.out = &out;
    sim.diag.in = &in;
  }

  // The flow grid: nx by ny cells of dx, depth h(x) at the cell centre; the wave grid: the same
  // extent in cells of wdx, placed at (x0, y0) and turned by `azimuth` degrees, as the flow grid
  // is by GRID_ANGLE.
  void beach(int nx, int ny, double dx, const std::function<double(double)>& h, double wdx = 0.0,
             double angle = 0.0) {
    if (wdx <= 0.0) wdx = dx;
    t.write("case.cart", cart_grid(nx, ny, dx, dx, [&](int i, int) { return h((i - 0.5) * dx); }));
    const int wni = static_cast<int>(std::lround(nx * dx / wdx));
    const int wnj = static_cast<int>(std::lround(ny * dx / wdx));
    t.write("dep.in", wave_depth_file(wni, wnj, wdx, h));
    t.write("waves.sim", fmt::format("KAV       {} {} {}\n", 0.0, 0.0, angle));
    // GRID_ANGLE is measured clockwise, the wave grid's azimuth counter-clockwise.
    grid_cards = fmt::format("GRID_FILE case.cart\nGRID_ANGLE {}\n", 360.0 - angle);
  }

  // The same beach as a mesh of quadrilaterals and triangles (node depths h(x)) over a wave grid
  // of square cells of dx.
  void mesh_beach(int nx, int ny, double dx, const std::function<double(double)>& h) {
    t.write("case.2dm", testing::lattice_mesh(nx, ny, dx, [&](int i, int) { return h(dx * i); }));
    t.write("dep.in", wave_depth_file(nx, ny, dx, h));
    t.write("waves.sim", "KAV       0.0 0.0 0.0\n");
    grid_cards = "GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n";
  }

  // Writes the wave options and spectrum and the control file, and runs the program's set-up.
  void setup(const std::string& cards, const std::string& options = "1 0 1 1 0\n",
             const std::string& spectrum = wave_spectrum_file(12, 0.1, 0.5)) {
    t.write("options.std", options);
    t.write("spec.in", spectrum);
    const std::string control =
        t.write("case.kvcards", grid_cards + "WAVE_SIM_FILE " + t.file("waves.sim") + "\n" + cards +
                                    "END_PARAMETERS\n");
    flow_open(sim, control);
  }

  // One step of the time loop; true when it started a wave run.
  bool step() {
    const size_t before = count_runs();
    sim_advance(sim);
    return count_runs() > before;
  }

  size_t count_runs() const {
    const std::string s = out.str();
    size_t n = 0;
    for (size_t p = s.find("*** Starting KAV-Wave run ***"); p != std::string::npos;
         p = s.find("*** Starting KAV-Wave run ***", p + 1))
      ++n;
    return n;
  }

  std::string screen() const { return out.str(); }

  testing::TempDir t;
  std::ostringstream out;
  std::istringstream in;
  Simulation sim;
  FlowModel& m = sim.flow_model;
  std::string grid_cards;
};

}  // namespace kav::test
