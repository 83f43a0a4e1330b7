// Gridded wind and pressure: the wind grid, the stencils from it to the cells (kept in a cache
// file), and the records brought onto the cells at every step.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/safe_write.h"
#include "core/text_utils.h"
#include "met/met.h"
#include "numerics/loop_threads.h"
#include "operators/smoothing.h"
#include "solvers/solve.h"

namespace kav {

namespace {

// Within 1e-5 h (0.036 s) of a record's time the model counts as having reached it, so rounding in
// the step time does not delay a read by one step.
constexpr double kTimeTolerance = 1e-5;  // h

// A name with no directory part that does not start with "/" is placed in folder. The folder is
// joined as given, so it must end with its separator: "wind.dat" with "run/" becomes
// "run/wind.dat", while "data/wind.dat" is kept.
std::string in_folder(const std::string& file, const std::string& folder) {
  const SplitPath sp = split_file_path(file);
  if (sp.directory.empty() && !folder.empty() && !file.starts_with("/")) return folder + file;
  return file;
}

// Only the horizontal datum, system, zone and units decide whether the wind points must be
// converted; any difference among the four does.
bool same_horizontal(const ProjRecord& a, const ProjRecord& b) {
  return a.horiz_datum == b.horiz_datum && a.horiz_system == b.horiz_system && a.zone == b.zone &&
         a.horiz_units == b.horiz_units;
}

// ---- The cache file: unformatted sequential records, each framed by its length in bytes ----

template <class T>
void put_record(std::ostream& o, const T* v, size_t n) {
  // Each record is a 32-bit length in the host's byte order, then the data, then the length again;
  // get_record expects the same framing. The length is n * sizeof(T) narrowed to 32 bits.
  const auto len = static_cast<int32_t>(n * sizeof(T));
  o.write(reinterpret_cast<const char*>(&len), 4);
  o.write(reinterpret_cast<const char*>(v), static_cast<std::streamsize>(len));
  o.write(reinterpret_cast<const char*>(&len), 4);
}

// Returns false when either length differs from the expected one or the stream runs short. v may
// then be partly overwritten, so met_wind_cache_read reads into a local stencil.
template <class T>
bool get_record(std::ifstream& in, T* v, size_t n) {
  int32_t head = 0, tail = 0;
  const auto len = static_cast<int32_t>(n * sizeof(T));
  if (!in.read(reinterpret_cast<char*>(&head), 4) || head != len) return false;
  if (!in.read(reinterpret_cast<char*>(v), static_cast<std::streamsize>(len))) return false;
  return static_cast<bool>(in.read(reinterpret_cast<char*>(&tail), 4)) && tail == len;
}

// The layout is the marker record and the counts ncells, ncellsD, ni and nj, then for each cell
// its index pair and its four weights narrowed to float. Failures to create or commit the file
// only warn, because a missing or rejected cache is recomputed on a later run.
void write_cache(const std::string& file, int ncells, int ncellsD, int ni, int nj,
                 const WindStencil& st, Diag& d) {
  diag_guard_output(d, file, "The wind interpolation cache",
                    "The gridded wind writes this cache; give the input file another name");
  TempFile t(file);
  if (!t.create()) {
    diag_warning(d, {"Could not write the wind-to-flow interpolation coefficients: ", file,
                     "  " + t.why()});
    return;
  }
  std::ostream& o = t.out();
  // met_wind_cache_read rejects a file whose first record holds any other value.
  const int32_t marker = 4;
  const int32_t counts[4] = {ncells, ncellsD, ni, nj};
  put_record(o, &marker, 1);
  put_record(o, counts, 4);
  for (int c = 1; c <= ncellsD; ++c) {
    const int32_t ij[2] = {st.ij(1, c), st.ij(2, c)};
    float w[4];
    for (int k = 1; k <= 4; ++k) w[k - 1] = static_cast<float>(st.wij(k, c));
    put_record(o, ij, 2);
    put_record(o, w, 4);
  }
  const std::string why = t.commit();
  if (!why.empty())
    diag_warning(d, {"Could not write the wind-to-flow interpolation coefficients: ", file,
                     "  " + why});
}

// The four settings fill WindValueRule in its field order: the undefined value, the lower and
// upper bounds, then the default.
WindValueRule wind_rule(const MetSettings& s) {
  return {s.undefined_velocity, s.velocity_min, s.velocity_max, s.default_velocity};
}

WindValueRule pressure_rule(const MetSettings& s) {
  return {s.undefined_pressure, s.pressure_min, s.pressure_max, s.default_pressure};
}

// A newly read wind record scaled, the newer cell field made the older, the record
// interpolated onto the cells and turned into the grid's axes.
void take_wind(MetSettings& s, const Array2<double>& gx, const Array2<double>& gy, double scale,
               int ncells, double grid_angle) {
  // The scale is applied to copies of the grid fields, so gx and gy stay as read. The older cell
  // fields must be saved before the interpolation overwrites wndx2 and wndy2. The rotation then
  // turns the first ncells vectors by grid_angle.
  s.wndx_grid = gx;
  s.wndy_grid = gy;
  for (double& v : s.wndx_grid.vec()) v *= scale;
  for (double& v : s.wndy_grid.vec()) v *= scale;
  s.wndx1 = s.wndx2;
  s.wndy1 = s.wndy2;
  interp_vec_curv2tel(s.wind_stencil, wind_rule(s), s.wndx_grid, s.wndx2, s.wndy_grid, s.wndy2);
  rotate_vector(ncells, grid_angle, s.wndx2, s.wndy2);
}

// As with the wind, the older field is saved before the new record is interpolated into pressatm2;
// no scale is applied.
void take_pressure(MetSettings& s, const Array2<double>& gp) {
  s.pressatm_grid = gp;
  s.pressatm1 = s.pressatm2;
  interp_scal_curv2tel(s.wind_stencil, pressure_rule(s), s.pressatm_grid, s.pressatm2);
}

}  // namespace

// Every failed check returns false with st untouched, because the stencil is built in a local and
// moved in only after all ncellsD cells are read. The counts must equal the current grid's, so a
// cache from another mesh or wind grid is refused. Matching counts alone do not show that the
// stencil fits; wind_stencil_matches tests that.
bool met_wind_cache_read(const std::string& file, int ncells, int ncellsD, int ni, int nj,
                         WindStencil& st, Diag& d) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  int32_t marker = 0;
  int32_t counts[4] = {};
  if (!get_record(in, &marker, 1) || marker != 4) return false;
  if (!get_record(in, counts, 4)) return false;
  if (counts[0] != ncells || counts[1] != ncellsD || counts[2] != ni || counts[3] != nj)
    return false;
  diag_print(d, {" Reading wind-to-flow interpolation coefficients"});
  WindStencil r;
  r.ij.resize(2, ncellsD, 0);
  r.wij.resize(4, ncellsD, 0.0);
  for (int c = 1; c <= ncellsD; ++c) {
    int32_t ij[2] = {};
    float w[4] = {};
    if (!get_record(in, ij, 2) || !get_record(in, w, 4)) return false;
    // Indices from a file are checked before they address the wind grid.
    const bool none = ij[0] == 0 && ij[1] == 0;
    // Apart from the pair (0, 0), i must lie in 1..ni-1 and j in 1..nj-1, the corner indices over
    // which wind_stencil_matches loops its quadrilaterals: with ni = 719, an i of 719 is refused.
    if (!none && (ij[0] < 1 || ij[0] >= ni || ij[1] < 1 || ij[1] >= nj)) return false;
    r.ij(1, c) = ij[0];
    r.ij(2, c) = ij[1];
    for (int k = 1; k <= 4; ++k) r.wij(k, c) = w[k - 1];
  }
  st = std::move(r);
  return true;
}

