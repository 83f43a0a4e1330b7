// The wave model's main sequence: the one-time start-up, or the shortcut of later steering cycles.
#include "wave_model/wave_model.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

#include "core/text_utils.h"
#include "wave_model/wave_model_internal.h"
#include "wave_model/wave_prop.h"

namespace kav {

namespace {

void presets(WaveModel& w) {
  w.refl_fwd_coef.assign(kWaveMaxFwdRefl, 0.5);
  w.refl_bwd_coef.assign(kWaveMaxBwdRefl, 0.3);
  w.nest_in_use = false;
  w.spec_ended = false;
  w.wave_eta_in.fill(0.0);
  w.wave_grav = 9.806;
  w.wave_pi = 3.1415927;
  w.wave_half_pi = 1.5707964;
  w.wave_two_pi = 6.2831855;
  w.wave_deg2rad = 0.017453292;
  w.wave_spec_date_hi = 0;
  w.iidate = 0;
}

void banner(Diag& d) {
  const std::string stars(39, '*');
  wave_screen(d, {"KAV-Wave V-3.2, last update 20 May 2013", stars,
                  "  Spectral wave model of KAV2D", "  Report problems with the input files",
                  "  of the run to the KAV2D developers", stars, " "});
}

// Each missing main file is named before the run stops at the first of them.
void check_main_files(const WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  std::vector<std::string> missing;
  for (int e : {kWaveOpts, kWaveSpec, kWaveDep}) {
    const std::string path = wave_in_work_dir(ctx, w.file(e));
    if (!file_exists(path)) missing.push_back(path);
  }
  if (missing.empty()) return;
  for (size_t k = 0; k + 1 < missing.size(); ++k)
    diag_print(d, {"ERROR: Could not find file: " + missing[k]});
  diag_error(d, {"Could not find file: " + missing.back()});
}

void per_spectrum_settings(WaveModel& w, const WaveRunContext& ctx) {
  if (w.opt.iwvbk != 2 && w.opt.iwvbk != 4) w.opt.iwvbk = 2;
  if (ctx.run_mode == 3 && w.opt.irs == 0) w.opt.irs = 1;
}

}  // namespace

void wave_model_start(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  if (ctx.run_mode == 3 && ctx.steer_cycle >= 2) {
    // Later steering cycles keep everything the first one read.
    w.imod = 0;
    per_spectrum_settings(w, ctx);
    return;
  }
  presets(w);
  w.continuing = ctx.run_mode == 3 && !ctx.cold_start && ctx.spectra_read > 0;
  if (ctx.run_mode == 3) {
    wave_sim_read(w, wave_sim_name_steer(ctx), d);
  } else {
    banner(d);
    wave_sim_read(w, wave_sim_name_arg(ctx, d), d);
  }
  check_main_files(w, ctx, d);
  w.spec_file.open(wave_in_work_dir(ctx, w.file(kWaveSpec)));
  wave_wind_init(w, ctx, d);
  wave_options_read(w, ctx, d);
  wave_depth_read(w, ctx, d);
  wave_struct_read(w, ctx, d);
  wave_fields_init(w, ctx, d);
  wave_points_init(w, ctx, d);
  wave_cycles_init(w, ctx, d);
  // A steered hot start that knows how many spectra the earlier run read counts on from there,
  // so the records' dates and the model data file go on as in the run that never stopped.
  w.itms = ctx.run_mode == 3 && !ctx.cold_start ? std::max(ctx.spectra_read, 0) : 0;
  w.imod = 0;
  if ((w.opt.iprp == 1 && w.wave_wind_read) || w.opt.iwnd == 1) {
    w.wind_file.close();
    w.wave_wind_on = 0;
  }
  per_spectrum_settings(w, ctx);
  w.started = true;
}

int wave_peak_index(const Array1<double>& freq, int nf, double fp) {
  int idx = 1;
  double best = 1.0;
  for (int k = 1; k <= nf; ++k)
    if (std::abs(freq(k) - fp) < best) {
      best = std::abs(freq(k) - fp);
      idx = k;
    }
  return idx;
}

namespace {

double friction_max(const WaveModel& w) {
  double m = 0.0;
  const int ni = w.wave_out_nj, nj = w.wave_out_ni;
  if (w.wave_fric.dim1() == 0) return 0.0;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) m = std::max(m, w.wave_fric(i, j));
  return m;
}

// On a steep slope a current along the shore would carry the waves sideways in the march; it is
// turned against the waves instead.
void steep_slope_current(WaveModel& w) {
  const int ni = w.wave_out_nj, nj = w.wave_out_ni;
  const double fp = w.wave_fp;
  for (int i = 1; i <= ni - 1; ++i)
    for (int j = 1; j <= nj; ++j) {
      double s = (w.wave_depth_local(i, j) - w.wave_depth_local(i + 1, j)) / w.wave_dx_local(i);
      s = std::max(s, 0.02);
      if (w.wave_hs * fp * fp / (s * s) < 20.0 &&
          std::abs(w.wave_curr_v_local(i, j)) > std::abs(w.wave_curr_u_local(i, j))) {
        w.wave_curr_u_local(i, j) = -std::abs(w.wave_curr_v_local(i, j));
        w.prop.node_u(i, j) = -std::abs(w.prop.node_v(i, j));
      }
    }
}

// Swell and sea of the first view pass seen from the second pass's corner.
void half_turn(WaveModel& w) {
  const int ni = w.wave_out_nj, nj = w.wave_out_ni;
  for (auto* a :
       {&w.swell_height, &w.sea_height, &w.swell_period, &w.sea_period, &w.swell_dir, &w.sea_dir}) {
    Array2<double> old = *a;
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) (*a)(i, j) = old(ni + 1 - i, nj + 1 - j);
  }
}

