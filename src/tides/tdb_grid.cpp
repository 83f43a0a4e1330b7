// Regular-grid tidal databases: one text file per constituent holding the amplitude (cm) and the
// phase (degrees) of the water level on a longitude-latitude grid.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/safe_write.h"
#include "core/text_utils.h"
#include "grid/list_reader.h"
#include "tides/tidal_db.h"

namespace kav {

namespace {

constexpr double kGridDegToRad = 0.017453292519943295;
constexpr int kBlock = 30;
// Far beyond any real database (a 1/16 degree global grid has 33 million nodes), but it keeps a
// damaged header from asking for memory that no machine has.
constexpr double kMaxNodes = 2.0e8;

struct DbGrid {
  double x0 = 0.0, y0 = 0.0, dx = 0.0, dy = 0.0;
  int nx = 0, ny = 0;
  double undef_a = 0.0, undef_p = 0.0;
  Array2<double> a, p;  // (nx, ny)
};

std::vector<std::string> fixed_list(const std::string& dbname) {
  if (dbname.rfind("FES95", 0) == 0) return {"M2", "S2", "N2", "K1", "O1", "2N2", "Q1", "K2"};
  if (dbname.rfind("FES2004", 0) == 0)
    return {"M2", "S2", "N2", "K1", "M4", "O1", "2N2", "S1", "MM", "MF", "Q1", "P1", "K2"};
  if (dbname.rfind("LEPROVOST", 0) == 0)
    return {"M2", "S2", "N2", "K1", "O1", "NU2", "MU2", "2N2", "Q1", "T2", "P1", "L2", "K2"};
  return {};
}

DbGrid read_grid(Diag& d, const std::string& file, bool fes2004) {
  std::ifstream in(file);
  if (!in) diag_error(d, {"Could not open tidal database file: " + file});
  ListReader r(in, file, "Problem reading tidal database file", d);
  DbGrid g;
  r.read(2, "the first and last x");
  g.x0 = r.real(1);
  r.real(2);
  r.read(2, "the first and last y");
  g.y0 = r.real(1);
  r.read(2, "the grid spacing");
  g.dx = r.real(1);
  g.dy = r.real(2);
  if (!(g.dx > 0.0)) r.fail(1, "Grid spacing must be positive: ");
  if (!(g.dy > 0.0)) r.fail(2, "Grid spacing must be positive: ");
  r.read(2, "the numbers of columns and rows");
  g.nx = r.integer(1);
  g.ny = r.integer(2);
  if (g.nx < 1) r.fail(1, "Invalid number of columns: ");
  if (g.ny < 1) r.fail(2, "Invalid number of rows: ");
  if (static_cast<double>(g.nx) * g.ny > kMaxNodes) r.fail(1, "Grid too large: columns ");
  // Two values a node; refused before the grid is allocated.
  if (!file_may_hold_values(file, 2.0 * g.nx * g.ny))
    r.fail(1, "Grid too large for the file: columns ");
  r.read(2, "the undefined values");
  g.undef_a = r.real(1);
  g.undef_p = r.real(2);
  if (std::abs(g.undef_a - g.undef_p) > 1.0e-5)
    screen_stop(d, {" FATAL ERROR: UNDEFa <> UNDEFp "}, "UNDEFa <> UNDEFp in " + file);
  if (fes2004) g.x0 -= 360.0;
  g.a.resize(g.nx, g.ny, 0.0);
  g.p.resize(g.nx, g.ny, 0.0);
  for (int j = 1; j <= g.ny; ++j) {
    // A column count that is not a multiple of the block ends the row with a short block.
    for (int i = 1; i <= g.nx; i += kBlock) {
      const int n = std::min(kBlock, g.nx - i + 1);
      r.read(n, "the amplitudes of row " + std::to_string(j));
      for (int k = 1; k <= n; ++k) g.a(i + k - 1, j) = r.real(k);
      r.read(n, "the phases of row " + std::to_string(j));
      for (int k = 1; k <= n; ++k) g.p(i + k - 1, j) = r.real(k);
    }
    if (fes2004) {
      r.skip_line();
      r.skip_line();
    }
  }
  return g;
}

// Writes the defined nodes of one field inside the window, replacing the file only when whole.
void write_check(Diag& d, const std::string& file, const DbGrid& g, const Array2<double>& v,
                 double undef, int i0, int i1, int j0, int j1) {
  diag_guard_output(d, file, "The tidal database check file",
                    "The tidal database writes it; give the input file another name");
  TempFile out(file);
  if (!out.create())
    diag_error(d, {"Could not write tidal database check file: " + file, "  " + out.why()});
  for (int j = j0; j <= j1; ++j) {
    for (int i = i0; i <= i1; ++i) {
      if (std::abs(v(i, j) - undef) <= 1.0e-4) continue;
      out.out() << fort_f((i - 1) * g.dx + g.x0, 9, 3) << fort_f((j - 1) * g.dy + g.y0, 9, 3)
                << fort_f(v(i, j), 9, 3) << '\n';
    }
  }
  const std::string why = out.commit();
  if (!why.empty())
    diag_error(d, {"Could not write tidal database check file: " + file, "  " + why});
}

// A window index from a real: truncated toward zero, clamped so that a wild point cannot
// overflow the integer.
int window_index(double v) {
  return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9));
}