void interp_met2hr(double t, double t1, double t2, double ramp, const Array1<double>& old1,
                   const Array1<double>& new1, Array1<double>& out1) {
  const int n = out1.size();
  // The weight on the newer field is 0 up to t1, 1 past t2, linear between, and 1 when t2 does not
  // exceed t1; both fields are then multiplied by the ramp. With t1 = 0, t2 = 6 and t = 1.5, w =
  // 0.25 and out = ramp * (0.75 old + 0.25 new).
  double w = 0.0;
  if (t <= t1)
    w = 0.0;
  else if (t > t2)
    w = 1.0;
  else
    w = t2 > t1 ? std::clamp((t - t1) / (t2 - t1), 0.0, 1.0) : 1.0;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) out1(i) = (1.0 - w) * ramp * old1(i) + w * ramp * new1(i);
  });
}

// Format 0 takes its grid from the second line of the wind file, and format 1 uses a fixed global
// grid; other formats keep the sizes and spacings already in s. In every case row 1 is the north,
// x grows with j and y falls with i.
void met_wind_grid(MetSettings& s, const MetContext& x, Diag& d) {
  if (s.wind_file_format == 0) {
    MetTextFile f;
    std::string l1, l2;
    OwGrid g;
    if (!f.open(s.wind_file) || !f.next_line(l1) || !f.next_line(l2) || !ow_header_grid(l2, g))
      diag_error(d, {"Problem reading wind grid from Oceanweather file", "  File " + s.wind_file});
    s.wind_grid_ni = g.ni;
    s.wind_grid_nj = g.nj;
    s.wind_grid_dx = g.dx;
    s.wind_grid_dy = g.dy;
    s.wind_grid_x0 = g.sw_lon;
    // The header gives the south-west corner, while row 1 is the northern row: with sw_lat 10, ni
    // 11 and dy 0.5, y0 is 15.
    s.wind_grid_y0 = g.sw_lat + (g.ni - 1) * g.dy;
  } else if (s.wind_file_format == 1) {
    // The global grid of the Blended Sea Winds: rows of latitude from the north, columns of
    // longitude from 0 east, as every other kind's rows and columns run.
    s.wind_grid_ni = kBswLatitudes;
    s.wind_grid_nj = kBswLongitudes;
    s.wind_grid_y0 = kBswFirstLatitude;
    s.wind_grid_x0 = 0.0;
    s.wind_grid_dx = s.wind_grid_dy = kBswSpacing;
  }
  const int ni = s.wind_grid_ni, nj = s.wind_grid_nj;
  // Zero or negative counts stop the run here, including those from a short format 0 header whose
  // blank fields read as 0.
  if (ni <= 0 || nj <= 0)
    diag_error(d, {"Must specify wind grid size",
                   "  nI=" + std::to_string(ni) + ", nJ=" + std::to_string(nj)});
  if (s.wind_grid_file_on) {
    const std::string file = in_folder(s.wind_grid_file, x.flow_path);
    if (!file_exists(file)) diag_error(d, {"Could not find wind location/coordinate file: ", file});
    read_wind_grid_file(file, ni, nj, s.xwind, s.ywind, d);
  } else {
    // Without a coordinates file the grid is regular: point (1, 1) sits at (x0, y0) and point (2,
    // 3) at (x0 + 2 dx, y0 - dy).
    s.xwind.resize(ni, nj);
    s.ywind.resize(ni, nj);
    for (int i = 1; i <= ni; ++i) {
      for (int j = 1; j <= nj; ++j) {
        s.xwind(i, j) = s.wind_grid_x0 + (j - 1) * s.wind_grid_dx;
        s.ywind(i, j) = s.wind_grid_y0 - (i - 1) * s.wind_grid_dy;
      }
    }
  }
  // Any difference of datum, system, zone or units moves the points: a grid in another zone
  // left unconverted would put the wind in the wrong place.
  if (!same_horizontal(s.met_proj, x.grid_proj))
    proj_convert(
        d, s.met_proj, x.grid_proj, std::span<double>(s.xwind.data(), static_cast<size_t>(ni) * nj),
        std::span<double>(s.ywind.data(), static_cast<size_t>(ni) * nj), x.latitude_average);
  // Each point is written as x, y and the anemometer height, i outer and j inner, after any
  // projection conversion, so the file holds the points in the flow grid's coordinates.
  if (s.wind_grid_output_on) {
    const std::string file = in_folder(s.wind_grid_output_file, x.flow_path);
    std::string text;
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j)
        text += list_record(list_real(s.xwind(i, j)) + list_real(s.ywind(i, j)) +
                            list_real(s.anemometer_height)) +
                "\n";
    diag_guard_output(d, file, "The wind grid file", "Give another name on its output card");
    const std::string why = replace_file(file, text);
    if (!why.empty()) diag_error(d, {"Could not write the wind grid file: ", file, "  " + why});
  }
}