void run_end(WaveModel& w) {
  if (w.wave_spec2_on == 1 && w.opt.iview >= 1) w.spec2_file.close();
  if (w.imod % 2 != 0) {
    std::swap(w.wave_ni, w.wave_nj);
    w.imod = 0;
  }
}

}  // namespace

void wave_pass_run(WaveModel& w, const WaveRunContext& ctx, Diag& d, WavePass prepared) {
  w.wave_pass_propagated = false;
  if (prepared != WavePass::kReady) return;
  if (w.wave_view_pass < 2 || w.wave_spec2_on == 1)
    wave_screen(d, {"*** Completion of Reading Spectrum ***", " "});
  w.wave_eta_in.fill(0.0);
  wave_period_report(w, d);
  w.wave_out_nj = w.wave_node_ni - 1;
  w.wave_out_ni = w.wave_node_nj - 1;
  wave_node_currents(w);
  if (w.wave_view_pass == 2 && w.wave_hs < 0.001 &&
      (std::abs(w.wave_in_dir) >= 2.1 || w.wave_in_value < 0.1)) {
    w.wave_height_pass.fill(0.0);
    w.wave_period.fill(0.0);
    w.wave_dir.fill(0.0);
    return;
  }
  if (w.wave_hs >= 0.001 && w.imod == 0 && w.opt.icur >= 1 && friction_max(w) < 0.005)
    steep_slope_current(w);
  w.wave_peak_index = wave_peak_index(w.wave_freq, w.wave_nf, w.wave_fp);
  w.refl_fwd_on = w.opt.iark >= 1 ? 1 : 0;
  w.refl_bwd_on = w.opt.iarkr >= 1 ? 1 : 0;
  wave_prepare(w);
  // The sweep's team: the option's thread count, or under steering the flow model's, less the
  // cores that other work on the machine holds (a sweep waits for its slowest thread twice a
  // pass). The count changes the time of a pass, never its result.
  w.prop.threads =
      step_threads(w.prop.share, ctx.run_mode == 3 ? omp_get_max_threads() : w.opt.iproc);
  wave_propagate(w, w.wave_first_shallow, d);
  if (w.opt.irs >= 1) wave_post_process(w);
  w.wave_pass_propagated = true;
}

void wave_model_run(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  wave_model_start(w, ctx, d);
  for (;;) {
    wave_options_print(w, ctx, d);
    w.imod = 0;
    const int npass = w.opt.iview < 1 ? 1 : 2;
    bool ended = false;
    for (int k = 1; k <= npass && !ended; ++k) {
      const int pass = npass == 1 ? 0 : k;
      const WavePass r = wave_pass_prepare(w, ctx, d, pass);
      if (r == WavePass::kEnded) {
        ended = true;
        break;
      }
      wave_pass_run(w, ctx, d, r);
      wave_output_write(w, ctx, d);
      if (pass == 1 && (w.opt.iwet == -1 || w.opt.iwet == -3)) half_turn(w);
    }
    if (ended) break;
    if (w.opt.ikora >= 1) wave_kora_write(w, ctx, d);
    w.result_imod = w.imod;
    if (ctx.run_mode == 3) break;
    w.imod = 0;
    if (w.opt.iwvbk != 2 && w.opt.iwvbk != 4) w.opt.iwvbk = 2;
  }
  run_end(w);
}

void wave_model_run(WaveModel& w, const RunControl& run, Diag& d) {
  WaveRunContext ctx;
  ctx.run_mode = 1;
  ctx.sim_arg = run.wave_path + run.wave_sim_file;
  ctx.steering_interval = 3.0;
  ctx.time_sec = 0.0;
  wave_model_run(w, ctx, d);
}

}  // namespace kav
