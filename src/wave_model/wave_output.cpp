// The wave model's text result files: their opening with headers, and the writer of one input
// spectrum and view pass (nest spectra, combination of the passes, set-up, field files, stations
// and output points).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/safe_write.h"
#include "core/text_utils.h"
#include "wave_model/wave_model_internal.h"
#include "wave_model/wave_prop.h"

namespace kav {

namespace {

// Builds the first line of each new result file: the two cell counts, then the cell size. The
// `fresh` helper in wave_results_open writes it unless the run is continuing.
std::string grid_header(const WaveModel& w) {
  return list_int(w.wave_ni) + list_int(w.wave_nj) + list_real(w.wave_cell_size);
}

// Writes the count of input frequencies and the count of directions, adding inest and the grid
// azimuth when `four` is set. The input frequencies follow, five to a line in E15.7. For example,
// 12 frequencies give lines of 5, 5 and 2. A continuing run writes nothing here.
void spectral_header(const WaveModel& w, std::ostream& f, bool four) {
  if (w.continuing) return;  // the earlier run wrote it
  f << list_int(w.wave_nf_in) << list_int(w.wave_nd);
  if (four) f << list_int(w.opt.inest) << list_real(w.wave_azimuth);
  f << '\n';
  for (size_t k = 0; k < w.wave_freq_in.size(); ++k) {
    f << fort_e(w.wave_freq_in[k], 15, 7);
    if (k % 5 == 4 || k + 1 == w.wave_freq_in.size()) f << '\n';
  }
}

// Values right-aligned in fixed columns, `per` a line, the row starting a new line.
template <class F>
void row_out(std::ostream& f, int n, int per, F value) {
  // A newline follows every per-th value and also the last one, so each row ends its own line. For
  // example, n = 20 and per = 16 give a line of 16 values and a line of 4. With n = 32, the one
  // condition is met at 16 and at 32, so no blank line appears.
  for (int i = 1; i <= n; ++i) {
    f << value(i);
    if (i % per == 0 || i == n) f << '\n';
  }
}

// The grid's own counts while the local frame of corner imod is in use.
void grid_counts(const WaveModel& w, int& ni, int& nj) {
  // For even imod (0 and 2), ni takes wave_out_nj and nj takes wave_out_ni. For odd imod the two
  // are the other way round.
  ni = w.imod % 2 == 0 ? w.wave_out_nj : w.wave_out_ni;
  nj = w.imod % 2 == 0 ? w.wave_out_ni : w.wave_out_nj;
}

// Holds a reference to the model, so it must not outlive it. It reads grid cell (i, j) from arrays
// held in the local frame of corner imod, using the counts from grid_counts.
struct GridView {
  const WaveModel& w;
  int ni = 0, nj = 0;
  explicit GridView(const WaveModel& m) : w(m) { grid_counts(m, ni, nj); }
  template <class T>
  T at(const Array2<T>& a, int i, int j) const {
    int p = 0, q = 0;
    wave_grid_to_local(w.imod, ni, nj, i, j, p, q);
    return a(p, q);
  }
  // The grid cell (i, j) that local element (a, b) stands for.
  void to_grid(int a, int b, int& i, int& j) const {
    // For example, with imod 1 and ni = 10, local (3, 4) stands for grid cell i = 10 + 1 - 4 = 7,
    // j = 3. Any imod other than 1, 2 or 3 maps one to one.
    switch (w.imod) {
      case 1:
        i = ni + 1 - b;
        j = a;
        break;
      case 2:
        i = ni + 1 - a;
        j = nj + 1 - b;
        break;
      case 3:
        i = b;
        j = nj + 1 - a;
        break;
      default:
        i = a;
        j = b;
    }
  }
};

// Sizes the array to the shape of wave_height_pass, filled with zeros, only when either dimension
// differs. An array that already has that shape is left as it is.
void ensure(Array2<double>& a, const WaveModel& w) {
  const int n = w.wave_height_pass.dim1();
  if (a.dim1() != n || a.dim2() != w.wave_height_pass.dim2())
    a.resize(n, w.wave_height_pass.dim2(), 0.0);
}

// Cell centres from the cell widths.
std::vector<double> centres(const Array1<double>& width, int n) {
  // Element 0 is left at zero so that x(k) is indexed from 1. Each centre is the previous one plus
  // half of each neighbouring width. For example, widths 2 and 4 give centres 1 and 1 + 3 = 4.
  std::vector<double> x(static_cast<size_t>(n + 1), 0.0);
  for (int k = 1; k <= n; ++k)
    x[static_cast<size_t>(k)] =
        k == 1 ? width(1) / 2.0 : x[static_cast<size_t>(k - 1)] + (width(k - 1) + width(k)) / 2.0;
  return x;
}

// ---- Nest-point spectra ----

void nest_spectra(WaveModel& w, const GridView& g) {
  // Nest points' spectra are stored after the stations' spectra, so nest l reads spectrum row ns +
  // l + 1.
  const auto ns = static_cast<int>(w.stations.size());
  for (size_t l = 0; l < w.nests.size(); ++l) {
    const WaveGridPoint& pt = w.nests[l];
    double xc = 0.0, yc = 0.0;
    // Distance to the cell centre is the sum of the full widths before the cell plus half its own.
    // For example, with dx all 10 and pt.i = 3, xc = 20 + 5 = 25.
    for (int k = 1; k < pt.i; ++k) xc += w.wave_dx(k);
    xc += w.wave_dx(pt.i) / 2.0;
    for (int k = 1; k < pt.j; ++k) yc += w.wave_dy(k);
    yc += w.wave_dy(pt.j) / 2.0;
    // Turns the local offset by the grid azimuth and adds the grid origin, giving the point's
    // position in world coordinates.
    const double ca = std::cos(w.wave_azimuth * w.wave_deg2rad),
                 sa = std::sin(w.wave_azimuth * w.wave_deg2rad);
    const double X = w.wave_x0 + xc * ca - yc * sa, Y = w.wave_y0 + xc * sa + yc * ca;
    const double T = g.at(w.wave_period, pt.i, pt.j);
    // A zero or negative period gives a peak frequency of 0 rather than a division by zero.
    const double fp = T > 0.0 ? 1.0 / T : 0.0;
    // With wave_spec_flag 1 the incident direction is written as held. Otherwise it is divided by
    // wave_deg2rad, the factor used here to turn degrees into radians, so the value comes out in
    // degrees.
    const double dir = w.wave_spec_flag == 1 ? w.wave_in_dir : w.wave_in_dir / w.wave_deg2rad;
    std::string rec = wave_stamp(w.wave_spec_date_hi, w.wave_spec_date, 1) +
                      fort_f(w.wave_in_value, 8, 2) + fort_f(dir, 8, 2) + fort_f(fp, 8, 4) +
                      fort_f(w.wave_in_eta, 8, 2) + fort_f(X, 15, 2) + fort_f(Y, 15, 2) +
                      fort_f(g.at(w.wave_height_pass, pt.i, pt.j), 8, 3) + "\n";
    for (const auto& r : wave_spectrum_rows(w, ns + static_cast<int>(l) + 1)) rec += r + "\n";
    // A single pass, or the first view pass, writes to the nest file and, when enabled, to
    // nst.dat. The second view pass writes only to wav_spc.
    if (w.wave_view_pass <= 1) {
      if (w.nest_out) *w.nest_out << rec;
      if (w.wave_nst_on == 1 && w.results.nst) *w.results.nst << rec;
    } else if (w.results.wav_spc) {
      *w.results.wav_spc << rec;
    }
  }
}

// ---- Combination of the passes ----

void combine(WaveModel& w) {
  // A runs along the first index of the local arrays and B along the second. wave_height is sized
  // to match wave_height_pass before it is filled.
  const int A = w.wave_out_nj, B = w.wave_out_ni;
  ensure(w.wave_height, w);
  const double deg = 180.0 / std::numbers::pi;
  for (int b = 1; b <= B; ++b)
    for (int a = 1; a <= A; ++a) {
      const double h = w.wave_height_pass(a, b);
      // With backward reflection, the direction becomes the height-weighted vector mean of the two
      // directions. For example, h = 1 at 0° and h2 = 1 at 90° give 45°.
      if (w.refl_bwd_on == 1) {
        const double D = w.wave_dir(a, b) / deg, h2 = w.wave_field_block2(a, b),
                     D2 = w.wave_dir2(a, b) / deg;
        w.wave_dir(a, b) =
            std::atan2(h * std::sin(D) + h2 * std::sin(D2), h * std::cos(D) + h2 * std::cos(D2)) *
            deg;
      }
      // Without view passes, the second block's heights are added to this pass's heights.
      if (w.opt.iview == 0) {
        w.wave_height(a, b) = h + w.wave_field_block2(a, b);
      } else if (w.wave_view_pass == 2) {
        // The other pass's arrays are read from the opposite corner (a2 = A + 1 - a, b2 = B + 1 -
        // b), and its directions are turned by pi. Heights combine as energies: 3 and 4 give 5.
        // Direction and period are weighted by h². The 1e-10 keeps the denominator non-zero when
        // both heights are zero, and the period is then 0.
        const int a2 = A + 1 - a, b2 = B + 1 - b;
        const double h2 = w.wave_field_block2(a2, b2), D2 = w.wave_dir2(a2, b2),
                     T2 = w.wave_period2(a2, b2);
        const double D = w.wave_dir(a, b) / deg, T = w.wave_period(a, b);
        w.wave_height(a, b) = std::sqrt(h * h + h2 * h2);
        w.wave_dir(a, b) =
            std::atan2(h * h * std::sin(D) + h2 * h2 * std::sin(D2 + std::numbers::pi),
                       h * h * std::cos(D) + h2 * h2 * std::cos(D2 + std::numbers::pi)) *
            deg;
        w.wave_period(a, b) = (T * h * h + T2 * h2 * h2) / (h * h + 1e-10 + h2 * h2);
      } else {
        // The first view pass keeps its own height; the combination waits for the second pass.
        w.wave_height(a, b) = h;
      }
    }
}

// Cells that "block.dat" closes at the seaward column.
void block_cells(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  // Runs only when block.dat was found. The file holds a count, then one i, j pair per cell, each
  // of which must lie within A by B. A cell with i = 1 zeroes the height at (1, j).
  if (w.wave_block_found != 1) return;
  const std::string path = wave_in_work_dir(ctx, "block.dat");
  WaveFile f;
  if (!f.open(path)) diag_error(d, {"Could not open the block file: " + path});
  std::vector<std::string> tok;
  if (!f.values(1, tok))
    diag_error(d, {"The block file holds no count of cells", "  File: " + path});
  const int n = wave_int(d, tok[0], path, f.line_number(), "the count of block cells");
  const int A = w.wave_out_nj, B = w.wave_out_ni;
  for (int r = 1; r <= n; ++r) {
    if (!f.values(2, tok))
      diag_error(
          d, {"The block file ends before cell " + std::to_string(r) + " of " + std::to_string(n),
              "  File: " + path + ", line " + std::to_string(f.line_number())});
    const int i = wave_int(d, tok[0], path, f.line_number(), "a block cell's i");
    const int j = wave_int(d, tok[1], path, f.line_number(), "a block cell's j");
    if (i < 1 || i > A || j < 1 || j > B)
      diag_error(d, {"Block cell " + std::to_string(r) + " (" + std::to_string(i) + ", " +
                         std::to_string(j) + ") lies outside the grid of " + std::to_string(A) +
                         " by " + std::to_string(B) + " cells",
                     "  File: " + path + ", line " + std::to_string(f.line_number())});
    if (i == 1) w.wave_height(1, j) = 0.0;
  }
}

// Alongshore-uniform conditions: the middle row stands for its whole column until the depth
// begins to vary alongshore.
void replicate(WaveModel& w) {
  const WaveOptions& o = w.opt;
  // Copying across is skipped when there are currents, a non-zero incident direction, reflection,
  // block cells or any feature cell.
  if (o.icur >= 1 || w.wave_in_dir != 0.0 || w.refl_bwd_on != 0 || w.wave_block_found == 1 ||
      w.feature.count() != 0)
    return;
  // bm is the middle column. For example, B = 9 gives bm = 4, while B = 1 gives bm = 0, and
  // nothing is copied.
  const int A = w.wave_out_nj, B = w.wave_out_ni, bm = B / 2;
  if (bm < 1) return;
  // Rows are copied from the first one up to, but not including, the first row whose
  // wave_col_vary2 is 1. The last row A is never copied.
  for (int a = 1; a <= A - 1; ++a) {
    if (w.wave_col_vary2(a) == 1) break;
    for (int b = 1; b <= B; ++b) {
      w.wave_height(a, b) = w.wave_height(a, bm);
      w.wave_period(a, b) = w.wave_period(a, bm);
      w.wave_dir(a, b) = w.wave_dir(a, bm);
      if (o.ibk == 1) w.wave_break_flag(a, b) = w.wave_break_flag(a, bm);
      if (o.ibk >= 2) w.wave_dissip(a, b) = w.wave_dissip(a, bm);
      // Radiation stress is not copied in a row where wave_col_vary3 is 1. The last two rows are
      // exempt from that test.
      if (o.irs >= 1 && !(a <= A - 2 && w.wave_col_vary3(a) == 1)) {
        w.wave_rs_x(a, b) = w.wave_rs_x(a, bm);
        w.wave_rs_y(a, b) = w.wave_rs_y(a, bm);
      }
    }
  }
}

// The radiation-stress pair of grid cell (i, j) in the grid's axes.
void stress_pair(const WaveModel& w, const GridView& g, int i, int j, double& x, double& y) {
  // Turns the local stress vector back to the grid's axes by a quarter turn per imod. For example,
  // imod 1 maps (a, b) to (-b, a).
  const double a = g.at(w.wave_rs_x, i, j), b = g.at(w.wave_rs_y, i, j);
  switch (w.imod) {
    case 1:
      x = -b;
      y = a;
      break;
    case 2:
      x = -a;
      y = -b;
      break;
    case 3:
      x = b;
      y = -a;
      break;
    default:
      x = a;
      y = b;
  }
}

void break_dissip_and_rads(WaveModel& w, const GridView& g) {
  const WaveOptions& o = w.opt;
  const std::string stamp = wave_stamp(w.wave_spec_date_hi, w.wave_spec_date, 0);
  if (o.ibk >= 2 && w.results.brk) {
    auto& f = *w.results.brk;
    f << stamp << '\n';
    // Rows run from j = nj down to 1 with i rising, so the first line after the stamp is the top
    // row of the grid.
    for (int j = g.nj; j >= 1; --j) {
      for (int i = 1; i <= g.ni; ++i) f << ' ' << fort_es(g.at(w.wave_dissip, i, j), 14, 6);
      f << '\n';
    }
  }
  // Radiation stress is written as x, y pairs in ES14.6, one grid row to a line.
  if (o.kout >= 0 && o.irs >= 1 && w.results.rads) {
    auto& f = *w.results.rads;
    f << stamp << '\n';
    for (int j = g.nj; j >= 1; --j) {
      for (int i = 1; i <= g.ni; ++i) {
        double x = 0.0, y = 0.0;
        stress_pair(w, g, i, j, x, y);
        f << ' ' << fort_es(x, 14, 6) << ' ' << fort_es(y, 14, 6);
      }
      f << '\n';
    }
  }
}

// ---- Set-up and maximum water level ----

std::string setup_stamp(const WaveModel& w) {
  // With steering on and a low part below 10000, the stamp is iidate. Otherwise a low part of 9999
  // or less is split: hi / 10 goes first, then (hi % 10) * 100000 + lo. For example, hi = 1234 and
  // lo = 567 give 123 and 400567. A larger low part writes hi and lo side by side.
  const long long hi = w.wave_spec_date_hi, lo = w.wave_spec_date;
  if (w.isteer == 1 && lo < 10000) return list_int(w.iidate);
  if (lo <= 9999) return fort_i(hi / 10, 7) + fort_i((hi % 10) * 100000 + lo, 6, hi >= 1 ? 6 : 0);
  return fort_i(hi, 8) + fort_i(lo, 10);
}

// The depth grid as the depth file holds it, with the structure cells laid over it.
Array2<double> depth_reread(const WaveModel& w, const WaveRunContext& ctx, const GridView& g,
                            Diag& d) {
  // The depth file's grid counts must equal the wave grid's. Rows are read from j = q down to 1,
  // the same order the field files use.
  const std::string path = wave_in_work_dir(ctx, w.file(kWaveDep));
  WaveFile f;
  if (!f.open(path)) diag_error(d, {"Could not open the depth file: " + path});
  std::vector<std::string> tok;
  if (!f.values(2, tok)) diag_error(d, {"The depth file holds no grid counts", "  File: " + path});
  const int p = wave_int(d, tok[0], path, f.line_number(), "the cell count along i");
  const int q = wave_int(d, tok[1], path, f.line_number(), "the cell count along j");
  if (p != g.ni || q != g.nj)
    diag_error(d, {"The depth file's grid of " + std::to_string(p) + " by " + std::to_string(q) +
                       " cells differs from the wave grid of " + std::to_string(g.ni) + " by " +
                       std::to_string(g.nj),
                   "  File: " + path + ", line " + std::to_string(f.line_number())});
  Array2<double> D(g.ni, g.nj, 0.0);
  for (int j = q; j >= 1; --j) {
    const auto v =
        wave_read_reals(f, static_cast<size_t>(p), d, "the depth row j = " + std::to_string(j));
    for (int i = 1; i <= p; ++i) D(i, j) = v[static_cast<size_t>(i - 1)];
  }
  // Cells outside the grid are skipped. Feature values are laid as read, while runup and mound
  // values are negated. Because mounds are laid last, a mound wins over a runup or feature cell at
  // the same place.
  auto lay = [&](const WaveCellList& l, double sign) {
    for (int n = 0; n < l.count(); ++n) {
      const auto u = static_cast<size_t>(n);
      if (l.i[u] >= 1 && l.i[u] <= p && l.j[u] >= 1 && l.j[u] <= q)
        D(l.i[u], l.j[u]) = sign * l.value[u];
    }
  };
  lay(w.feature, 1.0);
  lay(w.runup, -1.0);
  lay(w.mound, -1.0);
  return D;
}

// Writes rows from r = A down and columns from b = B down, 16 values to a line, and ends each
// row's line. For example, B = 20 gives 16 values and then 4.
void setup_block(std::ostream& f, const Array2<double>& a, int A, int B, int width, int dec) {
  for (int r = A; r >= 1; --r) {
    int n = 0;
    for (int b = B; b >= 1; --b) {
      f << fort_f(a(r, b), width, dec);
      if (++n % 16 == 0 || b == 1) f << '\n';
    }
  }
}

// Fills max_water_level and adjusts the set-up in wave_eta_in. With irs below 2 this is only
// set-up plus half the height plus the input level eta (eta is left out when irunup is 2), and no
// scratch file is used. Otherwise the first view pass saves its results to setup.dat, and the
// second pass merges them back in.
void setup_post(WaveModel& w, const WaveRunContext& ctx, const GridView& g, Diag& d) {
  const WaveOptions& o = w.opt;
  const int A = w.wave_out_nj, B = w.wave_out_ni;
  ensure(w.max_water_level, w);
  w.max_water_level.fill(0.0);
  const double eta = w.wave_in_eta;
  if (o.irs < 2) {
    for (int b = 1; b <= B; ++b)
      for (int a = 1; a <= A; ++a)
        w.max_water_level(a, b) =
            w.wave_eta_in(a, b) + w.wave_height(a, b) / 2.0 + (o.irunup == 2 ? 0.0 : eta);
    return;
  }
  const bool final_pass = w.wave_view_pass != 1;
  const std::string scratch = wave_in_work_dir(ctx, "setup.dat");
  if (w.wave_view_pass == 2) {
    // The first pass's stamp, hi and lo both, so that the records keep the date-time.
    WaveFile f;
    std::vector<std::string> tok;
    if (!f.open(scratch) || !f.values(1, tok))
      diag_error(d, {"The set-up of the first view pass is missing", "  File: " + scratch});
    // The first pass wrote hi * 100000 + lo, so it is split back here. For example, t = 123400567
    // gives hi 1234 and lo 567.
    const double t = wave_real(d, tok[0], scratch, f.line_number(), "the record's stamp");
    w.wave_spec_date_hi = static_cast<long long>(t / 100000.0);
    w.wave_spec_date = static_cast<long long>(std::fmod(t, 100000.0));
  }
  // The stamp follows the first pass's, so that both passes' records carry the same date-time.
  if (final_pass && o.kout >= 0 && o.ikora == 0 && w.results.setup)
    *w.results.setup << setup_stamp(w) << '\n';
  // Depths are re-read in the grid frame, so each local cell is mapped to grid cell (i, j) below.
  const Array2<double> D = depth_reread(w, ctx, g, d);
  for (int b = 1; b <= B; ++b)
    for (int a = 1; a <= A; ++a) {
      int i = 0, j = 0;
      g.to_grid(a, b, i, j);
      // Depths are bounded below at -20.
      const double dd = std::max(D(i, j), -20.0);
      double s = w.wave_eta_in(a, b);
      const double h = w.wave_height(a, b);
      // A cell with no set-up but with waves, where wave_hs exceeds the local depth, is given half
      // the wave height as its set-up and as its local depth.
      if (s == 0.0 && h > 0.001 && w.wave_hs > w.wave_depth_local(a, b)) {
        s = h / 2.0;
        w.wave_eta_in(a, b) = s;
        w.wave_depth_local(a, b) = s;
      }
      double m = s + h / 2.0;
      // With no set-up and a height under a quarter of wave_hs, the maximum level is zero.
      if (s == 0.0 && h < 0.25 * w.wave_hs) m = 0.0;
      // For interior rows with set-up above 0.01, the maximum level is raised to at least 2.5
      // times the set-up. For example, s = 0.1 and h = 0.1 raise m from 0.15 to 0.25. In the two
      // edge columns this is skipped when the cell flag is 2 or when the three neighbours all have
      // set-up of at least 0.01. Inner columns with h at or below 1e-5 get zero.
      if (s > 0.01 && a > 1 && a < A) {
        auto su = [&](int p, int q) { return w.wave_eta_in(p, q) >= 0.01; };
        if (b == 1) {
          if (!(w.wave_cell_flag(a, 1) == 2 ||
                (su(a + 1, 1) && su(a - 1, 1) && B >= 2 && su(a, 2))))
            m = std::max(2.5 * s, m);
        } else if (b == B) {
          if (!(w.wave_cell_flag(a, B) == 2 || (su(a + 1, B) && su(a - 1, B) && su(a, B - 1))))
            m = std::max(2.5 * s, m);
        } else {
          m = h > 1e-5 ? std::max(2.5 * s, m) : 0.0;
        }
      }
      // Where the water surface would lie below the bed, the set-up is reset so that eta + s + dd
      // equals the local depth.
      if (eta + s + dd < 0.0 && w.wave_depth_local(a, b) > 0.0) {
        s = w.wave_depth_local(a, b) - eta - dd;
        w.wave_eta_in(a, b) = s;
      }
      // When the level is tiny or irunup is 2, it is stored without eta. Otherwise eta is added to
      // both the set-up and the maximum level.
      if (m < 1e-7 || o.irunup == 2) {
        w.max_water_level(a, b) = m;
      } else {
        w.wave_eta_in(a, b) = s + eta;
        w.max_water_level(a, b) = m + eta;
      }
    }
  // The first pass stores its stamp and three A by B blocks in the scratch file: set-up, maximum
  // level and break flag. They are written through a temporary file that replaces setup.dat only
  // on commit.
  if (w.wave_view_pass == 1) {
    const long long stamp = w.isteer == 1 && w.wave_spec_date < 10000
                                ? w.iidate
                                : w.wave_spec_date_hi * 100000 + w.wave_spec_date;
    diag_guard_output(d, scratch, "The wave set-up file",
                      "The wave model writes it; give the input file another name");
    TempFile t(scratch);
    if (!t.create()) diag_error(d, {"Could not make the result file: " + scratch, "  " + t.why()});
    std::ostream& f = t.out();
    f << list_int(stamp) << '\n';
    setup_block(f, w.wave_eta_in, A, B, 7, 3);
    setup_block(f, w.max_water_level, A, B, 9, 4);
    // The break flags are copied into a double array so that setup_block can write them with no
    // decimals.
    Array2<double> brk(A, B, 0.0);
    for (int b = 1; b <= B; ++b)
      for (int a = 1; a <= A; ++a) brk(a, b) = w.wave_break_flag(a, b);
    setup_block(f, brk, A, B, 6, 0);
    const std::string why = t.commit();
    if (!why.empty()) diag_error(d, {"Could not replace the file: " + scratch, "  " + why});
  } else if (w.wave_view_pass == 2) {
    // The second pass reads the blocks back in the same order, skipping the stamp line that was
    // already checked. Because setup_block writes rows and columns in descending order, the read
    // value at (r, b) comes from the first pass's (A + 1 - r, B + 1 - b), the same half turn that
    // combine uses. Each value keeps the larger of the two passes.
    WaveFile f;
    std::vector<std::string> tok;
    f.open(scratch);
    f.values(1, tok);
    for (int k = 0; k < 3; ++k)
      for (int r = 1; r <= A; ++r) {
        const auto v = wave_read_reals(f, static_cast<size_t>(B), d, "a row of the first pass");
        for (int b = 1; b <= B; ++b) {
          const double x = v[static_cast<size_t>(b - 1)];
          if (k == 0) w.wave_eta_in(r, b) = std::max(w.wave_eta_in(r, b), x);
          if (k == 1) w.max_water_level(r, b) = std::max(w.max_water_level(r, b), x);
          // The break flag becomes 1 when the first pass's rounded flag is larger than this
          // pass's.
          if (k == 2 && std::lround(x) > w.wave_break_flag(r, b)) w.wave_break_flag(r, b) = 1;
        }
      }
  }
}

// ---- Directions to the grid frame ----

void turn_directions(WaveModel& w) {
  // Each quarter turn of imod adds 90° so that directions are read in the grid frame. Swell and
  // sea directions are turned only when iwet is -1 or -3.
  const int A = w.wave_out_nj, B = w.wave_out_ni;
  const bool parts = w.opt.iwet == -1 || w.opt.iwet == -3;
  const double add = 90.0 * w.imod;
  for (int b = 1; b <= B; ++b)
    for (int a = 1; a <= A; ++a) {
      w.wave_dir(a, b) += add;
      if (parts) {
        w.swell_dir(a, b) += add;
        w.sea_dir(a, b) += add;
      }
      // Without view passes, directions are bounded below at -99.9.
      if (w.opt.iview == 0) {
        w.wave_dir(a, b) = std::max(w.wave_dir(a, b), -99.9);
        if (parts || w.imod == 0) {
          w.swell_dir(a, b) = std::max(w.swell_dir(a, b), -99.9);
          w.sea_dir(a, b) = std::max(w.sea_dir(a, b), -99.9);
        }
      }
    }
}

// ---- Field files ----

void field_files(WaveModel& w, const GridView& g) {
  // Writes each field file as three sections: heights, then periods, then directions. Each section
  // runs from the top row down, 16 values to a line. The set-up file follows the same layout with
  // set-up, maximum level and direction.
  const WaveOptions& o = w.opt;
  WaveResultFiles& r = w.results;
  const long long hi = w.wave_spec_date_hi, lo = w.wave_spec_date;
  const std::string stamp = wave_stamp(hi, lo, 0);
  if (o.ibk == 1 && r.brk) {
    *r.brk << stamp << '\n';
    for (int j = g.nj; j >= 1; --j)
      row_out(*r.brk, g.ni, 16, [&](int i) { return fort_i(g.at(w.wave_break_flag, i, j), 5); });
  }
  std::vector<std::ostream*> parts;  // total, swell, sea as selected
  std::vector<int> kind;              // 0 total, 1 swell, 2 sea
  // iwet -2 selects the total only, -1 selects swell and sea, and -3 or lower selects all three.
  // The `kind` entry picks which arrays each stream reads.
  if (o.iwet == -2 || o.iwet <= -3) {
    parts.push_back(r.total.get());
    kind.push_back(0);
  }
  if (o.iwet == -1 || o.iwet <= -3) {
    parts.push_back(r.swell.get());
    kind.push_back(1);
    parts.push_back(r.sea.get());
    kind.push_back(2);
  }
  // Total, swell and sea files carry iidate under steering with a low part below 10000. Otherwise
  // they carry the stamp with one leading space.
  const std::string part_stamp =
      w.isteer == 1 && lo < 10000 ? list_int(w.iidate) : wave_stamp(hi, lo, 2);
  if (r.wave) *r.wave << stamp << '\n';
  for (auto* f : parts)
    if (f) *f << part_stamp << '\n';
  const bool setup = o.irs >= 2 && o.kout >= 0 && r.setup;
  // When wave_grid_max2 is below 1, the total period is written in F7.3 rather than F5.1.
  const bool shallow = w.wave_grid_max2 < 1.0;
  auto height_of = [&](int k) -> const Array2<double>& {
    return k == 0 ? w.wave_height : (k == 1 ? w.swell_height : w.sea_height);
  };
  auto period_of = [&](int k) -> const Array2<double>& {
    return k == 0 ? w.wave_period : (k == 1 ? w.swell_period : w.sea_period);
  };
  auto dir_of = [&](int k) -> const Array2<double>& {
    return k == 0 ? w.wave_dir : (k == 1 ? w.swell_dir : w.sea_dir);
  };
  for (int j = g.nj; j >= 1; --j) {
    if (r.wave)
      row_out(*r.wave, g.ni, 16, [&](int i) { return fort_f(g.at(w.wave_height, i, j), 7, 3); });
    for (size_t k = 0; k < parts.size(); ++k)
      if (parts[k])
        row_out(*parts[k], g.ni, 16,
                [&](int i) { return fort_f(g.at(height_of(kind[k]), i, j), 7, 3); });
    if (setup)
      row_out(*r.setup, g.ni, 16, [&](int i) { return fort_f(g.at(w.wave_eta_in, i, j), 7, 3); });
  }
  for (int j = g.nj; j >= 1; --j) {
    if (r.wave)
      row_out(*r.wave, g.ni, 16, [&](int i) {
        const double t = g.at(w.wave_period, i, j);
        return shallow ? fort_f(t, 7, 3) : fort_f(t, 5, 1);
      });
    for (size_t k = 0; k < parts.size(); ++k)
      if (parts[k])
        row_out(*parts[k], g.ni, 16,
                [&](int i) { return fort_f(g.at(period_of(kind[k]), i, j), 5, 1); });
    if (setup)
      row_out(*r.setup, g.ni, 16,
              [&](int i) { return fort_f(g.at(w.max_water_level, i, j), 9, 4); });
  }
  for (int j = g.nj; j >= 1; --j) {
    if (r.wave)
      row_out(*r.wave, g.ni, 16, [&](int i) { return fort_f(g.at(w.wave_dir, i, j), 6, 1); });
    for (size_t k = 0; k < parts.size(); ++k)
      if (parts[k])
        row_out(*parts[k], g.ni, 16,
                [&](int i) { return fort_f(g.at(dir_of(kind[k]), i, j), 6, 1); });
    if (setup)
      row_out(*r.setup, g.ni, 16, [&](int i) {
        double v = g.at(w.wave_dir, i, j);
        // Where the set-up is negative, the direction written to the set-up file is turned back by
        // 180°.
        if (g.at(w.wave_eta_in, i, j) < 0.0) v -= 180.0;
        return fort_f(v, 6, 0);
      });
  }
}

// ---- Stations and output points ----

bool in_list(const WaveCellList& l, int i, int j) {
  // Linear search for (i, j) among the list's cells.
  for (int n = 0; n < l.count(); ++n)
    if (l.i[static_cast<size_t>(n)] == i && l.j[static_cast<size_t>(n)] == j) return true;
  return false;
}

// Returns 0 unless the local depth exceeds 0.001 and either currents are on or the cell is a runup
// or mound cell. Otherwise it averages a per-cell value over up to 15 cells, from row a - 14 (at
// least 1) through a, in column b. Cells shallower than 0.01 are skipped.
double indicator(const WaveModel& w, int i, int j, int a, int b) {
  const int icur = w.opt.icur;
  if (!(w.wave_depth_local(a, b) > 0.001 &&
        (icur != 0 || in_list(w.runup, i, j) || in_list(w.mound, i, j))))
    return 0.0;
  double sum = 0.0;
  int n = 0;
  for (int ap = std::max(1, a - 14); ap <= a; ++ap) {
    const double h = w.wave_depth_local(ap, b);
    if (h < 0.01) continue;
    ++n;
    // Without currents, each cell adds C · g^0.55 · H^1.45 · T^0.1, with C = 0.18 where unbroken
    // and 2.2 where broken. With currents, each cell adds depth times current speed.
    if (icur <= 0) {
      const double C = w.wave_break_flag(ap, b) == 0 ? 0.18 : 2.2;
      sum += C * std::pow(w.wave_grav, 0.55) * std::pow(w.wave_height(ap, b), 1.45) *
             std::pow(w.wave_period(ap, b), 0.1);
    } else {
      sum += h * std::hypot(w.wave_curr_u_local(ap, b), w.wave_curr_v_local(ap, b));
    }
  }
  // No cell deep enough to average over: no indicator.
  return n > 0 ? sum / n : 0.0;
}

void stations(WaveModel& w, const GridView& g) {
  const WaveOptions& o = w.opt;
  const std::string stamp = wave_stamp(w.wave_spec_date_hi, w.wave_spec_date, 1);
  // Station m reads spectrum row m + 1, ahead of the nest points' rows.
  for (size_t m = 0; m < w.stations.size(); ++m) {
    const WaveGridPoint& pt = w.stations[m];
    int a = 0, b = 0;
    wave_grid_to_local(w.imod, g.ni, g.nj, pt.i, pt.j, a, b);
    if (o.kout > 0 && w.obse_out) {
      auto& f = *w.obse_out;
      // The observation record gives the grid cell, the turn angle 90 · imod and the height,
      // followed by the station's spectrum rows.
      f << stamp << fort_i(pt.i, 5) << fort_i(pt.j, 5) << fort_i(90 * w.imod, 5)
        << fort_f(w.wave_height(a, b), 8, 3) << '\n';
      for (const auto& r : wave_spectrum_rows(w, static_cast<int>(m) + 1)) f << r << '\n';
    }
    if (w.selht_out) {
      auto& f = *w.selht_out;
      // The maximum level is 0 when that array's first dimension does not reach row a.
      const double mwl = w.max_water_level.dim1() >= a ? w.max_water_level(a, b) : 0.0;
      f << stamp << ' ' << fort_i(pt.i, 4) << ' ' << fort_i(pt.j, 4)
        << fort_f(w.wave_height(a, b), 7, 3) << fort_f(w.wave_period(a, b), 6, 2)
        << fort_f(w.wave_dir(a, b), 7, 1) << ' ' << fort_f(w.swell_height(a, b), 7, 2)
        << fort_f(w.swell_period(a, b), 6, 2) << fort_f(w.swell_dir(a, b), 7, 1) << ' '
        << fort_f(w.sea_height(a, b), 7, 2) << fort_f(w.sea_period(a, b), 6, 2)
        << fort_f(w.sea_dir(a, b), 7, 1) << fort_i(w.wave_break_flag(a, b), 6) << fort_f(mwl, 7, 3)
        << fort_f(indicator(w, pt.i, pt.j, a, b), 7, 2) << '\n';
    }
  }
}

// Samples the final fields at the cell centres of a regular point grid described in simgrid.dat.
// The file gives X0 and Y0 on its first line, and N1, N2 and the spacing D on its second. A
// missing file, a short file or an unreadable number ends this quietly. The first view pass only
// checks the size; points are written after the second pass or a single pass.
void output_points(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  const int A = w.wave_out_nj, B = w.wave_out_ni;
  const auto x = centres(w.wave_dx_local, A), y = centres(w.wave_dy_local, B);
  const std::string grid = wave_in_work_dir(ctx, "simgrid.dat");
  if (!file_exists(grid)) return;
  WaveFile f;
  std::vector<std::string> t1, t2;
  if (!f.open(grid) || !f.values(3, t1) || !f.values(3, t2)) return;
  double X0 = 0.0, Y0 = 0.0, D = 0.0;
  int N1 = 0, N2 = 0;
  try {
    X0 = std::stod(t1[0]);
    Y0 = std::stod(t1[1]);
    N1 = std::stoi(t2[0]);
    N2 = std::stoi(t2[1]);
    D = std::stod(t2[2]);
  } catch (const std::exception&) {
    return;
  }
  // No more points than the wave grid itself may have cells (2500 by 2500): a larger count is a
  // damaged file, which would otherwise write without end.
  if (static_cast<long long>(N1) * N2 > 2500LL * 2500LL)
    diag_error(d, {"The output point grid is too large: " + std::to_string(N1) + " by " +
                       std::to_string(N2) + " points",
                   "  File: " + grid});
  if (w.wave_view_pass == 1) return;
  // wave.pts is opened on first use and kept in results for later calls.
  if (!w.results.pts)
    w.results.pts = wave_result_open(w, ctx, wave_in_work_dir(ctx, "wave.pts"), false, d);
  auto& out = *w.results.pts;
  out << wave_stamp(w.wave_spec_date_hi, w.wave_spec_date, 0) << '\n';
  const double s = std::sin(-w.wave_azimuth * w.wave_deg2rad),
               c = std::cos(-w.wave_azimuth * w.wave_deg2rad);
  // Each point is a cell centre, X0 + (p - 0.5) · D. It is turned by minus the azimuth into the
  // local frame of the wave grid.
  for (int p = 1; p <= N1; ++p)
    for (int q = 1; q <= N2; ++q) {
      const double X = X0 + (p - 0.5) * D, Y = Y0 + (q - 0.5) * D;
      const double dx = X - w.wave_x0, dy = Y - w.wave_y0;
      const double u = c * dx - s * dy, v = s * dx + c * dy;
      int kk = 0, ll = 0;
      // Finds the first pair of neighbouring centres whose span holds v along y and u along x. A
      // product of 0 or less means the value lies between the two centres, ends included.
      for (int k = 1; k <= B - 1 && kk == 0; ++k) {
        const double yk = y[static_cast<size_t>(k)], yk1 = y[static_cast<size_t>(k + 1)];
        if ((v - yk) * (v - yk1) > 0.0) continue;
        for (int l = 1; l <= A - 1; ++l) {
          const double xl = x[static_cast<size_t>(l)], xl1 = x[static_cast<size_t>(l + 1)];
          if ((u - xl) * (u - xl1) <= 0.0) {
            kk = k;
            ll = l;
            break;
          }
        }
      }
      // A point outside the wave grid is written as -999 for height, period and direction.
      double H = -999.0, T = -999.0, Dd = -999.0;
      if (kk > 0) {
        double W = 0.0, sh = 0.0, st = 0.0, ss = 0.0, sc = 0.0;
        for (int ci = 0; ci < 2; ++ci)
          for (int cj = 0; cj < 2; ++cj) {
            const int a = ll + ci, b = kk + cj;
            const double xo = x[static_cast<size_t>(ll + 1 - ci)],
                         yo = y[static_cast<size_t>(kk + 1 - cj)];
            // Bilinear weight: each corner is weighted by the area to the opposite centre. A
            // corner with height below 0.001 and period below 1.01 gets no weight.
            double wt = std::abs(u - xo) * std::abs(v - yo);
            const double h = w.wave_height(a, b), t = w.wave_period(a, b);
            if (h < 0.001 && t < 1.01) wt = 0.0;
            // Directions are averaged as height-weighted vectors after the azimuth is added,
            // giving a world-frame direction.
            const double dr = (w.wave_dir(a, b) + w.wave_azimuth) * w.wave_deg2rad;
            W += wt;
            sh += wt * h;
            st += wt * t;
            ss += wt * h * std::sin(dr);
            sc += wt * h * std::cos(dr);
          }
        // When the total weight is 0.01 or less, the point is written as calm: height 0, period 1,
        // direction 0.
        if (W > 0.01) {
          H = sh / W;
          T = st / W;
          Dd = std::atan2(ss, sc) / w.wave_deg2rad;
        } else {
          H = 0.0;
          T = 1.0;
          Dd = 0.0;
        }
      }
      out << fort_f(X, 12, 3) << fort_f(Y, 12, 3) << fort_f(H, 7, 2) << fort_f(T, 7, 1)
          << fort_f(Dd, 7, 1) << '\n';
    }
}

}  // namespace

void wave_grid_to_local(int imod, int ni, int nj, int i, int j, int& a, int& b) {
  // A quarter turn (1 or 3) swaps the sides of the grid in the local frame.
  const bool quarter = imod == 1 || imod == 3;
  wave_to_local(imod, quarter ? nj : ni, quarter ? ni : nj, i, j, a, b);
}

// With hi below 1, only lo is written in I8, after 5 spaces for form 1, 1 space for form 2, or
// none otherwise. With hi of 1 or more, a low part of 9999 or less is split as in setup_stamp. A
// larger low part writes hi in I8 and lo in I5.
std::string wave_stamp(long long hi, long long lo, int form) {
  if (hi < 1) {
    if (form == 1) return "     " + fort_i(lo, 8);
    if (form == 2) return " " + fort_i(lo, 8);
    return fort_i(lo, 8);
  }
  if (lo <= 9999) return fort_i(hi / 10, 7) + fort_i((hi % 10) * 100000 + lo, 6, 6);
  return fort_i(hi, 8) + fort_i(lo, 5, 5);
}

// Returns, for each input frequency, a row of nd directional values for spectrum row `point`. Each
// row is written 17 values to a line in F8.3. Rows are all zeros when the pass did not propagate,
// when the point lies beyond the stored rows, or when there are no model frequencies.
Lines wave_spectrum_rows(const WaveModel& w, int point) {
  Lines out;
  const int nf = w.wave_nf, nd = w.wave_nd, nl = w.wave_dir_last;
  const auto& S = w.prop.station_spec;
  const bool have = w.wave_pass_propagated && point <= S.rows() && nf >= 1;
  auto model = [&](int k, int m) { return have ? S(point, k, m) : 0.0; };
  auto model_row = [&](int k) {
    std::vector<double> r(static_cast<size_t>(nd), 0.0);
    // With wave_dir_mode 2 or more, the model's nl direction bins are resampled linearly onto nd
    // bins and scaled by (nd + 1) / (nl + 1). For example, nd = 3 and nl = 5 give u = 1 at p = 2,
    // which reads bin 3 only.
    if (w.wave_dir_mode < 2) {
      for (int m = 1; m <= nd; ++m) r[static_cast<size_t>(m - 1)] = model(k, m);
      return r;
    }
    for (int u = 0; u < nd; ++u) {
      const double p = nd > 1 ? static_cast<double>(u) * (nl - 1) / (nd - 1) : 0.0;
      const int kk = static_cast<int>(p);
      const double wt = kk + 1 - p;
      r[static_cast<size_t>(u)] =
          (wt * model(k, kk + 1) + (1.0 - wt) * model(k, std::min(kk + 2, nl))) * (nd + 1) /
          (nl + 1);
    }
    return r;
  };
  const double fmax = w.wave_freq_in.empty() ? 0.0 : w.wave_freq_in.back();
  for (double F : w.wave_freq_in) {
    std::vector<double> r(static_cast<size_t>(nd), 0.0);
    // Frequencies below the first model frequency give zeros, and one equal to it takes model row
    // 1. Frequencies up to the last model frequency are interpolated between the two model rows
    // that bracket them.
    if (nf >= 1 && F >= w.wave_freq(1)) {
      if (F == w.wave_freq(1)) {
        r = model_row(1);
      } else if (F <= w.wave_freq(nf)) {
        int k = 2;
        while (k < nf && !(w.wave_freq(k - 1) < F && F <= w.wave_freq(k))) ++k;
        const double f0 = w.wave_freq(k - 1), f1 = w.wave_freq(k);
        const auto r0 = model_row(k - 1), r1 = model_row(k);
        for (size_t m = 0; m < r.size(); ++m)
          r[m] = r0[m] * (f1 - F) / (f1 - f0) + r1[m] * (F - f0) / (f1 - f0);
      } else {
        // Above the last model frequency, that row is tapered linearly to zero at the last input
        // frequency. For example, a model top of 0.3, fmax = 0.5 and F = 0.4 give a factor of 0.5.
        const double fac = fmax > w.wave_freq(nf) ? (fmax - F) / (fmax - w.wave_freq(nf)) : 0.0;
        r = model_row(nf);
        for (double& v : r) v *= fac;
      }
    }
    std::string line;
    for (size_t m = 0; m < r.size(); ++m) {
      line += " " + fort_f(r[m], 8, 3);
      if (m % 17 == 16 || m + 1 == r.size()) {
        out.push_back(line);
        line.clear();
      }
    }
  }
  return out;
}

// Opens the field result files for the selected outputs. `fresh` opens a file without appending
// and adds the grid header unless the run is continuing.
void wave_results_open(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  WaveOptions& o = w.opt;
  WaveResultFiles& r = w.results;
  const std::string hdr = grid_header(w);
  auto fresh = [&](const std::string& name) {
    auto f = wave_result_open(w, ctx, wave_in_work_dir(ctx, name), false, d);
    if (!w.continuing) *f << hdr << '\n';
    return f;
  };
  const bool first = wave_cycle_name(w.sim_name, 1);
  if (o.ikora == 0) {
    r.wave = fresh(w.file(kWaveWave));
    if (o.ibk >= 1) r.brk = fresh(w.file(kWaveBreak));
    // Existing total.wav or swell.wav files in the work directory override iwet. swell.wav is
    // checked second, so it wins and sets -3.
    if (file_exists(wave_in_work_dir(ctx, "total.wav"))) o.iwet = -2;
    if (file_exists(wave_in_work_dir(ctx, "swell.wav"))) o.iwet = -3;
    // Under steering, cycles after the first append to their cycle file rather than starting it
    // anew.
    auto cycle_file = [&](const std::string& name) {
      if (w.isteer == 0 || first) return fresh(name);
      return wave_result_open(w, ctx, wave_in_work_dir(ctx, name), true, d);
    };
    if (o.iwet < 0) {
      if (o.iwet != -1) r.total = cycle_file("total.wav");
      if (o.iwet != -2) {
        r.swell = cycle_file("swell.wav");
        r.sea = cycle_file("sea.wav");
      }
    }
  }
  if (o.kout >= 0 && o.irs >= 1 && o.ikora == 0) {
    r.rads = fresh(w.file(kWaveRads));
    if (o.irs >= 2) {
      // With iwet -2, setup.wav is started fresh only on the first steering cycle. Otherwise it is
      // opened to append, with the header written only when not steering and not continuing.
      if (o.iwet == -2) {
        if (w.isteer == 1 && first) {
          r.setup = fresh(w.file(kWaveSetup));
        } else {
          r.setup = wave_result_open(w, ctx, wave_in_work_dir(ctx, "setup.wav"), true, d);
          if (w.isteer == 0 && !w.continuing) *r.setup << hdr << '\n';
        }
      } else {
        r.setup = fresh("setup.wav");
      }
    }
  }
}

// Opens the spectral outputs and writes their headers. wave_nst_on is cleared on every call and
// set again only when nst.dat exists once the first cycle has had the chance to create it. Nothing
// beyond the observation header is done when inest is below 1.
void wave_results_headers(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  const WaveOptions& o = w.opt;
  WaveResultFiles& r = w.results;
  if (o.kout >= 1 && o.ikora != 2 && w.obse_out) spectral_header(w, *w.obse_out, false);
  w.wave_nst_on = 0;
  if (o.inest < 1) return;
  if (w.nest_out) spectral_header(w, *w.nest_out, true);
  const bool first = wave_cycle_name(w.sim_name, 1);
  if (o.iview >= 1) {
    const std::string path = wave_in_work_dir(ctx, "wav.spc");
    // wav.spc is started anew, with a header, when it is missing, when the run is not a steering
    // run, or on the first cycle. Otherwise it is appended to.
    if (!file_exists(path) || !wave_steering_name(w.sim_name) || first) {
      r.wav_spc = wave_result_open(w, ctx, path, false, d);
      spectral_header(w, *r.wav_spc, true);
    } else {
      r.wav_spc = wave_result_open(w, ctx, path, true, d);
    }
  }
  const std::string nst = wave_in_work_dir(ctx, "nst.dat");
  if (first) {
    auto f = wave_result_open(w, ctx, nst, false, d);
    spectral_header(w, *f, true);
  }
  if (file_exists(nst)) {
    w.wave_nst_on = 1;
    r.nst = wave_result_open(w, ctx, nst, true, d);
  }
}

// Order matters here. Nest spectra read the pass's own heights before combine builds wave_height.
// Block cells, output points and replication then work on the combined field, and set-up follows.
// The first view pass stops after set-up, having written only its spectra and the scratch set-up.
// Directions are turned to the grid frame before the field files and stations write them, and
// every result stream is checked at the end.
void wave_output_write(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  const WaveOptions& o = w.opt;
  const GridView g(w);
  const bool final_pass = w.wave_view_pass != 1;
  nest_spectra(w, g);
  combine(w);
  block_cells(w, ctx, d);
  if (w.imod == 0) output_points(w, ctx, d);
  replicate(w);
  if (final_pass && o.ikora == 0) break_dissip_and_rads(w, g);
  setup_post(w, ctx, g, d);
  if (w.wave_view_pass == 1) return;
  if (w.imod != 0 || o.iview == 0) turn_directions(w);
  if (o.ikora == 0) field_files(w, g);
  if (o.kout != 0 && o.ikora != 2) stations(w, g);
  wave_results_check({w.results.wave.get(), w.results.brk.get(), w.results.total.get(),
                      w.results.swell.get(), w.results.sea.get(), w.results.rads.get(),
                      w.results.setup.get(), w.results.wav_spc.get(), w.results.nst.get(),
                      w.results.pts.get(), w.obse_out.get(), w.selht_out.get(), w.nest_out.get()},
                     d);
}

}  // namespace kav