// A cached stencil is checked against the current wind points and cell centres. A cell lying in
// its quadrilateral must have weights within 1e-5 of those recomputed there. Any other cell must
// be a nearest-node cell. A single mismatch returns false and leads to recomputation.
bool wind_stencil_matches(const WindStencil& st, const Array2<double>& xw, const Array2<double>& yw,
                          const Array1<double>& xc, const Array1<double>& yc) {
  const int ni = xw.dim1(), nj = xw.dim2();
  const int n = xc.size();
  // The stencil must hold one entry per cell centre, and the grid needs at least two rows and two
  // columns to have a quadrilateral.
  if (st.ij.dim2() != n || ni < 2 || nj < 2) return false;
  auto inside_any = [&](double px, double py) {
    std::array<double, 4> w{};
    for (int i = 1; i < ni; ++i)
      for (int j = 1; j < nj; ++j)
        if (wind_quad_weights(xw, yw, i, j, wind_quad_area(xw, yw, i, j), px, py, w)) return true;
    return false;
  };
  for (int c = 1; c <= n; ++c) {
    const int i = st.ij(1, c), j = st.ij(2, c);
    // An index pair out of range, including (0, 0), fails at once, before it addresses xw or yw.
    if (i < 1 || i >= ni || j < 1 || j >= nj) return false;
    std::array<double, 4> w{};
    if (wind_quad_weights(xw, yw, i, j, wind_quad_area(xw, yw, i, j), xc(c), yc(c), w)) {
      // The cache keeps the weights in single precision.
      // Written so that a weight that is not a number fails it.
      for (int k = 0; k < 4; ++k)
        if (!(std::fabs(w[static_cast<size_t>(k)] - st.wij(k + 1, c)) <= 1e-5)) return false;
      continue;
    }
    // A nearest-node cell: weight 1 on its first corner, outside every quadrilateral, and that
    // node the nearest.
    if (st.wij(1, c) != 1.0 || st.wij(2, c) != 0.0 || st.wij(3, c) != 0.0 || st.wij(4, c) != 0.0)
      return false;
    // This scan tries every quadrilateral for each such cell, so a nearest-node cell costs on the
    // order of ni * nj weight evaluations.
    if (inside_any(xc(c), yc(c))) return false;
    const double dc = std::hypot(xw(i, j) - xc(c), yw(i, j) - yc(c));
    // The factor 1 - 1e-9 lets a node at the same distance, a tie, pass rather than fail the
    // check.
    for (int a = 1; a < ni; ++a)
      for (int b = 1; b < nj; ++b)
        if (std::hypot(xw(a, b) - xc(c), yw(a, b) - yc(c)) < dc * (1.0 - 1e-9)) return false;
  }
  return true;
}

