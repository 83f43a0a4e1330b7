// One input spectrum and view pass: the work fields reset, the water level and depth the
// spectrum starts from, and the order of the preparation steps.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/fortran_format.h"
#include "core/tokenizer.h"
#include "wave_model/wave_model_internal.h"

namespace kav {

namespace {

// Sizes every per-pass work array; the square fields take the larger grid count plus one, so the
// grid fits in them whichever way it is turned. With wave_ni = 40 and wave_nj = 60, n = 61 and
// each 2-D field is 61 by 61.
void allocate_pass(WaveModel& w) {
  const int n = std::max(w.wave_ni, w.wave_nj) + 1;
  // Only wave_depth_local's first size and wave_spec's are checked, so the arrays are sized again
  // only when the grid count changes.
  if (w.wave_depth_local.dim1() == n && w.wave_spec.dim1() == kWaveMaxFreq) return;
  for (auto* a : {&w.wave_freq, &w.wave_df, &w.wave_spec1d, &w.wave_dir_angle, &w.wave_dir_cos,
                  &w.wave_dir_sin, &w.wave_wind_weight})
    a->resize(kWaveMaxFreq, 0.0);
  w.wave_spec.resize(kWaveMaxFreq, kWaveMaxFreq, 0.0);
  for (auto* a : {&w.wave_row_weight, &w.wave_row_dir_shift, &w.wave_row_factor, &w.wave_hinc,
                  &w.wave_dx_local, &w.wave_dy_local, &w.wave_col_min_depth})
    a->resize(n, 0.0);
  w.wave_col_vary2.resize(n, 0);
  w.wave_col_vary3.resize(n, 0);
  for (auto* a :
       {&w.wave_depth_local, &w.wave_curr_u_local, &w.wave_curr_v_local, &w.wave_fric,
        &w.wave_mud,         &w.wave_wind_u,       &w.wave_wind_v,       &w.wave_depth_node,
        &w.wave_height_pass, &w.wave_period,       &w.wave_dir,          &w.wave_field_block2,
        &w.wave_period2,     &w.wave_dir2,         &w.swell_height,      &w.sea_height,
        &w.swell_period,     &w.sea_period,        &w.swell_dir,         &w.sea_dir,
        &w.wave_rs_x,        &w.wave_rs_y,         &w.wave_dissip})
    a->resize(n, n, 0.0);
  w.wave_cell_flag.resize(n, n, 1);
  w.wave_break_flag.resize(n, n, 0);
}

// Grid counts in the grid's own frame again after a quarter turn of the last pass.
void grid_frame(WaveModel& w) {
  // An odd imod means the last pass left the grid turned a quarter, with its counts swapped.
  // Resetting imod to 0 makes a second call here leave them unchanged.
  if (w.imod % 2 != 0) std::swap(w.wave_ni, w.wave_nj);
  w.imod = 0;
}

// The depth file's rows and the water-level file's next record; false when the record ends.
bool eta_record(WaveModel& w, const WaveRunContext& ctx, Diag& d, Array2<double>& depth,
                Array2<double>& eta) {
  WaveFile& e = w.eta_file;
  std::string line;
  // At the end of the water-level file nothing is read, and the caller keeps its depth and water
  // level.
  if (!e.line(line)) return false;
  const std::string stamp = first_value(wave_columns(line, 1, 150));
  wave_real(d, stamp, e.name(), e.line_number(), "the water level's time stamp");
  const std::string path = wave_in_work_dir(ctx, w.file(kWaveDep));
  WaveFile dep;
  // The depth file's first line is passed over before its rows, and a file that is missing or
  // empty stops the run.
  if (!dep.open(path) || !dep.line(line)) diag_error(d, {"Could not find file: " + path});
  const int ni = w.wave_ni, nj = w.wave_nj;
  // The rows go into copies of the current fields, so a record cut short leaves the model's own
  // fields unchanged.
  depth = w.wave_depth;
  eta = w.wave_eta_in;
  for (int j = nj; j >= 1; --j) {
    const auto h =
        wave_read_reals(dep, static_cast<size_t>(ni), d, "the depth row j = " + std::to_string(j));
    std::vector<std::string> tok;
    if (!e.values(static_cast<size_t>(ni), tok)) {
      diag_warning(d, {"The water-level file ends inside a record: this spectrum keeps the "
                       "depth and water level it had",
                       "  File: " + e.name() + ", line " + std::to_string(e.line_number())});
      return false;
    }
    for (int i = 1; i <= ni; ++i) {
      eta(i, j) =
          wave_real(d, tok[static_cast<size_t>(i - 1)], e.name(), e.line_number(), "a water level");
      // Depths are held at -20 or above. With iwet = 1, any depth under 0.01 becomes -10: -30 goes
      // to -20 and then to -10, and 0.005 also goes to -10.
      double v = std::max(h[static_cast<size_t>(i - 1)], -20.0);
      if (w.opt.iwet == 1 && v < 0.01) v = -10.0;
      depth(i, j) = v;
    }
  }
  return true;
}

void clear_pass_fields(WaveModel& w) {
  w.wave_height_pass.fill(0.0);
  w.wave_period.fill(0.0);
  w.wave_dir.fill(0.0);
}

}  // namespace

void wave_pass_reset(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  allocate_pass(w);
  w.wave_cell_flag.fill(1);
  w.wave_row_factor.fill(1.0);
  w.wave_row_weight.fill(1.0);
  w.wave_row_dir_shift.fill(0.0);
  w.wave_col_min_depth.fill(999.0);
  w.wave_spec.fill(0.0);
  w.wave_spec1d.fill(0.0);
  w.wave_wind_weight.fill(0.0);
  w.wave_break_flag.fill(0);
  w.wave_dissip.fill(0.0);
  w.wave_mud.fill(0.0);
  w.wave_mound_slope_flag.assign(static_cast<size_t>(w.mound.count()), 0);
  w.wave_mound_depth.assign(static_cast<size_t>(w.mound.count()), 0.0);
  w.wave_cell_limit = 10000;
  w.wave_dir_first = 1;
  w.wave_dir_mode = 0;
  w.wave_spec_flag = w.opt.iprp;
  w.wave_brk_flag = 0;
  // The second view pass keeps the currents, winds, swell and sea fields and stresses of the first
  // pass. Every other pass starts them at zero.
  if (w.wave_view_pass != 2) {
    for (auto* a : {&w.wave_curr_u_local, &w.wave_curr_v_local, &w.wave_wind_u, &w.wave_wind_v,
                    &w.swell_height, &w.sea_height, &w.swell_period, &w.sea_period, &w.swell_dir,
                    &w.sea_dir, &w.wave_rs_x, &w.wave_rs_y})
      a->fill(0.0);
  }
  wave_screen(d, {" ", "inside time loop, itms = " + list_int(w.itms), " "});
  if (ctx.run_mode == 3) diag_file_only(d, "inside time loop, itms = " + list_int(w.itms));
  // The input frequencies go into the 1-based wave_freq, and its slots above wave_nf_in stay zero.
  w.wave_nf = w.wave_nf_in;
  w.wave_freq.fill(0.0);
  for (int k = 1; k <= w.wave_nf_in; ++k)
    w.wave_freq(k) = w.wave_freq_in[static_cast<size_t>(k - 1)];
  w.wave_dir_last = w.wave_nd;
  // The middle bin rounds up: wave_nd = 35 gives 18, and 36 also gives 18.
  w.wave_dir_mid = (w.wave_nd + 1) / 2;
}

void wave_eta_next(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  const int ni = w.wave_ni, nj = w.wave_nj;
  // In run mode 3 the water level comes from wave_eta, and a value below -900 counts as 0. Depth
  // is then the auxiliary grid value plus that level, so 5.0 and 0.3 give 5.3.
  if (ctx.run_mode == 3) {
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        double e = w.wave_eta(i, j);
        if (e < -900.0) e = 0.0;
        w.wave_eta_in(i, j) = e;
        w.wave_depth(i, j) = w.wave_grid_aux(i, j) + e;
      }
    return;
  }
  // Before the second time step no water-level record is read.
  if (w.itms < 2) return;
  if (!w.eta_file.is_open()) {
    w.wave_eta_in.fill(0.0);
    return;
  }
  // A record is taken whole or not at all: half a record would leave rows without water level.
  Array2<double> depth, eta;
  if (!eta_record(w, ctx, d, depth, eta)) return;
  // A level of size 900 or more, lying between two valid levels along j, takes their mean: 1.0 and
  // 1.4 give 1.2. Only rows 2 to nj-1 are filled this way.
  for (int i = 1; i <= ni; ++i)
    for (int j = 2; j <= nj - 1; ++j)
      if (std::abs(eta(i, j)) >= 900.0 && std::abs(eta(i, j + 1)) < 900.0 &&
          std::abs(eta(i, j - 1)) < 900.0)
        eta(i, j) = 0.5 * (eta(i, j + 1) + eta(i, j - 1));
  // An edge row whose depth equals the next row's takes that row's water level.
  if (nj >= 2)
    for (int i = 1; i <= ni; ++i) {
      if (depth(i, 1) == depth(i, 2)) eta(i, 1) = eta(i, 2);
      if (depth(i, nj) == depth(i, nj - 1)) eta(i, nj) = eta(i, nj - 1);
    }
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      if (eta(i, j) < -900.0) eta(i, j) = 0.0;
      depth(i, j) += eta(i, j);
    }
  // The model's fields are replaced only after a whole record has been read.
  w.wave_depth = std::move(depth);
  w.wave_eta_in = std::move(eta);
}

