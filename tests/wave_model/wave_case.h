#pragma once
// A small wave model case written into a folder of its own: simulation file, options, depth grid
// and spectrum file, which a test changes before it runs the start-up.
#include <gtest/gtest.h>

#include <string>

#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"
#include "wave_model/wave_model.h"

namespace kav::testing {

// A depth file of ni by nj cells of 10 m, all `h` deep, rows from the last to the first.
inline std::string depth_text(int ni, int nj, double h, const std::string& extra = " 10.0") {
  std::string s = std::to_string(ni) + " " + std::to_string(nj) + extra + "\n";
  for (int j = nj; j >= 1; --j) {
    for (int i = 1; i <= ni; ++i) s += std::to_string(h) + " ";
    s += "\n";
  }
  return s;
}

inline const char* kSpec3x2 = "3 2\n0.05 0.1 0.15\n";

struct WaveCase {
  TempDir t;
  CapturedDiag q;
  WaveModel w;
  WaveRunContext ctx;
  WaveCase() {
    t.write("case.sim", "KAV       0.0 0.0 0.0\n");
    t.write("options.std", "1 0 0 0 0\n");
    t.write("dep.in", depth_text(4, 3, 5.0));
    t.write("spec.in", kSpec3x2);
    ctx.run_mode = 1;
    ctx.work_dir = t.dir();
    ctx.sim_arg = t.file("case.sim");
  }
  void start() { wave_model_start(w, ctx, q.d); }
  // The start-up stops: the message it gives.
  std::string stop() {
    EXPECT_THROW(start(), FatalError);
    return q.screen();
  }
  std::string screen() const { return q.screen(); }
};

// A model without start-up: a grid of ni by nj cells 10 m wide, all `h` deep, with a spectrum
// header of `nf` frequencies (0.05 Hz apart from 0.05) and `nd` directions, reset for a pass.
inline void bare_grid(WaveModel& w, int ni, int nj, double h, int nf = 5, int nd = 7) {
  w.wave_ni = ni;
  w.wave_nj = nj;
  for (auto* a : {&w.wave_depth, &w.wave_grid_aux, &w.wave_eta_in, &w.wave_eta, &w.wave_curr_u,
                  &w.wave_curr_v, &w.wave_fref, &w.wave_bref})
    a->resize(ni + 1, nj + 1, 0.0);
  w.wave_depth.fill(h);
  w.wave_dx.resize(ni + 1, 10.0);
  w.wave_dy.resize(nj + 1, 10.0);
  w.wave_len_x = 10.0 * ni;
  w.wave_len_y = 10.0 * nj;
  w.wave_bnd_depth_min = h;
  w.wave_nf_in = nf;
  w.wave_nd = nd;
  w.wave_freq_in.clear();
  for (int k = 1; k <= nf; ++k) w.wave_freq_in.push_back(0.05 * k);
  CapturedDiag q;
  WaveRunContext ctx;
  wave_pass_reset(w, ctx, q.d);
}

// The number that follows `label` on the screen (the first such line).
inline double value_after(const std::string& text, const std::string& label) {
  const size_t p = text.find(label);
  if (p == std::string::npos) return -1e300;
  return std::stod(text.substr(p + label.size()));
}

inline bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace kav::testing