// The cache is used only when it exists, reads back with matching counts and fits the current
// points; otherwise the stencil is recomputed and then saved.
void met_intpcoef_wndfl(MetSettings& s, const MetContext& x, Diag& d) {
  const GridGeometry& g = *x.grid;
  const int ni = s.wind_grid_ni, nj = s.wind_grid_nj;
  const std::string& file = s.wind_intpcoef_file;
  WindStencil st;
  if (file_exists(file) && met_wind_cache_read(file, g.ncells, g.ncellsD, ni, nj, st, d) &&
      wind_stencil_matches(st, s.xwind, s.ywind, g.xglobal, g.yglobal)) {
    s.wind_stencil = std::move(st);
    return;
  }
  diag_print(d, {" Calculating wind-to-flow interpolation coefficients"});
  s.wind_stencil = interp_coef_wind2tel(d, s.xwind, s.ywind, g.ncellsD, g.xglobal, g.yglobal);
  // The cache never takes the place of an input file.
  const std::filesystem::path cp = std::filesystem::weakly_canonical(file);
  for (const std::string& in : {s.wind_file, s.pressure_file, s.wind_grid_file}) {
    std::error_code ec;
    if (!in.empty() && std::filesystem::exists(in, ec) &&
        std::filesystem::weakly_canonical(in, ec) == cp) {
      diag_warning(d, {"The wind-to-flow interpolation coefficients are not saved: ", file,
                       "  The name is that of an input file"});
      return;
    }
  }
  diag_print(d, {" Saving wind-to-flow interpolation coefficients"});
  write_cache(file, g.ncells, g.ncellsD, ni, nj, s.wind_stencil, d);
}

