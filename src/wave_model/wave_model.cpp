// The wave model's main sequence: the one-time start-up, or the shortcut of later steering cycles.
#include "wave_model/wave_model.h"

#include "core/text_utils.h"
#include "wave_model/wave_model_internal.h"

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
  w.itms = 0;
  w.imod = 0;
  if ((w.opt.iprp == 1 && w.wave_wind_read) || w.opt.iwnd == 1) {
    w.wind_file.close();
    w.wave_wind_on = 0;
  }
  per_spectrum_settings(w, ctx);
  w.started = true;
}

void wave_model_run(WaveModel&, const RunControl& run, Diag& d) {
  diag_error(d, {"The spectral wave model is not available in this version of KAV2D",
                 "  Wave simulation file: " + run.wave_path + run.wave_sim_file,
                 "  Run the flow model alone with a KAV-Flow Card File (*.kvcards)"});
}

}  // namespace kav
