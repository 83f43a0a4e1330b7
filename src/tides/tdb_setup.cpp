// The set-up of a tidal-database boundary: the database read at the boundary's cells, its
// constituents matched to the built-in table for the start year, and everything turned into
// radians.
#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "solvers/solve.h"
#include "tides/tidal_db.h"
#include "tides/tides.h"

namespace kav {

namespace {

constexpr double kSetupDegToRad = 0.017453292519943295;

bool starts(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// Currents join only when u_amp holds data, so a boundary without currents is checked on the water
// level alone.
std::vector<Array2<double>*> amplitude_fields(TdbConstants& c) {
  std::vector<Array2<double>*> v = {&c.wse_amp};
  if (!c.u_amp.empty()) v.insert(v.end(), {&c.u_amp, &c.v_amp});
  return v;
}
// Copying a cell's constants goes through every array, so amplitude and phase always come from the
// same cell.
std::vector<Array2<double>*> all_fields(TdbConstants& c) {
  std::vector<Array2<double>*> v = {&c.wse_amp, &c.wse_phase};
  if (!c.u_amp.empty()) v.insert(v.end(), {&c.u_amp, &c.u_phase, &c.v_amp, &c.v_phase});
  return v;
}

// A cell is missing when any constituent of any amplitude field lies below -900, which catches
// tdb_missing (-999).
bool cell_missing(TdbConstants& c, int i) {
  for (Array2<double>* a : amplitude_fields(c))
    for (int k = 1; k <= c.m; ++k)
      if ((*a)(i, k) < -900.0) return true;
  return false;
}

// The constants of points 1..n from those read at 2n points: point i's own, or, when the
// database has none there but has at point n + i (its cell's centre), those; x and y follow.
void take_own_or_inner(TdbConstants& c, int n, Array1<double>& x, Array1<double>& y) {
  for (int i = 1; i <= n; ++i) {
    // The only case that copies is when point i lacks data but its inner point n + i has some.
    if (!cell_missing(c, i) || cell_missing(c, n + i)) continue;
    for (Array2<double>* a : all_fields(c))
      for (int k = 1; k <= c.m; ++k) (*a)(i, k) = (*a)(n + i, k);
    x(i) = x(n + i);
    y(i) = y(n + i);
  }
  // Each field is then cut to its first n rows, dropping the inner points.
  for (Array2<double>* a : all_fields(c)) {
    Array2<double> kept(n, c.m, 0.0);
    for (int k = 1; k <= c.m; ++k)
      for (int i = 1; i <= n; ++i) kept(i, k) = (*a)(i, k);
    *a = std::move(kept);
  }
  Array1<double> xs(n), ys(n);
  for (int i = 1; i <= n; ++i) {
    xs(i) = x(i);
    ys(i) = y(i);
  }
  // x and y shrink too, so fill_missing sees n cells.
  x = std::move(xs);
  y = std::move(ys);
}

// Cells the database has no data for take every constant of the nearest cell that has (the
// earlier cells first on a tie; a filled cell serves the cells after it).
void fill_missing(Diag& d, const std::string& dbname, TdbConstants& c, const Array1<double>& x,
                  const Array1<double>& y) {
  const int n = x.size();
  if (c.m == 0 || n == 0) return;
  Array1<int> valid(n, 0);
  int nvalid = 0;
  for (int i = 1; i <= n; ++i) {
    valid(i) = cell_missing(c, i) ? 0 : 1;
    nvalid += valid(i);
  }
  if (nvalid == n) return;
  // With no valid cell there is nothing to copy from, and an error is raised.
  if (nvalid == 0)
    diag_error(d, {"No boundary cell lies where the tidal database has data",
                   "  Tidal database: " + rtrim(dbname), "  Boundary cells: " + std::to_string(n)});
  std::vector<int> filled;
  // Example: cells 1 and 2 are missing and cell 3 is valid. Cell 1 takes from 3; cell 2, now
  // seeing 1 as valid, takes the nearer of 1 and 3, and on a tie takes 1, since only a strictly
  // smaller distance replaces the first found.
  for (int i = 1; i <= n; ++i) {
    if (valid(i)) continue;
    double best = 1.0e20;
    int from = 0;
    auto consider = [&](int j) {
      if (!valid(j)) return;
      const double dist = std::hypot(x(i) - x(j), y(i) - y(j));
      if (dist < best) {
        best = dist;
        from = j;
      }
    };
    for (int j = 1; j < i; ++j) consider(j);
    for (int j = i + 1; j <= n; ++j) consider(j);
    for (Array2<double>* a : all_fields(c))
      for (int k = 1; k <= c.m; ++k) (*a)(i, k) = (*a)(from, k);
    // Marking the cell valid lets later cells copy from it.
    valid(i) = 1;
    filled.push_back(i);
  }
  Lines w = {"Boundary cells without tidal database data: " + std::to_string(filled.size()),
             "  Tidal database: " + rtrim(dbname),
             "  They take the constituents of the nearest cell with data"};
  diag_warning(d, w);
}

// Smooths each constituent column through harmonic_sum via one-dimensional copies. width is passed
// by reference, so any change harmonic_sum makes reaches smooth_width.
void smooth_columns(int iter, int& width, int n, int m, Array2<double>& amp,
                    Array2<double>& phase) {
  Array1<double> a(n), p(n);
  for (int k = 1; k <= m; ++k) {
    for (int i = 1; i <= n; ++i) {
      a(i) = amp(i, k);
      p(i) = phase(i, k);
    }
    harmonic_sum(iter, width, n, a, p);
    for (int i = 1; i <= n; ++i) {
      amp(i, k) = a(i);
      phase(i, k) = p(i);
    }
  }
}

}  // namespace

TdbSetup bound_tdb_setup(Diag& d, const TdbRequest& r, const Array1<double>& x,
                         const Array1<double>& y, ProjRecord& dbproj, int& smooth_width,
                         const Array1<double>& x_in, const Array1<double>& y_in) {
  Array1<std::string> tnames;
  Array1<double> tspeeds, tfactors, targs;
  Array1<int> species;
  // The built-in table for the start year; it is matched to the database's constituents by name
  // below.
  tide_const_table(r.start_year, tnames, tspeeds, species, tfactors, targs);

  // A boundary with no database projection gets geographic NAD83 degrees, and the caller's dbproj
  // keeps that choice.
  if (dbproj.horiz_datum == kDatumLocal) {
    diag_warning(d, {"Tidal Database Horizontal Projection not specified",
                     " Assuming Projection: Geographic, NAD83, degrees"});
    dbproj.horiz_datum = kDatumNad83;
    dbproj.horiz_system = kSystemGeographic;
    dbproj.horiz_units = kUnitsDegrees;
    dbproj.vert_datum = kVertDatumLocal;
    dbproj.vert_units = kVertUnitsMeters;
    dbproj.vert_offset = 0.0;
  }
  const int npts = x.size();
  // Inner points are used only when both x_in and y_in give one per cell; they fill rows
  // npts+1..2·npts, so cell i's centre is at npts + i.
  const bool inner = npts > 0 && x_in.size() == npts && y_in.size() == npts;
  Array1<double> xc(inner ? 2 * npts : npts), yc(xc.size());
  for (int i = 1; i <= npts; ++i) {
    xc(i) = x(i);
    yc(i) = y(i);
    if (!inner) continue;
    xc(npts + i) = x_in(i);
    yc(npts + i) = y_in(i);
  }
  proj_convert(d, r.grid_proj, dbproj, xc, yc, r.latitude_average);

  TdbSetup s;
  TdbConstants& c = s.c;
  const std::string& name = r.dbname;
  const bool regular = starts(name, "LEPROVOST") || starts(name, "FES");
  if (starts(name, "ORCATD") || starts(name, "MANTATIDE")) {
    c = tdb_adcirc_extract(d, name, r.dbpath, xc, yc, r.velocities);
  } else if (regular) {
    c = tdb_grid_extract(d, name, r.dbpath, xc, yc, r.requested, r.check_dir);
    // Regular-grid databases give no speeds; -1 marks each as unknown, so the speed check below is
    // skipped and the table's speed is put in.
    c.speeds.resize(c.m, -1.0);
    c.speeds.fill(-1.0);
  } else if (starts(name, "TPXO")) {
    // Accepting it would run the boundary with no tide at all.
    diag_error(d, {"Tidal database not supported: " + rtrim(name),
                   "  Supported databases: ORCATD, MANTATIDE, LEPROVOST, FES952, FES2004"});
  } else {
    diag_error(d, {"Unknown tidal database: " + rtrim(name),
                   "  Supported databases: ORCATD, MANTATIDE, LEPROVOST, FES952, FES2004"});
  }
  // This must come first: fill_missing takes its cell count from xc, which take_own_or_inner cuts
  // back to npts.
  if (inner) take_own_or_inner(c, npts, xc, yc);
  fill_missing(d, name, c, xc, yc);

  const int m = c.m;
  // index is -1 for a name not in the table, 0 for STEADY, and otherwise the table position of the
  // first match.
  std::vector<int> index(static_cast<size_t>(m) + 1, -1);
  for (int k = 1; k <= m; ++k) {
    const std::string cname = rtrim(c.names[static_cast<size_t>(k - 1)]);
    int& idx = index[static_cast<size_t>(k)];
    for (int j = 1; j <= tide_ncons && idx < 0; ++j)
      if (tnames(j) == cname) idx = j;
    if (idx < 0 && cname == "STEADY") idx = 0;
    if (idx < 0)
      diag_warning(d, {"Tidal constituent not found", "  Name: " + cname,
                       "  Speed: " + list_real(c.speeds(k)), "  Setting nodal factor to 1.0",
                       "  Setting equilibrium argument to 0.0"});
  }

  s.nodal.resize(m, 1.0);
  s.eqarg.resize(m, 0.0);
  for (int k = 1; k <= m; ++k) {
    const int j = index[static_cast<size_t>(k)];
    // Index 0 (STEADY) and -1 keep nodal factor 1 and equilibrium argument 0.
    if (j < 1) continue;
    s.nodal(k) = tfactors(j);
    s.eqarg(k) = targs(j);
    // A database speed must agree with the table's within 0.0001 degrees per hour.
    if (c.speeds(k) >= 0.0 && std::abs(c.speeds(k) - tspeeds(j)) > 0.0001)
      diag_error(d, {"Invalid tidal constituent speed found in tidal database",
                     "  Tidal database: " + rtrim(name),
                     "  Name: " + rtrim(c.names[static_cast<size_t>(k - 1)]),
                     "  Speed in the database: " + list_real(c.speeds(k)) + " degrees/hour",
                     "  Speed of the constituent: " + list_real(tspeeds(j)) + " degrees/hour"});
    if (c.speeds(k) < 0.0) c.speeds(k) = tspeeds(j);
  }

  const int n = x.size();
  for (int k = 1; k <= m; ++k) {
    // Converts degrees to radians: 90 becomes about 1.5708. Phases are converted before smoothing,
    // so harmonic_sum works in radians.
    s.eqarg(k) *= kSetupDegToRad;
    c.speeds(k) *= kSetupDegToRad;
    for (int i = 1; i <= n; ++i) c.wse_phase(i, k) *= kSetupDegToRad;
  }
  // Smoothing needs at least one iteration, a width of 3 or more and at least one constituent; the
  // currents reuse this flag and width.
  const bool smooth = r.smooth_iter > 0 && smooth_width >= 3 && m > 0;
  if (smooth) smooth_columns(r.smooth_iter, smooth_width, n, m, c.wse_amp, c.wse_phase);
  if (r.velocities) {
    for (int k = 1; k <= m; ++k) {
      for (int i = 1; i <= n; ++i) {
        c.u_phase(i, k) *= kSetupDegToRad;
        c.v_phase(i, k) *= kSetupDegToRad;
      }
    }
    if (smooth) {
      smooth_columns(r.smooth_iter, smooth_width, n, m, c.u_amp, c.u_phase);
      smooth_columns(r.smooth_iter, smooth_width, n, m, c.v_amp, c.v_phase);
    }
  }
  return s;
}

}  // namespace kav