// The settings are checked before any file is read. The grid is built before the stencil, which
// needs it, and the streams are opened before the first evaluation, which reads from them.
void windpresfield_init(MetSettings& s, const MetContext& x, Diag& d) {
  const GridGeometry& g = *x.grid;
  const int nD = g.ncellsD;
  if (s.pressure_file_on && !s.wind_file_on)
    diag_error(d, {"Cannot have variable pressure field without variable wind field"});
  const int kind = s.wind_file_format;
  if (kind != 0 && kind != 1 && kind != 3 && kind != 6 && kind != 7)
    diag_error(d, {"Unknown gridded wind file format " + std::to_string(kind),
                   "  Oceanweather (0), Blended Sea Winds (1), fleet (3), wind and pressure (6) or "
                   "stress and pressure (7) files are read"});
  // The daily wind files hold no pressure: a pressure field would be nothing but its ramp.
  if (kind == 1 && s.pressure_file_on)
    diag_error(d, {"Blended Sea Winds files give no pressure field",
                   "  Give the pressure by a curve, or no pressure"});
  // The folder gets a trailing separator so that the cache name can be appended to it directly.
  if (s.wind_path.empty()) s.wind_path = x.flow_path;
  if (!s.wind_path.empty() && s.wind_path.back() != '/' && s.wind_path.back() != '\\')
    s.wind_path += "/";
  s.wind_intpcoef_file = s.wind_path + kWindCacheName;
  s.wind_file = in_folder(s.wind_file, x.flow_path);
  // For the Blended Sea Winds the name is the prefix of the daily files, each looked for in turn.
  if (kind != 1 && !file_exists(s.wind_file))
    diag_error(d, {"Could not find wind/pressure file: ", s.wind_file});
  // A separate pressure file is used only with format 0; formats 6 and 7 carry the pressure in the
  // wind file itself.
  const bool ow_pressure = kind == 0 && s.pressure_file_on;
  if (ow_pressure) {
    s.pressure_file = in_folder(s.pressure_file, x.flow_path);
    if (!file_exists(s.pressure_file))
      diag_error(d, {"Could not find pressure file: ", s.pressure_file});
  }
  if ((kind == 6 || kind == 7) && !(s.wind_time_increment > 0.0))
    diag_error(d, {"The time increment of a single wind and pressure file must be positive",
                   "  TIME_INCREMENT " + std::to_string(s.wind_time_increment) + " hours",
                   "  File " + s.wind_file});
  // default_pressure falls back to the ambient pressure unless it was given.
  if (!s.default_pressure_given) s.default_pressure = s.ambient_atm_pressure;
  s.start_day = x.start_time_ref;

  met_wind_grid(s, x, d);
  met_intpcoef_wndfl(s, x, d);

  const int ni = s.wind_grid_ni, nj = s.wind_grid_nj;
  s.wndx_grid.resize(ni, nj, 0.0);
  s.wndy_grid.resize(ni, nj, 0.0);
  for (Array1<double>* a : {&s.wndx1, &s.wndy1, &s.wndx2, &s.wndy2}) a->resize(nD, 0.0);
  if (s.pressure_file_on) {
    s.pressatm_grid.resize(ni, nj, 0.0);
    for (Array1<double>* a :
         {&s.pressatm, &s.pressatm1, &s.pressatm2, &s.pressatmdx, &s.pressatmdy})
      a->resize(nD, 0.0);
  }
  // -1 marks that no record has been read yet: the readers skip the time-order check while the
  // previous time is negative, and windpresfield_eval starts its sequences from it.
  s.wind_time1 = s.wind_time2 = s.pressure_time1 = s.pressure_time2 = -1.0;
  s.wind_ended = s.pressure_ended = false;
  std::string skip;
  if (kind != 1 && !s.wind_in.open(s.wind_file))
    diag_error(d, {"Could not open wind/pressure file: ", s.wind_file});
  // One line is skipped, so the next line read is the first record header, the same line
  // met_wind_grid took the grid from.
  if (kind == 0) s.wind_in.next_line(skip);
  if (ow_pressure) {
    if (!s.pressure_in.open(s.pressure_file))
      diag_error(d, {"Could not open pressure file: ", s.pressure_file});
    s.pressure_in.next_line(skip);
  }
  // Evaluating at once loads the records around the start time, so the fields hold values before
  // the first step.
  windpresfield_eval(s, {x.timehrs, x.ramp, x.grid, x.grid_angle, x.iwet, x.der_coef_a}, d);
}