// The result tells the caller what to do next: kEnded when the input ends, kCleared when no wave
// reaches the grid, kCalm when the measure step finds calm, and kReady otherwise.
WavePass wave_pass_prepare(WaveModel& w, const WaveRunContext& ctx, Diag& d, int pass) {
  // A steered hot start may have passed over every record already.
  if (w.spec_ended) return WavePass::kEnded;
  grid_frame(w);
  // The time step advances only on a first pass (pass 0 or 1), never on the second view pass.
  if (pass <= 1) {
    w.itms += 1;
    if (w.nest_in_use && w.itms == 2) {
      wave_screen(d, {" ", "inside time loop, itms = " + list_int(w.itms), " "});
      // A run of an externally steered sequence takes one nested spectrum only.
      if (w.isteer == 1) return WavePass::kEnded;
    }
  }
  w.wave_view_pass = pass;
  w.wave_nspec_rec = pass == 2 ? w.wave_nspec_rec2 : w.wave_nspec_rec1;
  wave_pass_reset(w, ctx, d);
  if (pass != 2) {
    wave_eta_next(w, ctx, d);
    if (!wave_record_read(w, ctx, d)) return WavePass::kEnded;
  } else {
    // wave_in_dir is turned from radians into degrees in [0, 360) and then shifted by 180. For
    // example, -pi/2 gives 270 and then 90.
    double dir = w.wave_in_dir * 180.0 / std::numbers::pi;
    if (dir < 0.0) dir += 360.0;
    w.wave_in_dir = dir - 180.0;
    if (w.wave_spec2_on == 1) {
      if (!wave_record2_read(w, d)) return WavePass::kEnded;
    } else {
      w.wave_hs = 0.0;
      // When the direction is 120 degrees or more from the view and no wind is on, the pass is
      // cleared. The local depths and widths are then laid on the grid turned a half turn, with
      // the water level added. imod = 2 is even, so grid_frame leaves the counts unchanged
      // afterwards.
      if (!(std::abs(w.wave_in_dir) < 120.0 || w.wave_wind_on >= 1)) {
        // No wave can come from the far side: the pass's fields are cleared.
        clear_pass_fields(w);
        w.imod = 2;
        const int ni = w.wave_ni, nj = w.wave_nj;
        for (int j = 1; j <= nj; ++j)
          for (int i = 1; i <= ni; ++i)
            w.wave_depth_local(i, j) = w.wave_in_eta + w.wave_depth(ni + 1 - i, nj + 1 - j);
        for (int i = 1; i <= ni; ++i) w.wave_dx_local(i) = w.wave_dx(ni + 1 - i);
        for (int j = 1; j <= nj; ++j) w.wave_dy_local(j) = w.wave_dy(nj + 1 - j);
        return WavePass::kCleared;
      }
    }
  }
  // The preparation steps run in this order, each on what the one before left. wave_bins can set
  // spec_ended, which ends the pass before the measure step.
  wave_bins(w, ctx, d);
  if (w.spec_ended) return WavePass::kEnded;
  if (wave_measure(w, ctx, d)) return WavePass::kCalm;
  wave_local_frame(w, d);
  wave_depth_cleanup(w);
  wave_local_fields(w, ctx, d);
  wave_struct_local(w);
  wave_node_flags(w, ctx, d);
  wave_reflection_lists(w, d);
  wave_spectrum_regroup(w, ctx, d);
  wave_incident(w, d);
  return WavePass::kReady;
}

}  // namespace kav