// Bilinear amplitude (m) and phase (degrees) at (xp, yp); false when the point has no data.
bool interpolate(const DbGrid& g, double xp, double yp, double& amp, double& phase) {
  // The grid closes on itself in x (its last column runs on to its first); a point a whole turn
  // of longitude away is brought onto it.
  const double span = g.nx * g.dx;
  if (std::abs(span - 360.0) < 0.5 * g.dx) {
    const double k = std::floor((xp - g.x0) / 360.0);
    if (std::isfinite(k)) xp -= 360.0 * k;
  }
  const double fi = (xp - g.x0) / g.dx + 1.0;
  const double fj = (yp - g.y0) / g.dy + 1.0;
  if (!(fi >= 1.0 && fi < g.nx + 1.0 && fj >= 1.0 && fj <= g.ny)) return false;
  const int i = static_cast<int>(fi);
  const int j = static_cast<int>(fj);
  const double fx = ((xp - g.x0) - (i - 1) * g.dx) / g.dx;
  const double fy = ((yp - g.y0) - (j - 1) * g.dy) / g.dy;
  const int i2 = i == g.nx ? 1 : i + 1;
  const int j2 = j == g.ny ? j : j + 1;  // only reached with fy = 0 on the last row
  const std::array<int, 4> ci = {i, i2, i2, i};
  const std::array<int, 4> cj = {j, j, j2, j2};
  std::array<double, 4> w = {(1 - fx) * (1 - fy), fx * (1 - fy), fx * fy, (1 - fx) * fy};
  double sum = 0.0;
  for (size_t k = 0; k < 4; ++k) {
    if (g.a(ci[k], cj[k]) == g.undef_a || g.p(ci[k], cj[k]) == g.undef_a) w[k] = 0.0;
    sum += w[k];
  }
  if (!(sum > 0.0)) return false;  // every corner undefined: land
  double cx = 0.0, sy = 0.0;
  for (size_t k = 0; k < 4; ++k) {
    const double wk = w[k] / std::max(sum, 1.0e-10);
    cx += wk * g.a(ci[k], cj[k]) * std::cos(g.p(ci[k], cj[k]) * kGridDegToRad);
    sy += wk * g.a(ci[k], cj[k]) * std::sin(g.p(ci[k], cj[k]) * kGridDegToRad);
  }
  const double r = std::sqrt(cx * cx + sy * sy);
  phase = r > 1.0e-6 ? std::acos(std::clamp(cx / r, -1.0, 1.0)) / kGridDegToRad : 0.0;
  if (sy < 0.0) phase = 360.0 - phase;
  amp = r / 100.0;
  return true;
}

}  // namespace

TdbConstants tdb_grid_extract(Diag& d, const std::string& dbname, const std::string& dbpath,
                              const Array1<double>& x, const Array1<double>& y,
                              const std::vector<std::string>& requested,
                              const std::string& check_dir) {
  TdbConstants c;
  c.names = requested.empty() ? fixed_list(dbname) : requested;
  if (c.names.empty()) console_error(d, {"ERROR: Invalid Tidal Database Name " + rtrim(dbname)});
  c.m = static_cast<int>(c.names.size());
  const int n = x.size();
  c.wse_amp.resize(n, c.m, 0.0);
  c.wse_phase.resize(n, c.m, 0.0);
  std::vector<bool> missing(static_cast<size_t>(n) + 1, false);

  double xmin = std::numeric_limits<double>::infinity(), xmax = -xmin, ymin = xmin, ymax = -xmin;
  for (int p = 1; p <= n; ++p) {
    xmin = std::min(xmin, x(p));
    xmax = std::max(xmax, x(p));
    ymin = std::min(ymin, y(p));
    ymax = std::max(ymax, y(p));
  }
  const bool fes95 = dbname.rfind("FES95", 0) == 0;
  const bool fes2004 = dbname.rfind("FES2004", 0) == 0;
  const std::string ext = fes95 ? ".fes95.2" : fes2004 ? "_fes2004.asc" : ".legi";
  const std::string dir =
      check_dir.empty() || check_dir.back() == '/' ? check_dir : check_dir + "/";

  diag_screen(d, "Reading in Tidal Database File(s): ");
  for (int k = 1; k <= c.m; ++k) {
    const std::string shrt = rtrim(c.names[static_cast<size_t>(k - 1)].substr(0, 3));
    const std::string file = rtrim(dbpath) + shrt + ext;
    if (!file_exists(file))
      screen_stop(d,
                  {"Could not find tidal database file: " + file, "  Press any key to continue."},
                  "Could not find tidal database file: " + file);
    diag_screen(d, "  " + file);
    const DbGrid g = read_grid(d, file, fes2004);

    if (n > 0) {
      const int i0 = std::max(1, window_index((xmin - g.x0) / g.dx + 1) - 100);
      const int i1 = std::min(g.nx, window_index((xmax - g.x0) / g.dx + 2) + 100);
      const int j0 = std::max(1, window_index((ymin - g.y0) / g.dy + 1) - 100);
      const int j1 = std::min(g.ny, window_index((ymax - g.y0) / g.dy + 2) + 100);
      const std::string stem = dir + rtrim(dbname) + "_" + shrt;
      write_check(d, stem + "_Amp.xyz", g, g.a, g.undef_a, i0, i1, j0, j1);
      write_check(d, stem + "_Pha.xyz", g, g.p, g.undef_p, i0, i1, j0, j1);
    }

    for (int p = 1; p <= n; ++p) {
      if (!interpolate(g, x(p), y(p), c.wse_amp(p, k), c.wse_phase(p, k)))
        missing[static_cast<size_t>(p)] = true;
    }
  }
  // A cell that any constituent leaves without data has none: the set-up fills it whole.
  for (int p = 1; p <= n; ++p) {
    if (!missing[static_cast<size_t>(p)]) continue;
    for (int k = 1; k <= c.m; ++k) {
      c.wse_amp(p, k) = tdb_missing;
      c.wse_phase(p, k) = 0.0;
    }
  }
  return c;
}

}  // namespace kav
