// The wave model's model data file: one time step of each dataset per input spectrum (per
// steering cycle under steering), in the grid's own cell order.
#include <cmath>
#include <filesystem>

#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "output/output.h"
#include "wave_model/wave_model_internal.h"

namespace kav {

namespace {

// One output dataset: its values are kept in push order, and a vector set holds two values per
// cell.
struct KoraSet {
  std::string name;
  bool vector = false;
  int loc_i = 0, loc_j = 0;  // location attributes of a vector dataset
  std::vector<float> v{};
};

}  // namespace

// Gathers every dataset for one time step cell by cell in grid order, then hands them in one list
// to write_kora_step_sets.
void wave_kora_write(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  const WaveOptions& o = w.opt;
  const int P = w.wave_out_nj, Q = w.wave_out_ni;
  // An odd imod is a quarter turn, so the output dimensions swap.
  const int ni = w.imod % 2 == 0 ? P : Q, nj = w.imod % 2 == 0 ? Q : P;
  const int n = ni * nj;
  // The true rotation for every corner: local vectors are first turned back to the grid's axes.
  const double c = std::cos(w.wave_azimuth * w.wave_deg2rad),
               s = std::sin(w.wave_azimuth * w.wave_deg2rad);
  const bool steered = ctx.run_mode == 3;

  KoraSet wave{"Wave", true}, rads{"RadStress", true}, height{"Height"}, period{"Period"},
      dir{"Direction"}, brk{"Breaking_Dissipation"}, depth{"Depth"}, level{"Water_Level"},
      curr{"Currents", true, 0, 4};
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      int a = 0, b = 0;
      // (a, b) is the local cell that holds grid cell (i, j).
      wave_grid_to_local(w.imod, ni, nj, i, j, a, b);
      const double H = w.wave_height(a, b);
      double D = w.wave_dir(a, b) + w.wave_azimuth;
      // The wrap is a single step, for example -30 becomes 330.
      if (D < 0.0) D += 360.0;
      if (D > 360.0) D -= 360.0;
      height.v.push_back(static_cast<float>(H));
      period.v.push_back(static_cast<float>(w.wave_period(a, b)));
      dir.v.push_back(static_cast<float>(D));
      // The wave vector is the height along the grid direction, with two entries per cell.
      wave.v.push_back(static_cast<float>(H * std::cos(D * w.wave_deg2rad)));
      wave.v.push_back(static_cast<float>(H * std::sin(D * w.wave_deg2rad)));
      if (o.irs >= 1) {
        const double x = w.wave_rs_x(a, b), y = w.wave_rs_y(a, b);
        double gx = x, gy = y;
        // Each imod undoes its quarter turn before the azimuth rotation. For example, with imod 1
        // a local (1, 0) becomes (0, 1).
        switch (w.imod) {
          case 1:
            gx = -y;
            gy = x;
            break;
          case 2:
            gx = -x;
            gy = -y;
            break;
          case 3:
            gx = y;
            gy = -x;
            break;
          default:
            break;
        }
        rads.v.push_back(static_cast<float>(c * gx - s * gy));
        rads.v.push_back(static_cast<float>(s * gx + c * gy));
      }
      // Any breaking option above 1 stores the dissipation.
      if (o.ibk >= 1)
        brk.v.push_back(
            static_cast<float>(o.ibk == 1 ? w.wave_break_flag(a, b) : w.wave_dissip(a, b)));
      if (steered) {
        // Water level and currents are read at grid indices (i, j), and depth is read at them too
        // for an even imod; an odd imod takes the local depth at (a, b).
        const double dv = w.imod % 2 == 0 ? w.wave_grid_aux(i, j) : w.wave_depth_local(a, b);
        depth.v.push_back(static_cast<float>(dv));
        level.v.push_back(static_cast<float>(w.wave_eta(i, j)));
        const double u = w.wave_curr_u(i, j), v = w.wave_curr_v(i, j);
        curr.v.push_back(static_cast<float>(c * u - s * v));
        curr.v.push_back(static_cast<float>(s * u + c * v));
      }
    }
  // The stamp goes to the file whole, in double: a date-time of twelve digits keeps every digit.
  const double time = steered ? (ctx.steer_cycle - 1) * ctx.steering_interval / 3600.0
                              : static_cast<double>(w.wave_spec_date_hi) * 100000.0 +
                                    static_cast<double>(w.wave_spec_date);

  const std::string name = wave_in_work_dir(ctx, w.wave_kora_file());
  diag_guard_output(d, name, "The wave model data file",
                    "Give the wave model data file another name in the wave simulation file");
  // On the first time step, an existing file is removed so that this run's steps start it afresh.
  // If removal fails, the function warns and writes nothing.
  if (w.itms == 1 && file_exists(name)) {
    std::error_code ec;
    std::filesystem::remove(name, ec);
    if (ec) {
      diag_warning(d, {"Could not access: " + name.substr(0, 50),
                       "  The model data file keeps its earlier contents"});
      return;
    }
  }
  KoraStepFile f;
  f.file = name;
  f.what = "the wave model data file";
  f.advice = "Give the wave model data file another name in the wave simulation file";
  f.time = time;
  f.n = n;
  f.skip_times_held = steered;
  // Steered runs stamp a reference time with every step, taken from the run context.
  if (steered) {
    f.reftime = KoraStepFile::Reftime::each_step;
    f.time_ref_out = ctx.time_ref_out;
  }
  std::vector<KoraStepSet> sets;
  // Each set holds a pointer to a KoraSet's values, so the locals above must outlive
  // write_kora_step_sets, as they do here.
  const auto put = [&](const KoraSet& k) {
    sets.push_back({k.name, k.vector, k.loc_i, k.loc_j, &k.v});
  };
  // The order of these calls is the order of the datasets in the file; each optional set goes in
  // only under the same option that filled it.
  put(wave);
  if (o.irs >= 1) put(rads);
  put(height);
  put(period);
  put(dir);
  if (o.ibk >= 1) put(brk);
  if (steered && ctx.bed_method >= 1) put(depth);
  if (steered) {
    put(level);
    put(curr);
  }
  write_kora_step_sets(f, sets, d);
}

}  // namespace kav
