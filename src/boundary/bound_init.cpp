// Boundary set-up: every record's string read from its boundary ID file, the series of the
// time-series boundaries read, smoothed and converted, the tilt and phase lags of the tidal
// strings, the harmonic constants of the tidal-database strings, the strings of all types listed in
// type order, the boundary faces checked and the wall faces listed.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/fortran_format.h"
#include "solvers/solve.h"
#include "tides/tidal_db.h"

namespace kav {

namespace {

// One cubic foot in cubic metres, used to convert flux units 2 and 3.
constexpr double kCubicFoot = 0.028316848;

// "  Boundary: Flux 1, string <name> in <file>": a record named in messages.
std::string who(int bndtype, size_t index, const BoundHead& h) {
  // The index is shown from 1, and rtrim drops the trailing blanks of the fixed-width names. The
  // series part is added only when series_card is not empty.
  return "  Boundary: " + bound_kind_name(bndtype) + " " + std::to_string(index + 1) + ", string " +
         rtrim(h.bidpath) + " in " + rtrim(h.bidfile) +
         (h.series_card.empty() ? std::string() : "; series named by " + h.series_card);
}

// Bundles the series file names and the message line with the run's reference start time, for the
// series readers.
BoundSeriesFile series_file(const std::string& file, const std::string& path, const std::string& w,
                            const BoundStart& start) {
  return {file, path, w, start.start_time_ref};
}

// A series must hold points, in increasing time; one that does not cover the run holds its end
// values, which is said once here.
void check_series(int n, const Array1<double>& times, const std::string& file, const std::string& w,
                  const BoundStart& start, Diag& d) {
  // Fails on fewer than one point, or when the times array holds fewer entries than the count
  // says.
  if (n < 1 || times.size() < n) diag_error(d, {"Boundary series is empty: " + file, w});
  for (int i = 2; i <= n; ++i) {
    // The negated test also catches equal times and NaN: times 0, 1, 1 report point 3.
    if (!(times(i) > times(i - 1)))
      diag_error(d, {"Boundary series times do not increase: " + file, w,
                     "  Point " + std::to_string(i) + ": " + list_real(times(i)) + " h after " +
                         list_real(times(i - 1)) + " h"});
  }
  // A series starting at 0.5 h, or ending before the run's duration, gets this warning.
  if (times(1) > 0.0 || times(n) < start.duration_hours)
    diag_warning(d, {"Boundary series does not cover the run: " + file, w,
                     "  Series: " + list_real(times(1)) + " to " + list_real(times(n)) +
                         " h; run: 0 to " + list_real(start.duration_hours) + " h",
                     "  The end values are held outside the series"});
}

// Series values beyond what a boundary can mean (kMaxBoundaryFlow, kMaxBoundaryLevel).
void check_series_values(int n, const Array1<double>& v, double limit, const char* what,
                         const char* range, const std::string& file, const std::string& w,
                         Diag& d) {
  // The loop stops at the shorter of n and the array. The negated test also flags NaN values.
  for (int i = 1; i <= n && i <= v.size(); ++i)
    if (!(std::fabs(v(i)) <= limit))
      diag_error(d, {std::string("Invalid ") + what + " in boundary series: " + file, w,
                     "  Point " + std::to_string(i) + ": " + list_real(v(i)),
                     std::string("  A ") + what + " lies between " + range});
}

void check_flows(int n, const Array1<double>& v, const std::string& file, const std::string& w,
                 Diag& d) {
  // The range text in the message is written separately from kMaxBoundaryFlow, so the two must be
  // changed together.
  check_series_values(n, v, kMaxBoundaryFlow, "flow", "-1e7 and 1e7", file, w, d);
}

void smooth_series(int iter, int& width, int n, Array1<double>& x) {
  // Nothing is smoothed when either the iteration count or the width is zero or negative.
  if (iter > 0 && width > 0) smooth_moving_window(iter, width, n, x);
}

// Smoothing along the string at every time (spatial) or along time for every cell (temporal) of
// a (time, cell) table.
void smooth_rows(int iter, int& width, Array2<double>& v) {
  // Dimension 1 is time and dimension 2 is cell. Each time row is copied out, smoothed along the
  // string, then written back.
  const int nt = v.dim1();
  const int nc = v.dim2();
  Array1<double> row(nc);
  for (int t = 1; t <= nt; ++t) {
    for (int l = 1; l <= nc; ++l) row(l) = v(t, l);
    smooth_moving_window(iter, width, nc, row);
    for (int l = 1; l <= nc; ++l) v(t, l) = row(l);
  }
}
// Each cell's column is smoothed along time, through a scratch copy as in smooth_rows.
void smooth_columns(int iter, int& width, Array2<double>& v) {
  const int nt = v.dim1();
  const int nc = v.dim2();
  Array1<double> col(nt);
  for (int l = 1; l <= nc; ++l) {
    for (int t = 1; t <= nt; ++t) col(t) = v(t, l);
    smooth_moving_window(iter, width, nt, col);
    for (int t = 1; t <= nt; ++t) v(t, l) = col(t);
  }
}

// Each listed array is resized to n, with 0.0 as the fill value.
void zeros(int n, std::initializer_list<Array1<double>*> arrays) {
  for (Array1<double>* a : arrays) a->resize(n, 0.0);
}

// Reads the string's cells, sets a default direction, finds the unit factor, then reads, checks,
// smooths and scales the flux data by fluxtype.
void init_flux(QStr& q, size_t i, const GridGeometry& g, const BoundStart& start, Diag& d) {
  bound_read_id(q, g, d);
  const std::string w = who(bnd_flux, i, q);
  // A qangle below -900 means no direction was given, so it is taken from the middle cell of the
  // string.
  if (q.qangle < -900.0) {
    const int m = std::max(q.nbcells / 2, 1);
    const int c = q.cells(m);
    const int k = q.faces(m);
    if (q.idtype == 2) {
      // The angle is the middle face's (rx, ry) direction in degrees, turned by 180 so it points
      // the opposite way.
      q.qangle = std::atan2(g.ry(k, c), g.rx(k, c)) * 57.295776 - 180.0;
    } else {
      // From the face direction code: code 1 gives 270 degrees, and code 3 gives 90.
      q.qangle = (4 - g.idirface(k, c)) * 90.0;
    }
  }
  // Unit 0 multiplies by the cell count, unit 2 converts cubic feet, and unit 3 does both. With
  // units 3, 10 cells and a value of 5, the flux is 5 × 10 × 0.0283 = 1.42 m^3/s.
  double f = 1.0;
  if (q.fluxunits == 0) f = q.nbcells;
  if (q.fluxunits == 2) f = kCubicFoot;
  if (q.fluxunits == 3) f = q.nbcells * kCubicFoot;
  switch (q.fluxtype) {
    case 2:
      bound_read_flow_series(series_file(q.datfile, q.datpath, w, start), q.ntimes, q.times,
                             q.fluxes, d);
      check_series(q.ntimes, q.times, q.datfile, w, start, d);
      check_flows(q.ntimes, q.fluxes, q.datfile, w, d);
      // The interpolation order is kept between 1 and ntimes - 1: order 5 with 3 points becomes 2,
      // and a single point gives 1.
      q.iorder = std::max(std::min(q.iorder, q.ntimes - 1), 1);
      smooth_series(q.tsmooth_iter, q.tsmooth_width, q.ntimes, q.fluxes);
      // The conversion is applied after smoothing, to the smoothed values.
      for (double& v : q.fluxes) v *= f;
      break;
    case 1:
      q.fluxconst *= f;
      break;
    case 3:
      // A rating curve: mean depths and the total flux at each, never scaled or converted.
      bound_read_flow_series(series_file(q.datfile, q.datpath, w, start), q.nrating, q.rating_wse,
                             q.rating_flux, d, true);
      if (q.nrating < 1) diag_error(d, {"Boundary series is empty: " + q.datfile, w});
      break;
    default:
      break;
  }
}

void init_wse(HStr& h, size_t i, const GridGeometry& g, const BoundStart& start, Diag& d) {
  bound_read_id(h, g, d);
  const std::string w = who(bnd_wse, i, h);
  // A level correction needs at least three cells, so it is switched off below that.
  if (h.nbcells < 3) h.wsecorr_on = false;
  // The series is optional: a blank file name skips reading it, and the string keeps whatever
  // level data it has.
  if (!rtrim(h.datfile).empty()) {
    bound_read_wse_series(series_file(h.datfile, h.datpath, w, start), h.ntimes, h.times, h.wsevals,
                          d);
    check_series(h.ntimes, h.times, h.datfile, w, start, d);
    check_series_values(h.ntimes, h.wsevals, kMaxBoundaryLevel, "water level",
                        "-10000 and 10000 m", h.datfile, w, d);
    h.iorder = std::max(std::min(h.iorder, h.ntimes - 1), 1);
    smooth_series(h.tsmooth_iter, h.tsmooth_width, h.ntimes, h.wsevals);
  }
  zeros(h.nbcells, {&h.wseinit, &h.wsecell, &h.wseadj});
  // wsecorr is sized only when the correction stays on.
  if (h.wsecorr_on) zeros(h.nbcells, {&h.wsecorr});
  // Offsets are measured from the middle cell m. With a gradient in x of 1e-5 and a cell 1000 m
  // east of m, the offset is 0.01 m. A gradient below 1e-20 in both directions leaves every offset
  // zero.
  if (std::abs(h.wsegradx) > 1e-20 || std::abs(h.wsegrady) > 1e-20) {
    const int m = h.cells(std::max(h.nbcells / 2, 1));
    for (int j = 1; j <= h.nbcells; ++j) {
      const int c = h.cells(j);
      h.wseadj(j) = h.wsegradx * (g.x(c) - g.x(m)) + h.wsegrady * (g.y(c) - g.y(m));
    }
  }
}

void init_multi_wse(MhStr& h, size_t i, const GridGeometry& g, const BoundStart& start, Diag& d) {
  bound_read_id(h, g, d);
  const std::string w = who(bnd_multi_wse, i, h);
  bound_read_multi_wse(series_file(h.datfile, h.datpath, w, start), g, h, h.ntimes, h.times,
                       h.wsevals, d);
  check_series(h.ntimes, h.times, h.datfile, w, start, d);
  // Spatial smoothing needs a width above 2, and it runs before temporal smoothing.
  if (h.ssmooth_iter > 0 && h.ssmooth_width > 2)
    smooth_rows(h.ssmooth_iter, h.ssmooth_width, h.wsevals);
  if (h.tsmooth_iter >= 1 && h.tsmooth_width > 0 && h.nbcells > 0)
    smooth_columns(h.tsmooth_iter, h.tsmooth_width, h.wsevals);
  zeros(h.nbcells, {&h.wsecell, &h.wseinit});
}

void init_multi_wse_vel(MhvStr& h, size_t i, const GridGeometry& g, const BoundStart& start,
                        Diag& d) {
  bound_read_id(h, g, d);
  const std::string w = who(bnd_multi_wse_vel, i, h);
  bound_read_multi_wse(series_file(h.wse_datfile, h.wse_datpath, w, start), g, h, h.wse_ntimes,
                       h.wse_times, h.wsevals, d);
  check_series(h.wse_ntimes, h.wse_times, h.wse_datfile, w, start, d);
  bound_read_multi_wse_vel(series_file(h.vel_datfile, h.vel_datpath, w, start), g, h, h.vel_ntimes,
                           h.vel_times, h.uvals, h.vvals, d);
  check_series(h.vel_ntimes, h.vel_times, h.vel_datfile, w, start, d);
  // Level and velocity tables each use their own smoothing settings. u and v always share theirs.
  if (h.wse_ssmooth_iter > 0 && h.wse_ssmooth_width > 2)
    smooth_rows(h.wse_ssmooth_iter, h.wse_ssmooth_width, h.wsevals);
  if (h.vel_ssmooth_iter > 0 && h.vel_ssmooth_width > 2) {
    smooth_rows(h.vel_ssmooth_iter, h.vel_ssmooth_width, h.uvals);
    smooth_rows(h.vel_ssmooth_iter, h.vel_ssmooth_width, h.vvals);
  }
  if (h.wse_tsmooth_iter >= 1 && h.wse_tsmooth_width > 0 && h.nbcells > 0)
    smooth_columns(h.wse_tsmooth_iter, h.wse_tsmooth_width, h.wsevals);
  if (h.vel_tsmooth_iter > 0 && h.vel_tsmooth_width > 0 && h.nbcells > 0) {
    smooth_columns(h.vel_tsmooth_iter, h.vel_tsmooth_width, h.uvals);
    smooth_columns(h.vel_tsmooth_iter, h.vel_tsmooth_width, h.vvals);
  }
  zeros(h.nbcells, {&h.wsecell, &h.wseinit, &h.ucell, &h.uinit, &h.vcell, &h.vinit});
}

void init_cross_shore(CsStr& c, size_t i, const GridGeometry& g, Diag& d) {
  bound_read_id(c, g, d);
  // The cross-shore solution integrates from one end to the other along the string and takes
  // its middle for the orientation: a single boundary cell has neither.
  if (c.nbcells < 2)
    diag_error(d, {"Cross-shore boundary needs at least two boundary cells",
                   who(bnd_cross_shore, i, c), "  Boundary cells: " + std::to_string(c.nbcells)});
  // Reverses the string when the first cell's zb exceeds the last's, swapping cells and faces
  // together so each pair stays matched. With 5 cells, 1 swaps with 5 and 2 with 4, and 3 stays.
  if (g.zb(c.cells(1)) > g.zb(c.cells(c.nbcells))) {
    for (int a = 1, b = c.nbcells; a < b; ++a, --b) {
      std::swap(c.cells(a), c.cells(b));
      std::swap(c.faces(a), c.faces(b));
    }
  }
  zeros(c.nbcells, {&c.cswse, &c.csu, &c.csv, &c.cscoef});
}

void init_tidal(TidStr& t, size_t i, const GridGeometry& g, const BoundStart& start, Diag& d) {
  bound_read_id(t, g, d);
  const int n = t.nbcells;
  // As for single water-level strings, the correction needs three or more cells.
  if (n < 3) t.wsecorr_on = false;
  zeros(n, {&t.wseinit, &t.wsecell, &t.wseadj});
  if (t.wsecorr_on) zeros(n, {&t.wsecorr});
  t.cellphase.resize(n, t.nconst, 0.0);
  // An empty string keeps its zero-sized arrays and gets no offsets or lags.
  if (n < 1) return;
  const int m = t.cells(std::max(n / 2, 1));
  double rinv = 0.0;
  // A wangle above -900 means an incident direction was given, and only then are phase lags
  // computed.
  const bool lag = t.wangle > -900.0;
  if (lag) {
    double h = 0.0;
    for (int j = 1; j <= n; ++j) h += t.wseoffset - g.zb(t.cells(j));
    h /= n;
    // The celerity of a tide running over dry land or a zero depth has no meaning.
    if (!(h > 0.0))
      diag_error(d, {"Tidal boundary with an incident direction over no water depth",
                     who(bnd_tidal, i, t), "  Mean depth of the string: " + list_real(h) + " m",
                     "  Remove the incident direction or check the water level offset"});
    // rinv is one over the shallow-water celerity sqrt(grav × h). With h 10 m and grav 9.81, the
    // celerity is about 9.9 m/s.
    rinv = 1.0 / std::sqrt(start.grav * h);
  }
  for (int j = 1; j <= n; ++j) {
    const double dx = g.x(t.cells(j)) - g.x(m);
    const double dy = g.y(t.cells(j)) - g.y(m);
    // The level offset is taken from the gradients for every cell, whether or not lags are
    // computed.
    t.wseadj(j) = t.wsegradx * dx + t.wsegrady * dy;
    if (!lag) continue;
    // Travel time in hours of the distance along wangle, which enters cos and sin as it stands, so
    // it is in radians. Using the celerity above, 35640 m gives 1 h, and a speed of 30 then gives
    // a phase of 30.
    const double tj = (dx * std::cos(t.wangle) + dy * std::sin(t.wangle)) * rinv / 3600.0;
    for (int k = 1; k <= t.nconst; ++k) t.cellphase(j, k) = t.speed(k) * tj;
  }
}

// Copies the string's database choices and the run's projection, latitude, start year and check
// directory into one request.
TdbRequest tdb_request(const std::string& dbname, const std::string& dbpath,
                       const std::vector<std::string>& conreq, int ssmooth_iter,
                       const BoundStart& start, bool velocities) {
  TdbRequest r;
  r.dbname = dbname;
  r.dbpath = dbpath;
  r.grid_proj = start.grid_proj;
  r.latitude_average = start.latitude_average;
  r.smooth_iter = ssmooth_iter;
  r.requested = conreq;
  r.start_year = start.start_year;
  r.velocities = velocities;
  r.check_dir = start.tdb_check_dir;
  return r;
}

// The string's cells, and where they hold the database's values: at the centre of the dummy
// cell beyond each face, where the face's slope and flux take the boundary's level and current.
// xin, yin: the cells' own centres, for a dummy cell where the database has no data.
template <class R>
void tdb_cells(R& r, const GridGeometry& g, Array1<double>& xin, Array1<double>& yin, Diag& d) {
  bound_read_id(r, g, d);
  // Both coordinate pairs are indexed 1 to nbcells, matching the string's cell order.
  r.xcell.resize(r.nbcells);
  r.ycell.resize(r.nbcells);
  xin.resize(r.nbcells);
  yin.resize(r.nbcells);
  for (int j = 1; j <= r.nbcells; ++j) {
    const int gh = g.cell2cell(r.faces(j), r.cells(j));
    r.xcell(j) = g.xglobal(gh);
    r.ycell(j) = g.yglobal(gh);
    xin(j) = g.xglobal(r.cells(j));
    yin(j) = g.yglobal(r.cells(j));
  }
}

// Keeps the constituent results on the record. Names are copied, while speeds, nodal factors,
// equilibrium arguments and level amplitudes and phases are moved, leaving those parts of s
// emptied.
template <class R>
void keep_constituents(R& r, TdbSetup& s) {
  r.ncon = s.c.m;
  r.con_name = s.c.names;
  r.con_speed = std::move(s.c.speeds);
  r.con_nodal = std::move(s.nodal);
  r.con_eqarg = std::move(s.eqarg);
  r.wse_amp = std::move(s.c.wse_amp);
  r.wse_phase = std::move(s.c.wse_phase);
}

void init_tdb_wse(TdbhStr& r, const GridGeometry& g, const BoundStart& start, Diag& d) {
  Array1<double> xin, yin;
  tdb_cells(r, g, xin, yin, d);
  // wsecorr is always sized here, unlike on the water-level strings.
  zeros(r.nbcells, {&r.wsecell, &r.wsework, &r.wseinit, &r.wsecorr});
  TdbSetup s =
      bound_tdb_setup(d, tdb_request(r.dbname, r.dbpath, r.conreq, r.ssmooth_iter, start, false),
                      r.xcell, r.ycell, r.dbproj, r.ssmooth_width, xin, yin);
  keep_constituents(r, s);
}

void init_tdb_wse_vel(TdbhvStr& r, const GridGeometry& g, const BoundStart& start, Diag& d) {
  Array1<double> xin, yin;
  tdb_cells(r, g, xin, yin, d);
  zeros(r.nbcells,
        {&r.wsecell, &r.wsework, &r.wseinit, &r.wsecorr, &r.ucell, &r.uinit, &r.vcell, &r.vinit});
  // A prefix test: any database name starting with either text is rejected, and the test is
  // case-sensitive.
  if (r.dbname.rfind("LEPROVOST", 0) == 0 || r.dbname.rfind("FES", 0) == 0)
    diag_error(d, {"Invalid Boundary Specified",
                   "  Cannot use the LEPROVOST, FES952 or FES2004 tidal databases",
                   "  These databases do not contain velocities.",
                   "  Either change the boundary condition or select",
                   "  a the tidal database which contains current velocities",
                   "  such as ORCATD or MANTATIDE"});
  TdbSetup s =
      bound_tdb_setup(d, tdb_request(r.dbname, r.dbpath, r.conreq, r.ssmooth_iter, start, true),
                      r.xcell, r.ycell, r.dbproj, r.ssmooth_width, xin, yin);
  keep_constituents(r, s);
  r.u_amp = std::move(s.c.u_amp);
  r.u_phase = std::move(s.c.u_phase);
  r.v_amp = std::move(s.c.v_amp);
  r.v_phase = std::move(s.c.v_phase);
  // The database's currents run east and north; the forcing turns them into the grid's axes.
  r.vel_rot_angle = start.grid_angle;
  r.nsetup = 1;
}

// Multiple water-level strings that a water-level-and-velocity boundary of the same name also
// drives are set up once, by the latter.
void remove_duplicates(Boundaries& b) {
  // Matches are by trimmed bidpath.
  for (const MhvStr& v : b.mhv_str) {
    for (size_t j = 0; j < b.mh_str.size(); ++j) {
      if (rtrim(b.mh_str[j].bidpath) == rtrim(v.bidpath)) {
        b.mh_str.erase(b.mh_str.begin() + static_cast<std::ptrdiff_t>(j));
      }
    }
  }
}

// A tidal cell-string card whose constituents never came stops the run; constituents whose
// cell-string card never came are dropped with their record alone.
void check_tidal_pairing(Boundaries& b, Diag& d) {
  // An open tidal block at this point means a cell-string card never got its constituents. The
  // message names the last tidal record, or an empty one when there is none.
  if (b.tidal_block_open)
    diag_error(d,
               {"Missing tidal constituents for cell string", list_record("Tread= T  Tide_read= F"),
                who(bnd_tidal, b.tid_str.empty() ? 0 : b.tid_str.size() - 1,
                    b.tid_str.empty() ? BoundHead{} : b.tid_str.back())});
  // The index advances only when nothing was erased, so consecutive records with no cell-string
  // file are all dropped, each with its own warning.
  for (size_t i = 0; i < b.tid_str.size();) {
    if (rtrim(b.tid_str[i].bidfile).empty()) {
      diag_warning(d, {"Missing cell string for tidal constituents",
                       "  Tidal constituents will be ignored"});
      b.tid_str.erase(b.tid_str.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  b.tidal_cellstring_open = false;
}

// Appends one entry per record, in the records' order.
template <class R>
void add_strings(std::vector<BndStr>& bnd_str, int bndtype, const std::vector<R>& records) {
  for (const R& r : records) bound_add_string(bnd_str, bndtype, r.nbcells, r.cells, r.faces);
}

}  // namespace

// These names appear in every boundary message made by who.
std::string bound_kind_name(int bndtype) {
  switch (bndtype) {
    case bnd_flux:
      return "Flux";
    case bnd_tidal:
      return "Tidal";
    case bnd_wse:
      return "Single water level";
    case bnd_multi_wse:
      return "Multiple water level";
    case bnd_multi_wse_vel:
      return "Multiple water level and velocity";
    case bnd_cross_shore:
      return "Cross-shore";
    case bnd_nest_wse:
      return "Nested water level";
    case bnd_nest_wse_vel:
      return "Nested water level and velocity";
    case bnd_tdb_wse:
      return "Tidal database water level";
    case bnd_tdb_wse_vel:
      return "Tidal database water level and velocity";
    default:
      return "Unknown";
  }
}

// Gives an empty string when no strings are listed. A bndtype of zero or below takes the type of
// the first listed string. The default branch covers the velocity database type and any unlisted
// value, and the message always names record 1.
std::string bound_first_record(const Boundaries& b, int bndtype) {
  if (b.bnd_str.empty()) return {};
  const int t = bndtype > 0 ? bndtype : b.bnd_str.front().bndtype;
  const BoundHead* h = nullptr;
  switch (t) {
    case bnd_flux:
      h = &b.q_str.front();
      break;
    case bnd_tidal:
      h = &b.tid_str.front();
      break;
    case bnd_wse:
      h = &b.h_str.front();
      break;
    case bnd_multi_wse:
      h = &b.mh_str.front();
      break;
    case bnd_multi_wse_vel:
      h = &b.mhv_str.front();
      break;
    case bnd_cross_shore:
      h = &b.cs_str.front();
      break;
    case bnd_nest_wse:
      h = &b.nh_str.front();
      break;
    case bnd_nest_wse_vel:
      h = &b.nhv_str.front();
      break;
    case bnd_tdb_wse:
      h = &b.tdbh_str.front();
      break;
    default:
      h = &b.tdbhv_str.front();
      break;
  }
  return who(t, 0, *h);
}

void bound_init(Boundaries& b, const GridGeometry& g, Diag& d, const BoundStart& start) {
  // Cards are resolved and duplicates removed before any record is set up, so a removed string's
  // files are never read.
  bound_resolve_cards(b, start, d);
  remove_duplicates(b);
  check_tidal_pairing(b, d);
  for (size_t i = 0; i < b.q_str.size(); ++i) init_flux(b.q_str[i], i, g, start, d);
  for (size_t i = 0; i < b.tid_str.size(); ++i) init_tidal(b.tid_str[i], i, g, start, d);
  for (size_t i = 0; i < b.h_str.size(); ++i) init_wse(b.h_str[i], i, g, start, d);
  for (size_t i = 0; i < b.mh_str.size(); ++i) init_multi_wse(b.mh_str[i], i, g, start, d);
  for (size_t i = 0; i < b.mhv_str.size(); ++i) init_multi_wse_vel(b.mhv_str[i], i, g, start, d);
  // Cross-shore strings are rejected whenever the grid reports a positive nfaces.
  if (!b.cs_str.empty() && g.nfaces > 0)
    diag_error(d, {"Cross-shore boundary condition not supported"});
  for (size_t i = 0; i < b.cs_str.size(); ++i) init_cross_shore(b.cs_str[i], i, g, d);
  // Nested strings are set up after their parents are found, and the parents are released only
  // after the database strings are done.
  bound_nest_parents(b, start, d);
  bound_nest_strings(b, g, start, d);
  for (TdbhStr& r : b.tdbh_str) init_tdb_wse(r, g, start, d);
  for (TdbhvStr& r : b.tdbhv_str) init_tdb_wse_vel(r, g, start, d);
  bound_nest_release(b);

  // The combined list is rebuilt in a fixed type order, so a string's place depends on its type
  // first and its record order second.
  b.bnd_str.clear();
  add_strings(b.bnd_str, bnd_flux, b.q_str);
  add_strings(b.bnd_str, bnd_tidal, b.tid_str);
  add_strings(b.bnd_str, bnd_wse, b.h_str);
  add_strings(b.bnd_str, bnd_multi_wse, b.mh_str);
  add_strings(b.bnd_str, bnd_multi_wse_vel, b.mhv_str);
  add_strings(b.bnd_str, bnd_cross_shore, b.cs_str);
  add_strings(b.bnd_str, bnd_nest_wse, b.nh_str);
  add_strings(b.bnd_str, bnd_nest_wse_vel, b.nhv_str);
  add_strings(b.bnd_str, bnd_tdb_wse, b.tdbh_str);
  add_strings(b.bnd_str, bnd_tdb_wse_vel, b.tdbhv_str);

  // Every boundary face must lead to a dummy cell: a face between two active cells is no
  // boundary, and forcing written behind it would overwrite a cell of the grid.
  std::vector<CellFace> string_faces;
  for (const BndStr& s : b.bnd_str) {
    for (int j = 1; j <= s.ncells; ++j) {
      const int c = s.cells(j);
      const int k = s.faces(j);
      const bool face_ok = c >= 1 && c <= g.ncells && k >= 1 && k <= g.ncface(c);
      // A face is bad when its cell or face index is out of range, or when the neighbour across it
      // is an active cell.
      if (!face_ok || g.cell2cell(k, c) <= g.ncells) {
        // Valid cells are reported by their grid ID. An out-of-range index is reported as it
        // stands.
        const int id = c >= 1 && c <= g.ncells ? grid_cell_id(g, c) : c;
        diag_error(d, {list_record(" Problem at boundary cell: " + list_int(id))});
      }
      string_faces.push_back({c, k});
    }
  }
  // The wall list is the closed faces of the links built from all the string faces together.
  b.bnd_list = flow_links_from_strings(g, string_faces).closed_faces;
}

}  // namespace kav
