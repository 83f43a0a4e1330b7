// ADCIRC-format tidal databases: a triangular mesh and, per node, the amplitude and phase of
// every constituent for the water level and both current components.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "grid/adcirc_grid.h"
#include "operators/interp.h"
#include "tides/tidal_db.h"

namespace kav {

namespace {

constexpr int kMaxConstituents = 38;
// Converts a speed in radians per second to degrees per hour: 3600 × 180/π ≈ 206264.8.
constexpr double kRadPerSecToDegPerHour = 206264.8;
constexpr double kDegToRad = 0.017453292519943295;

// List-directed records of the constituent file: each read starts on a new line and takes its
// values from as many lines as it needs. It hands back every value of those lines, so that a
// node record read for its number alone still holds the rest of its line; callers take the
// values they asked for and pass over the others.
class TdbRecords {
 public:
  TdbRecords(std::istream& in, const std::string& file, Diag& d) : r_(in, file), d_(d) {}

  // Gathers whole lines until at least n values are held, so the result can be longer than n. For
  // example, asking for 4 values when one line holds 3 and the next holds 2 returns all 5. Running
  // out of lines first is fatal through fail.
  std::vector<std::string> read(size_t n, const std::string& what) {
    std::vector<std::string> v;
    while (v.size() < n) {
      if (!r_.next())
        fail({"  The file ends before " + what,
              "  Values found: " + std::to_string(v.size()) + " of " + std::to_string(n)});
      v.insert(v.end(), r_.values().begin(), r_.values().end());
    }
    return v;
  }
  // A record passed over unparsed.
  void skip(const std::string& what) {
    // Consumes exactly one line, whatever it holds.
    if (!r_.next()) fail({"  The file ends before " + what});
  }
  // Infinite and NaN values are refused along with unparsable text, so no non-finite amplitude or
  // phase reaches the interpolation.
  double real(const std::string& s, const std::string& what) {
    double v = 0.0;
    if (!parse_real(s, v) || !std::isfinite(v)) fail({"  Not a number in " + what + ": " + s});
    return v;
  }
  int integer(const std::string& s, const std::string& what) {
    int v = 0;
    if (!parse_int(s, v)) fail({"  Not an integer in " + what + ": " + s});
    return v;
  }
  // Prefixes the file name and the reader's current line to the caller's lines; being noreturn, it
  // relies on diag_error not returning.
  [[noreturn]] void fail(Lines lines) {
    lines.insert(lines.begin(), {"Problem reading Tidal Database File: " + r_.file_name(),
                                 "  Line: " + std::to_string(r_.line_number())});
    diag_error(d_, lines);
  }