// Each call reads every record whose time the model has reached and keeps the last two as the 1
// and 2 fields with their times. It then blends them, smooths the wind and turns it into stress,
// and turns the pressure into its gradient.
void windpresfield_eval(MetSettings& s, const MetFieldStep& x, Diag& d) {
  const GridGeometry& g = *x.grid;
  const double t = x.timehrs;
  const int kind = s.wind_file_format;
  const int ni = s.wind_grid_ni, nj = s.wind_grid_nj;
  const double scale = s.wind_factor * met_wind_profile_factor(s.anemometer_height);
  const bool pres = s.pressure_file_on;
  Array2<double> gx(ni, nj), gy(ni, nj), gp(ni, nj);

  if (kind == 6 || kind == 7) {
    // The first call starts one increment before 0, so the first record is timed at 0. With an
    // increment of 3 and t = 0, the records at 0 and then 3 are read, since the tolerance lets 0
    // count as reached, leaving the times at 0 and 3.
    if (s.wind_time1 < 0.0 && s.wind_time2 < 0.0) s.wind_time2 = -s.wind_time_increment;
    while (!s.wind_ended && t + kTimeTolerance > s.wind_time2) {
      // Read into scratch fields: a record cut short by the end of the file is not taken.
      double tn = s.wind_time2;
      // The is_open test catches a file already closed, for which read_single_record still returns
      // 0.
      if (read_single_record(s.wind_in, d, tn, s.wind_time_increment, gx, gy, gp) != 0 ||
          !s.wind_in.is_open()) {
        s.wind_ended = true;
        break;
      }
      // The pressure's times follow the wind's because both come from one record, and pressatm1 is
      // saved before the interpolation below overwrites pressatm2.
      s.wind_time1 = s.wind_time2;
      s.pressure_time1 = s.wind_time2;
      s.wind_time2 = tn;
      s.pressatm1 = s.pressatm2;
      s.pressure_time2 = s.wind_time2;
      take_wind(s, gx, gy, scale, g.ncells, x.grid_angle);
      if (pres) {
        // The pressure is taken as read: the scale factor turns wind, not pressure.
        s.pressatm_grid = gp;
        interp_scal_curv2tel(s.wind_stencil, pressure_rule(s), s.pressatm_grid, s.pressatm2);
      }
    }
  } else if (kind == 3 || kind == 0) {
    // Fleet and Oceanweather wind records: each record the model time has reached is taken.
    const auto read_wind = kind == 3 ? read_fleet_record : read_ow_wind_record;
    // Both readers share one signature, so the format is chosen once. Each is given a copy of the
    // time and scratch fields, and the state changes only after a complete record.
    while (!s.wind_ended && t + kTimeTolerance > s.wind_time2) {
      double tn = s.wind_time2;
      if (read_wind(s.wind_in, d, s.start_day, tn, gx, gy) != 0) {
        s.wind_ended = true;
        break;
      }
      s.wind_time1 = s.wind_time2;
      s.wind_time2 = tn;
      take_wind(s, gx, gy, scale, g.ncells, x.grid_angle);
    }
  } else if (kind == 1) {
    // For these files the value taken as undefined wind is fixed at -9999, whatever the settings
    // held.
    s.undefined_velocity = -9999.0;
    // The records lie at the slots of the day: the first at the slot at or before the start, so
    // that every record carries its slot's time.
    if (s.wind_time1 == -1.0 && s.wind_time2 == -1.0) {
      // h0 is the start's hour of day, and the first record sits at the slot at or before it.
      // Starting at 08:00, wind_time2 becomes 6 - 8 - 6 = -8, so the first read is at -2 h (06:00)
      // and the next at 4 h (12:00). The 1e-9 keeps a start that falls exactly on a slot in that
      // slot: at 06:00 the first record is at 0 h.
      const double h0 = (s.start_day - std::floor(s.start_day)) * 24.0;
      s.wind_time2 = std::floor(h0 / kBswSlotHours + 1e-9) * kBswSlotHours - h0 - kBswSlotHours;
    }
    while (!s.wind_ended && t + kTimeTolerance > s.wind_time2) {
      // Each record lies one slot after the last, and read_bsw_record derives the day's file and
      // the slot from start_day plus this time.
      const double tn = s.wind_time2 + kBswSlotHours;
      if (read_bsw_record(s.wind_file, s.start_day, tn, gx, gy, d) != 0) {
        s.wind_ended = true;
        break;
      }
      s.wind_time1 = s.wind_time2;
      s.wind_time2 = tn;
      s.pressure_time1 = s.wind_time1;
      take_wind(s, gx, gy, scale, g.ncells, x.grid_angle);
    }
  }
  if (kind == 0) {
    while (pres && !s.pressure_ended && t + kTimeTolerance > s.pressure_time2) {
      double tn = s.pressure_time2;
      if (read_ow_pressure_record(s.pressure_in, d, s.start_day, tn, gp) != 0) {
        s.pressure_ended = true;
        break;
      }
      // first must be taken before the times shift, while both are still negative.
      const bool first = s.pressure_time2 < 0.0 && s.pressure_time1 < 0.0;
      s.pressure_time1 = s.pressure_time2;
      s.pressure_time2 = tn;
      take_pressure(s, gp);
      // Before the first record its own pressure holds: a blend with an empty older field
      // would mean a vacuum.
      if (first) s.pressatm1 = s.pressatm2;
    }
  }
  // A file that has ended leaves its last record in force as both fields.
  if (s.wind_ended) {
    s.wndx1 = s.wndx2;
    s.wndy1 = s.wndy2;
    // With format 0 the pressure has its own file, so its end is handled by pressure_ended below
    // rather than by the wind's.
    if (kind != 0) s.pressatm1 = s.pressatm2;
  }
  if (s.pressure_ended) s.pressatm1 = s.pressatm2;

  interp_met2hr(t, s.wind_time1, s.wind_time2, x.ramp, s.wndx1, s.wndx2, s.wndx);
  interp_met2hr(t, s.wind_time1, s.wind_time2, x.ramp, s.wndy1, s.wndy2, s.wndy);
  // Smoothing follows the ramped blend, and the stress below is formed from the smoothed wind.
  smooth_flowgrid_vec(g, *x.iwet, s.wndx, s.wndy, s.wind_smoothing_iterations);
  // Format 7 records hold stress already, so the blended values are copied into the stress fields
  // unchanged.
  if (kind == 7) {
    team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
      for (int i = 1; i <= g.ncells; ++i) {
        s.tauwindx(i) = s.wndx(i);
        s.tauwindy(i) = s.wndy(i);
      }
    });
  } else if (!s.wind_relative_velocity) {
    // With wind_relative_velocity set, no stress is formed here, and tauwindx and tauwindy keep
    // their values.
    const double k = s.wind_drag_coefficient;
    team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
      for (int i = 1; i <= g.ncells; ++i) {
        const double w = std::hypot(s.wndx(i), s.wndy(i));
        // Stress is c times the wind, with c growing with the speed, so for a fixed drag
        // coefficient the stress goes with the square of the speed: doubling the speed quadruples
        // it.
        const double c = kAirWaterDensity * w * met_drag_coef(w, k);
        s.tauwindx(i) = c * s.wndx(i);
        s.tauwindy(i) = c * s.wndy(i);
      }
    });
  }
  if (pres) {
    interp_met2hr(t, s.pressure_time1, s.pressure_time2, x.ramp, s.pressatm1, s.pressatm2,
                  s.pressatm);
    // The ramp fades the record in over the ambient pressure: with ramp 0.5, ambient 101325 Pa and
    // a record of 100000 Pa, the cell gets 50000 + 50662.5 = 100662.5 Pa.
    const double amb = (1.0 - x.ramp) * s.ambient_atm_pressure;
    team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
      for (int i = 1; i <= s.pressatm.size(); ++i) s.pressatm(i) += amb;
    });
    // The gradient is taken from the full pressure, ambient part included, and then smoothed in
    // the same way as the wind.
    der_grad_eval(g, *x.der_coef_a, 0, s.pressatm, s.pressatmdx, s.pressatmdy);
    smooth_flowgrid_vec(g, *x.iwet, s.pressatmdx, s.pressatmdy, s.pressure_smoothing_iterations);
  }
}

}  // namespace kav
