// The friction, mud, current and wind fields of a spectrum, written straight into its local frame.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "core/fortran_format.h"
#include "core/tokenizer.h"
#include "wave_model/wave_model_internal.h"

namespace kav {

namespace {

constexpr double kFieldsPi = std::numbers::pi;

// Rows of a grid-frame field (the last row first, i ascending in a row), `per` values a cell,
// each handed to `put` with the cell's local indices. On failure `why` says what went wrong.
bool read_rows_local(const WaveModel& w, WaveFile& f, int per,
                     const std::function<void(int, int, const double*)>& put, std::string& why) {
  // The local grid is wave_ni by wave_nj; the file holds the grid frame, whose axes are swapped
  // when imod is odd.
  const int nil = w.wave_ni, njl = w.wave_nj;
  // For example, a local grid of 40 by 60 with imod 1 is read as 40 rows of 60 cells.
  const int gni = w.imod % 2 ? njl : nil, gnj = w.imod % 2 ? nil : njl;
  std::vector<std::string> tok;
  std::vector<double> v(static_cast<size_t>(per));
  // Rows are read from gnj down to 1 because the file stores the last row first; each row must
  // supply gni * per values.
  for (int j = gnj; j >= 1; --j) {
    if (!f.values(static_cast<size_t>(gni * per), tok)) {
      why = "the file ends in the row j = " + std::to_string(j) + ", line " +
            std::to_string(f.line_number());
      return false;
    }
    for (int i = 1; i <= gni; ++i) {
      for (int p = 0; p < per; ++p) {
        const auto& t = tok[static_cast<size_t>((i - 1) * per + p)];
        if (!parse_real(t, v[static_cast<size_t>(p)])) {
          why = "a value that is no number, \"" + t + "\", in the row j = " + std::to_string(j) +
                ", line " + std::to_string(f.line_number());
          return false;
        }
      }
      int il = 0, jl = 0;
      // Each cell is mapped to its local indices before `put` sees it, so callers never handle
      // grid-frame indices.
      wave_to_local(w.imod, nil, njl, i, j, il, jl);
      put(il, jl, v.data());
    }
  }
  return true;
}

// Pairs (u, v) of the grid frame go to the local arrays across the axes of a quarter turn.
void read_pairs(WaveModel& w, WaveFile& f, Array2<double>& ul, Array2<double>& vl, Diag& d,
                const std::string& what, int index) {
  // With an odd quarter turn, the grid's u lands in local v and its v in local u; turn_vector sets
  // the signs afterwards.
  const bool odd = w.imod % 2 == 1;
  std::string why;
  if (!read_rows_local(
          w, f, 2,
          [&](int i, int j, const double* p) {
            (odd ? vl : ul)(i, j) = p[0];
            (odd ? ul : vl)(i, j) = p[1];
          },
          why))
    diag_error(
        d, {"Cannot read the " + what + " record with index " + std::to_string(index) + ": " + why,
            "  File: " + f.name()});
}

// The components turned from the grid's axes to the local ones.
void turn_vector(int imod, Array2<double>& ul, Array2<double>& vl, int nil, int njl) {
  for (int j = 1; j <= njl; ++j)
    for (int i = 1; i <= nil; ++i) {
      // imod 2 flips both components, imod 1 flips v and imod 3 flips u; imod 0 leaves the pair as
      // read.
      if (imod == 2) {
        ul(i, j) = -ul(i, j);
        vl(i, j) = -vl(i, j);
      } else if (imod == 1) {
        vl(i, j) = -vl(i, j);
      } else if (imod == 3) {
        ul(i, j) = -ul(i, j);
      }
    }
}

bool index_of(const std::string& line, int& idx) {
  // The index is the first value found in columns 1 to 150 of the record's line.
  return parse_int(first_value(wave_columns(line, 1, 150)), idx);
}

void friction(WaveModel& w, const WaveRunContext& ctx, Diag& d, double& fmax) {
  WaveOptions& o = w.opt;
  const int nil = w.wave_ni, njl = w.wave_nj;
  bool done = false;
  // The field file is read only when ibf is non-zero and the file was found; a failed read falls
  // back to the uniform coefficient below.
  if (o.ibf != 0 && w.wave_fric_found) {
    WaveFile f;
    std::vector<std::string> tok;
    std::string why;
    done = f.open(wave_in_work_dir(ctx, w.file(kWaveFric))) && f.values(2, tok) &&
           read_rows_local(
               w, f, 1, [&](int i, int j, const double* p) { w.wave_fric(i, j) = *p; }, why);
    if (!done) wave_screen(d, {" *** Error reading friction field data ***"});
  }
  if (!done) {
    wave_screen(d, {"Use friction coef=" + list_real(o.bf), " "});
    // A strong coefficient switches ibf 1 to 3, so bf is then treated as a Manning n: hs 2 with bf
    // 0.03 gives 0.06 > 0.05.
    if (o.ibf == 1 && w.wave_hs * o.bf > 0.05) o.ibf = 3;
    for (int j = 1; j <= njl; ++j)
      for (int i = 1; i <= nil; ++i) w.wave_fric(i, j) = o.bf;
  }
  fmax = 0.0;
  for (int j = 1; j <= njl; ++j)
    for (int i = 1; i <= nil; ++i) {
      // Coefficients are floored at 0.001; for the Manning case, n 0.03 at depth 8 gives 0.0009 /
      // 2 = 0.00045, with depths floored at 0.3.
      double c = std::max(w.wave_fric(i, j), 0.001);
      // A Manning n turns into the coefficient of the depth it acts in.
      if (o.ibf >= 3) c = c * c / std::pow(std::max(w.wave_depth_local(i, j), 0.3), 0.333333);
      w.wave_fric(i, j) = c;
      // fmax, the largest final coefficient, lets current() decide whether to adjust u.
      fmax = std::max(fmax, c);
    }
}

void mud(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  // Nothing is read when no mud file was found or imud is positive.
  if (!w.wave_mud_found || w.opt.imud > 0) return;
  WaveFile f;
  const std::string path = wave_in_work_dir(ctx, w.file(kWaveMud));
  std::vector<std::string> tok;
  // `why` is preset so a failed header read reports that the file ended there; read_rows_local
  // overwrites it on its own failures.
  std::string why = "the file ends in its header";
  if (!f.open(path) || !f.values(2, tok) ||
      !read_rows_local(
          w, f, 1, [&](int i, int j, const double* p) { w.wave_mud(i, j) = *p; }, why))
    diag_error(d, {"Cannot read the mud field: " + why, "  File: " + path});
}

void current_file(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  WaveOptions& o = w.opt;
  WaveFile& f = w.curr_file;
  const int nil = w.wave_ni, njl = w.wave_nj;
  // The file is reopened and its header re-read at the first time step, when icur >= 2, or when it
  // is closed; otherwise reading continues at the next record.
  if (w.itms == 1 || o.icur >= 2 || !f.is_open()) {
    f.close();
    const std::string path = wave_in_work_dir(ctx, w.file(kWaveCurr));
    std::vector<std::string> tok;
    if (!f.open(path) || !f.values(2, tok))
      diag_error(d, {"Cannot read the current file's header", "  File: " + path});
    w.curr_hi = wave_int(d, tok[0], path, f.line_number(), "the current file's ni");
    w.curr_hj = wave_int(d, tok[1], path, f.line_number(), "the current file's nj");
  }
  const bool odd = w.imod % 2 == 1;
  // The header's size is compared in the grid frame, so ni and nj are swapped against the local
  // size when imod is odd.
  if ((odd && (w.curr_hj != nil || w.curr_hi != njl)) ||
      (!odd && (w.curr_hi != nil || w.curr_hj != njl))) {
    wave_screen(d, {" current field size does not match depth grid size"});
    diag_error(d, {"The current field of " + std::to_string(w.curr_hi) + " by " +
                       std::to_string(w.curr_hj) + " cells does not match the depth grid",
                   "  File: " + f.name()});
  }
  std::string line;
  int idx = 0;
  if (!f.line(line) || !index_of(line, idx))
    diag_error(d, {"Cannot read the current record's index line",
                   "  File: " + f.name() + ", line " + std::to_string(f.line_number())});
  wave_screen(d, {"Current Index =" + list_int(idx), " "});
  read_pairs(w, f, w.wave_curr_u_local, w.wave_curr_v_local, d, "current", idx);
  // With igrav >= 1, both local current components are scaled by 1.2.
  if (o.igrav >= 1) {
    for (auto& v : w.wave_curr_u_local.vec()) v *= 1.2;
    for (auto& v : w.wave_curr_v_local.vec()) v *= 1.2;
  }
  // Look ahead: at the end the file starts again from its first record for every spectrum.
  const WaveFile::Mark m = f.mark();
  // With no further record, the file is closed and icur set to 3, so the next call reopens it from
  // its first record.
  if (!f.line(line)) {
    f.close();
    o.icur = 3;
    return;
  }
  if (!index_of(line, idx)) {
    wave_screen(d, {"Current Input Index Error"});
    diag_error(d, {"Cannot read the index of the next current record from \"" + rtrim(line) + "\"",
                   "  File: " + f.name() + ", line " + std::to_string(f.line_number())});
  }
  // The look-ahead only checks the next index; seeking back lets the next call read that index
  // line again.
  f.seek(m);
}

void current(WaveModel& w, const WaveRunContext& ctx, Diag& d, double fmax) {
  const int nil = w.wave_ni, njl = w.wave_nj;
  auto& ul = w.wave_curr_u_local;
  auto& vl = w.wave_curr_v_local;
  // In run mode 3, the currents come from the in-memory grid-frame arrays instead of the file;
  // values below -900 count as zero.
  if (ctx.run_mode == 3) {
    const bool odd = w.imod % 2 == 1;
    const int gni = odd ? njl : nil, gnj = odd ? nil : njl;
    for (int j = 1; j <= gnj; ++j)
      for (int i = 1; i <= gni; ++i) {
        int il = 0, jl = 0;
        wave_to_local(w.imod, nil, njl, i, j, il, jl);
        double u = w.wave_curr_u(i, j), v = w.wave_curr_v(i, j);
        if (u < -900.0) u = 0.0;
        if (v < -900.0) v = 0.0;
        (odd ? vl : ul)(il, jl) = u;
        (odd ? ul : vl)(il, jl) = v;
      }
    turn_vector(w.imod, ul, vl, nil, njl);
    return;
  }
  if (w.opt.icur < 1) return;
  // A second view pass reads no record and works on the currents already in the local arrays.
  if (w.wave_view_pass != 2) current_file(w, ctx, d);
  turn_vector(w.imod, ul, vl, nil, njl);
  const auto& h = w.wave_depth_local;
  // The first and last local rows take their neighbour's v where the depths agree within 0.01 but
  // v differs by more than 0.01.
  if (njl >= 2)
    for (int i = 1; i <= nil; ++i) {
      if (std::abs(h(i, 1) - h(i, 2)) < 0.01 && std::abs(vl(i, 1) - vl(i, 2)) > 0.01)
        vl(i, 1) = vl(i, 2);
      if (std::abs(h(i, njl) - h(i, njl - 1)) < 0.01 &&
          std::abs(vl(i, njl) - vl(i, njl - 1)) > 0.01)
        vl(i, njl) = vl(i, njl - 1);
    }
  // For imod 0 with friction present, u is forced to -|v| wherever |v| exceeds |u|: u 0.2 with v
  // -0.5 becomes -0.5.
  if (w.wave_hs >= 0.002 && w.imod == 0 && fmax >= 0.01)
    for (int j = 1; j <= njl; ++j)
      for (int i = 1; i <= nil; ++i)
        if (std::abs(vl(i, j)) > std::abs(ul(i, j))) ul(i, j) = -std::abs(vl(i, j));
}

// The next wind record's index; the file starts again from its first record at its end.
int wind_index(WaveModel& w, Diag& d) {
  WaveFile& f = w.wind_file;
  std::string line;
  int idx = 0;
  // A readable index line means the next record is ready in place.
  if (f.line(line) && index_of(line, idx)) return idx;
  f.rewind();
  // After a rewind, the first line read is the header and the second is the first record's index
  // line.
  if (!f.line(line) || !f.line(line) || !index_of(line, idx))
    diag_error(d, {"The wind file holds no record to use", "  File: " + f.name()});
  return idx;
}

void wind(WaveModel& w, Diag& d) {
  if (w.wave_wind_on != 1) return;
  const int nil = w.wave_ni, njl = w.wave_nj;
  auto& ul = w.wave_wind_u;
  auto& vl = w.wave_wind_v;
  if (w.wave_view_pass != 2) {
    // Each read overwrites ul and vl, so after skipping wave_wind_cycle records only the last
    // record read remains.
    for (int c = 0; c < w.wave_wind_cycle; ++c) {
      const int idx = wind_index(w, d);
      wave_screen(d, {"Wind Index =" + list_int(idx)});
      read_pairs(w, w.wind_file, ul, vl, d, "wind", idx);
    }
    const int idx = wind_index(w, d);
    wave_screen(d, {"Wind Index =" + list_int(idx), " "});
    read_pairs(w, w.wind_file, ul, vl, d, "wind", idx);
  }
  turn_vector(w.imod, ul, vl, nil, njl);
  double vmax = 0.0, sum = 0.0;
  for (int j = 1; j <= njl; ++j)
    for (int i = 1; i <= nil; ++i) {
      const double s = std::hypot(ul(i, j), vl(i, j));
      sum += s;
      // wave_in_dir takes the direction, in degrees, of the strongest cell.
      if (s > vmax) {
        vmax = s;
        w.wave_in_dir = std::atan2(vl(i, j), ul(i, j) + 0.0001) * 180.0 / kFieldsPi;
      }
    }
  // The result is half the mean speed: 10 m/s in every cell gives 5.
  w.wave_in_value = sum / (2.0 * nil * njl);
  // Only a wind-driven case qualifies: hs below 0.005 with mean wind at least 0.1.
  if (w.wave_hs < 0.005 && w.wave_in_value >= 0.1) {
    // Only the wind drives this spectrum: nothing enters at the seaward column.
    for (int j = 1; j <= njl; ++j) w.wave_depth_local(1, j) = -100.0;
    w.wave_incident_dir = w.wave_incident_dir_copy = w.wave_in_dir * kFieldsPi / 180.0;
  }
  wave_screen(
      d,
      {"Max internal-grid wind (m/sec, deg)=" + list_real(vmax) + list_real(w.wave_in_dir), " "});
}

}  // namespace

void wave_local_fields(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  double fmax = 0.0;
  // Friction comes first because its fmax feeds current(); currents and wind are then set in the
  // local frame.
  friction(w, ctx, d, fmax);
  mud(w, ctx, d);
  current(w, ctx, d, fmax);
  wind(w, d);
}

}  // namespace kav