 private:
  RecordReader r_;
  Diag& d_;
};

// Pair j sits at v[first + 2(j-1)] and the slot after it: with m = 3 and first = 0, amplitudes
// come from 0, 2, 4 and phases from 1, 3, 5. Extra values are ignored.
void read_pairs(TdbRecords& r, const std::vector<std::string>& v, size_t first, int row, int m,
                Array2<double>& amp, Array2<double>& phase, const std::string& what) {
  for (int j = 1; j <= m; ++j) {
    amp(row, j) = r.real(v[first + 2 * static_cast<size_t>(j - 1)], what);
    phase(row, j) = r.real(v[first + 2 * static_cast<size_t>(j - 1) + 1], what);
  }
}

// Amplitude and phase (degrees, 0..360) of the weighted vector sum of nodal constants.
void vector_mean(const PointStencil& s, int p, int j, const Array2<double>& amp,
                 const Array2<double>& phase, double& a, double& ph) {
  // Inside a triangle all three weighted nodes count. Otherwise only the stencil's first node is
  // used, and a non-positive first index gives zero amplitude and phase.
  const int c = s.count(p) == 3 ? 3 : (s.idx(1, p) > 0 ? 1 : 0);
  // Summing as vectors keeps phases near the 0/360 seam right. For example, weights 0.5 on unit
  // amplitudes at 350 and 10 degrees give cs ≈ 0.985 and sn = 0, so the phase is 0 where a plain
  // mean of phases gives 180.
  double cs = 0.0, sn = 0.0;
  for (int l = 1; l <= c; ++l) {
    const int k = s.idx(l, p);
    cs += s.wt(l, p) * amp(k, j) * std::cos(phase(k, j) * kDegToRad);
    sn += s.wt(l, p) * amp(k, j) * std::sin(phase(k, j) * kDegToRad);
  }
  a = std::sqrt(cs * cs + sn * sn);
  ph = 0.0;
  if (a != 0.0) {
    // acos yields 0..180 degrees; the clamp stops rounding from pushing cs/a past ±1, and a
    // negative sine reflects the angle into 180..360.
    ph = std::acos(std::clamp(cs / a, -1.0, 1.0)) / kDegToRad;
    if (sn < 0.0) ph = 360.0 - ph;
  }
}

void interp_field(const PointStencil& s, int m, const Array2<double>& namp,
                  const Array2<double>& nphase, Array2<double>& amp, Array2<double>& phase) {
  const int n = s.count.size();
  amp.resize(n, m, 0.0);
  phase.resize(n, m, 0.0);
  for (int p = 1; p <= n; ++p)
    for (int j = 1; j <= m; ++j) vector_mean(s, p, j, namp, nphase, amp(p, j), phase(p, j));
}

}  // namespace

TdbNodal tdb_adcirc_read(Diag& d, const std::string& file, const Array1<int>& node_map,
                         bool velocities) {
  if (!file_exists(file)) diag_error(d, {"Could not find Tidal Database File: " + file});
  std::ifstream in(file);
  if (!in) diag_error(d, {"Could not open Tidal Database File: " + file});
  TdbRecords r(in, file, d);
  TdbNodal t;
  // The first record holds the constituent count; any later values on that line are ignored.
  const int mf =
      r.integer(r.read(1, "the number of constituents")[0], "the number of constituents");
  if (mf > kMaxConstituents)
    console_error(d, {"ERROR: Maximum number of constituents exceeded in",
                      "Tidal Database File: " + rtrim(file)});
  // A negative count is refused before the speeds array is sized with it.
  if (mf < 0) r.fail({"  Invalid number of constituents: " + std::to_string(mf)});
  t.m = mf;
  t.speeds.resize(mf, 0.0);
  // Each constituent record needs four values. The second and third only have to parse as numbers,
  // and the name is cut to six characters.
  for (int j = 1; j <= mf; ++j) {
    const std::string what = "constituent " + std::to_string(j);
    const std::vector<std::string> v = r.read(4, what);
    // For example, 1.405189e-4 rad/s becomes about 28.984 degrees per hour.
    t.speeds(j) = r.real(v[0], what) * kRadPerSecToDegPerHour;
    r.real(v[1], what);
    r.real(v[2], what);
    t.names.push_back(v[3].substr(0, 6));
  }
  const int nrec = r.integer(r.read(1, "the number of nodes")[0], "the number of nodes");
  if (nrec < 0) r.fail({"  Invalid number of nodes: " + std::to_string(nrec)});

  const int nsub = node_map.size();
  t.wse_amp.resize(nsub, mf, 0.0);
  t.wse_phase.resize(nsub, mf, 0.0);
  if (velocities) {
    for (Array2<double>* a : {&t.u_amp, &t.u_phase, &t.v_amp, &t.v_phase}) a->resize(nsub, mf, 0.0);
  }
  const size_t npair = 2 * static_cast<size_t>(mf);
  // Progress is shown at each quarter: with 1000 records, at 250, 500, 750 and 1000. Below 4
  // records every is 0 and nothing is shown.
  const int every = nrec / 4;
  int next = 1;  // the next subgrid node to fill
  // Stops once every subgrid node is filled, so later records are never read.
  for (int k = 1; k <= nrec && next <= nsub; ++k) {
    const std::string what = "node record " + std::to_string(k);
    // Only the first line of record (a) is taken here: the node number, plus possibly some or all
    // of its water-level pairs.
    std::vector<std::string> a = r.read(1, what);
    const int node = r.integer(a[0], what);
    if (every > 0 && k % every == 0)
      diag_screen(d, "    Percent Read: " + fort_f(100.0 * k / nrec, 5, 1));
    // Nodes come in increasing order: passing the wanted one means the file lacks it.
    if (node > node_map(next))
      r.fail({"  Node " + std::to_string(node_map(next)) + " of the database grid is missing",
              "  Node found instead: " + std::to_string(node)});
    // For a node not in the map, its water-level line is already consumed; the two skips pass over
    // its two current records.
    if (node != node_map(next)) {
      r.skip(what);
      r.skip(what);
      continue;
    }
    // The rest of record (a) may run on to further lines.
    std::vector<std::string> rest;
    for (size_t i = 1; i < a.size(); ++i) rest.push_back(a[i]);
    // With mf = 8, npair is 16. If the first line held the node number and 10 values, 6 more are
    // read from the lines after it.
    if (rest.size() < npair) {
      std::vector<std::string> more = r.read(npair - rest.size(), what);
      rest.insert(rest.end(), more.begin(), more.end());
    }
    read_pairs(r, rest, 0, next, mf, t.wse_amp, t.wse_phase, what);
    if (velocities) {
      // Each current record starts on a new line and gives npair values in amplitude-phase order.
      read_pairs(r, r.read(npair, what), 0, next, mf, t.u_amp, t.u_phase, what);
      read_pairs(r, r.read(npair, what), 0, next, mf, t.v_amp, t.v_phase, what);
    } else {
      r.skip(what);
      r.skip(what);
    }
    // next advances only on a match; with increasing numbers, one forward pass suffices.
    ++next;
  }
  // Running out of records with map nodes still unfilled is fatal and names the first missing
  // node.
  if (next <= nsub)
    diag_error(d, {"Problem reading Tidal Database File: " + file,
                   "  Node " + std::to_string(node_map(next)) +
                       " of the database grid is missing from the file"});
  return t;
}

TdbConstants tdb_adcirc_extract(Diag& d, const std::string& dbname, const std::string& dbpath,
                                const Array1<double>& x, const Array1<double>& y, bool velocities) {
  std::string base;
  // rfind at position 0 is a prefix test, so any name beginning ORCATD or MANTATIDE selects that
  // database.
  if (dbname.rfind("ORCATD", 0) == 0) {
    base = "orcatd";
  } else if (dbname.rfind("MANTATIDE", 0) == 0) {
    base = "mantatide";
  } else {
    diag_error(d, {"Unknown ADCIRC-format tidal database: " + dbname});
  }
  const std::string path = rtrim(dbpath);
  // The trimmed dbpath is joined straight to the file name, so it must end in a separator.
  const std::string grd = path + base + ".grd";
  const std::string tdb = path + base + ".tdb";

  diag_screen(d, " Reading Tidal Database Grid ...");
  const AdcircGrid g = read_adcirc_grid(grd, d);
  diag_screen(d, "   Elements: " + std::to_string(g.ne) + " Nodes: " + std::to_string(g.nn));

  const int n = x.size();
  double xmin = std::numeric_limits<double>::infinity(), xmax = -xmin, ymin = xmin, ymax = -xmin;
  for (int i = 1; i <= n; ++i) {
    xmin = std::min(xmin, x(i));
    xmax = std::max(xmax, x(i));
    ymin = std::min(ymin, y(i));
    ymax = std::max(ymax, y(i));
  }
  diag_screen(d, " Extracting Subgrid ...");
  // Elements are kept by their extent, not by their nodes: a straight boundary inside large
  // elements has no node in its box, and would lose the very triangles that hold it.
  const AdcircSubgrid sub = adcirc_subgrid(g, xmin, xmax, ymin, ymax, d, SubgridRule::extent_meets);
  diag_screen(
      d, "   Elements: " + std::to_string(sub.grid.ne) + " Nodes: " + std::to_string(sub.grid.nn));

  diag_screen(d, " Reading Tidal Database: " + rtrim(tdb));
  // Only subgrid nodes are read; sub.node_map gives their full-mesh numbers in increasing order.
  TdbNodal t = tdb_adcirc_read(d, tdb, sub.node_map, velocities);

  diag_screen(d, " Calculating Interpolation Coefficients ...");
  const PointStencil s =
      interp_coef_tri2pts(d, sub.grid.x, sub.grid.y, sub.grid.connectivity, x, y, 1.0e20);
  diag_screen(d, " Interpolating Tidal Constituents ...");
  TdbConstants c;
  c.m = t.m;
  c.names = t.names;
  c.speeds = t.speeds;
  // With no subgrid node, every point gets tdb_missing amplitudes and zero phases for each field
  // read.
  if (sub.grid.nn == 0) {
    // No database node near the points: nothing to interpolate from.
    c.wse_amp.resize(n, c.m, tdb_missing);
    c.wse_phase.resize(n, c.m, 0.0);
    if (velocities) {
      for (Array2<double>* a : {&c.u_amp, &c.v_amp}) a->resize(n, c.m, tdb_missing);
      for (Array2<double>* a : {&c.u_phase, &c.v_phase}) a->resize(n, c.m, 0.0);
    }
    return c;
  }
  std::vector<int> outside;
  for (int p = 1; p <= n; ++p)
    if (s.count(p) != 3) outside.push_back(p);
  if (!outside.empty()) {
    Lines w = {"Boundary cells outside every triangle of the tidal database grid: " +
                   std::to_string(outside.size()),
               "  They take the constants of the nearest database node"};
    // The warning lists at most ten points, though its count covers them all.
    for (size_t i = 0; i < std::min<size_t>(outside.size(), 10); ++i) {
      const int p = outside[i];
      w.push_back("  Cell " + std::to_string(p) + " of the string at " + list_real(x(p)) + ", " +
                  list_real(y(p)));
    }
    diag_warning(d, w);
  }

  interp_field(s, c.m, t.wse_amp, t.wse_phase, c.wse_amp, c.wse_phase);
  if (velocities) {
    interp_field(s, c.m, t.u_amp, t.u_phase, c.u_amp, c.u_phase);
    interp_field(s, c.m, t.v_amp, t.v_phase, c.v_amp, c.v_phase);
  }
  return c;
}

}  // namespace kav
