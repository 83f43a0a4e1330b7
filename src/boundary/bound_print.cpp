// The boundary part of the run summary; the strings by kind, where each lies on the grid, and the
// checks that tell a set-up which runs wrong: strings whose cells are all dry at the start, and
// the flux strings' warnings counted over the run.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "boundary/boundary.h"
#include "core/clock.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "solvers/solve.h"

namespace kav {

namespace {

// Used as degrees per radian: speeds, phases and equilibrium arguments kept in radians are
// multiplied by it for the tables, and map_gradients divides a degree angle by it to get radians.
constexpr double kDeg = 57.2957763671875;
// Divides the stored m^3/s total in print_flux when the flux was given in cubic feet.
constexpr double kCubicMetresPerCubicFoot = 0.028316848;

std::string on_off(bool v) {
  return v ? "ON" : "OFF";
}

// A direction kept in the grid's frame, back in the map's degrees, once into 0 to 360.
double map_direction(double grid_angle, double v) {
  // Worked case: a grid angle of 30 and v of 100 give -40, then 320 after one turn is added. Only
  // one turn is ever added or taken off, and exactly 360 is kept as 360.
  double a = 90.0 - grid_angle - v;
  if (a < 0.0) a += 360.0;
  if (a > 360.0) a -= 360.0;
  return a;
}

// short_label drops two blanks from the cell-count label so the number lines up with the narrower
// labels of the tidal block that calls it with true.
void head(Lines& l, const BoundHead& h, const GridGeometry& g, bool short_label = false) {
  l.push_back("      Cellstring File:          " + rtrim(h.bidfile));
  l.push_back("      Cellstring Path:          " + rtrim(h.bidpath));
  l.push_back(
      (short_label ? "      Boundary Cells:         " : "      Boundary Cells:           ") +
      fort_i(h.nbcells, 6));
  // bound_string_extent returns no lines when the string's cells or the grid's normals cannot be
  // used, so a bad string prints only its file, path and count.
  for (std::string& e : bound_string_extent(h, g)) l.push_back(std::move(e));
}

// The gradients turned back from the grid's axes to the map's.
std::string map_gradients(double grid_angle, double gx, double gy) {
  // The rotation is by minus the grid angle, in radians. With a grid angle of 90, gradients (1, 0)
  // come out as about (0, 1).
  const double th = -grid_angle / kDeg;
  double x = gx * std::cos(th) + gy * std::sin(th);
  double y = gy * std::cos(th) - gx * std::sin(th);
  // Round-off from the rotation is cleared: in the 90-degree case x is about 6e-17 and would
  // otherwise print as a tiny exponent instead of 0.
  if (std::abs(x) < 1e-10) x = 0.0;
  if (std::abs(y) < 1e-10) y = 0.0;
  return " " + fort_e(x, 9, 2) + " " + fort_e(y, 9, 2);
}

// A gradient line is printed only when either component exceeds 1e-9 in size, so unset zero
// gradients add no line.
bool has_gradient(double gx, double gy) {
  return std::abs(gx) > 1e-9 || std::abs(gy) > 1e-9;
}

// n is the string's position among the flux strings only. fluxtype 1, 2 and 3 each print their own
// source lines; any other value prints none, but the units, direction and conveyance lines still
// follow.
void print_flux(Lines& l, const GridGeometry& g, const QStr& q, int n, double grid_angle) {
  l.push_back("    Flux Boundary:              " + fort_i(n, 2));
  head(l, q, g);
  if (q.fluxtype == 2) {
    l.push_back("      Flux Time Series:           ");
    l.push_back("        Data File:              " + rtrim(q.datfile));
    l.push_back("        Data Path:              " + rtrim(q.datpath));
    l.push_back("        Number of Points:       " + fort_i(q.ntimes, 6));
  } else if (q.fluxtype == 1) {
    // The constant is kept as the boundary's total in m3/s; shown in the units it was given.
    double div = 1.0;
    // Worked case: a total of 10 m^3/s over 4 cells shows 2.5 with fluxunits 0, 10 with fluxunits
    // 1, and about 88.29 with fluxunits 3, which divides by 0.028316848 times 4.
    if (q.fluxunits == 0) div = q.nbcells;
    if (q.fluxunits == 2) div = kCubicMetresPerCubicFoot;
    if (q.fluxunits == 3) div = kCubicMetresPerCubicFoot * q.nbcells;
    l.push_back("      Flux Value:               " + fort_e(q.fluxconst / div, 10, 3));
  } else if (q.fluxtype == 3) {
    l.push_back("      Stage-Flux Curve:           ");
    l.push_back("        Data File:              " + rtrim(q.datfile));
    l.push_back("        Data Path:              " + rtrim(q.datpath));
    l.push_back("        Number of Points:       " + fort_i(q.nrating, 6));
  }
  // The units line is indexed by fluxunits, so the order of these names must match the divisors
  // chosen above; values outside 0 to 3 print no units line.
  static const char* units[] = {"m^3/s/cell", "m^3/s/boundary", "ft^3/s/boundary", "ft^3/s/cell"};
  if (q.fluxunits >= 0 && q.fluxunits <= 3)
    l.push_back(std::string("      Flux Input Units:          ") + units[q.fluxunits]);
  // A constant per cell is the string's total times its cell count: the total said outright.
  if (q.fluxtype == 1)
    l.push_back("      Boundary Total:           " + fort_e(q.fluxconst, 10, 3) + " m^3/s over " +
                std::to_string(q.nbcells) + (q.nbcells == 1 ? " cell" : " cells"));
  // qangle goes into map_direction as it is, whereas the tidal wangle is multiplied by kDeg first.
  l.push_back("      Direction:                " +
              fort_f(map_direction(grid_angle, q.qangle), 8, 3) + " deg");
  l.push_back("      Conveyance Coefficient:   " + fort_f(q.conveyance, 8, 3));
}

// Gives a(i) when i is within the array and the fallback otherwise, so per-constituent arrays
// shorter than the constituent count print neutral values: 1 for a nodal factor, 0 for an
// equilibrium argument.
double value_or_none(const Array1<double>& a, int i, double none) {
  return i <= a.size() ? a(i) : none;
}

void print_tidal(Lines& l, const GridGeometry& g, const TidStr& t, int n, double grid_angle) {
  // The heading is chosen in order: a non-tidal string is harmonic, a tidal string with a blank
  // station name is a plain tidal boundary, and any other tidal string names its station on a
  // second line.
  if (!t.tidal) {
    l.push_back("    Harmonic Boundary:         " + fort_i(n, 2));
  } else if (rtrim(t.station).empty()) {
    l.push_back("    Tidal Boundary:            " + fort_i(n, 2));
  } else {
    l.push_back("      Tidal Station Boundary:   " + fort_i(n, 2));
    l.push_back("      Station Name:             " + rtrim(t.station));
  }
  head(l, t, g, true);
  l.push_back("      Water Level Offset:     " + fort_f(t.wseoffset, 7, 3) + " m");
  // Computed once because the gradients are printed twice: as stored, in the grid's axes, right
  // after the offset, and turned into the map's axes after the constituent table.
  const bool grad = has_gradient(t.wsegradx, t.wsegrady);
  if (grad)
    l.push_back("      Water Level Gradients:  " + std::string(" ") + fort_e(t.wsegradx, 9, 2) +
                " " + fort_e(t.wsegrady, 9, 2));
  // A wangle at or below -900 counts as not given and prints no direction. The value is kept in
  // radians, hence the kDeg factor before map_direction.
  if (t.wangle > -900.0)
    l.push_back("      Incident Direction:       " +
                fort_f(map_direction(grid_angle, t.wangle * kDeg), 7, 3) + " deg");
  // The harmonic table has only speed, amplitude and phase; the tidal table adds the constituent
  // name, nodal factor and equilibrium argument.
  if (!t.tidal) {
    l.push_back("      Number of Harmonics:   " + fort_i(t.nconst, 6));
    l.push_back("      ID    Speed     Amplitude  Phase");
    l.push_back("           [deg/hr]      [m]     [deg]");
    for (int k = 1; k <= t.nconst; ++k)
      l.push_back("      " + fort_i(k, 2) + "  " + fort_f(t.speed(k) * kDeg, 9, 5) + "  " +
                  fort_f(t.amp(k), 7, 3) + "  " + fort_f(t.phase(k) * kDeg, 8, 2));
  } else {
    l.push_back("      Number of Constituents:   " + fort_i(t.nconst, 6));
    l.push_back("      ID  Name   Speed     Amplitude  Phase   Nodal Factor  Eq. Arg.");
    l.push_back("                [deg/hr]      [m]     [deg]       [-]        [deg]");
    for (int k = 1; k <= t.nconst; ++k) {
      // A constituent past the end of conname gets a blank name rather than an index past the
      // vector.
      const std::string name =
          k <= static_cast<int>(t.conname.size()) ? t.conname[static_cast<size_t>(k - 1)] : "";
      l.push_back("      " + fort_i(k, 2) + "  " + pad_right(name, 6) +
                  fort_f(t.speed(k) * kDeg, 9, 5) + "  " + fort_f(t.amp(k), 7, 3) + "  " +
                  fort_f(t.phase(k) * kDeg, 8, 2) + "   " +
                  fort_f(value_or_none(t.nodal, k, 1.0), 7, 3) + "    " +
                  fort_f(value_or_none(t.eqarg, k, 0.0) * kDeg, 8, 2));
    }
  }
  if (grad)
    l.push_back("      Water Level Gradients:   " +
                map_gradients(grid_angle, t.wsegradx, t.wsegrady));
  l.push_back("      WSE Forcing Correction:   " + on_off(t.wsecorr_on));
}

void print_wse(Lines& l, const GridGeometry& g, const HStr& h, int n, double grid_angle) {
  l.push_back("    Single Water Level Boundary: " + fort_i(n, 2));
  head(l, h, g);
  // A blank data file means a constant level: only the value is shown. Otherwise the file, the
  // path when not blank, the point count and the interpolation order are shown instead.
  if (rtrim(h.datfile).empty()) {
    l.push_back("      Water Level Value:      " + fort_f(h.wseconst, 7, 3) + " m");
  } else {
    l.push_back("      Water Level Data File:    " + rtrim(h.datfile));
    if (!rtrim(h.datpath).empty())
      l.push_back("      Water Level Data Path:    " + rtrim(h.datpath));
    l.push_back("      Water Level Data Points: " + fort_i(h.ntimes, 6));
    l.push_back("      Temporal Interp Order:" + fort_i(h.iorder, 6));
  }
  l.push_back("      Water Level Offset:     " + fort_f(h.wseoffset, 7, 3) + " m");
  // Unlike the tidal block, a single water-level string prints its gradients only once, turned
  // into the map's axes.
  if (has_gradient(h.wsegradx, h.wsegrady))
    l.push_back("      Water Level Gradients:   " +
                map_gradients(grid_angle, h.wsegradx, h.wsegrady));
  l.push_back("      WSE Forcing Correction:   " + on_off(h.wsecorr_on));
}

void print_multi_wse(Lines& l, const GridGeometry& g, const MhStr& h, int n) {
  l.push_back("    Multiple Water Level Boundary: " + fort_i(n, 2));
  head(l, h, g);
  l.push_back("      WSE Data:");
  l.push_back("        File:                   " + rtrim(h.datfile));
  if (!rtrim(h.datpath).empty()) l.push_back("        Path:                   " + rtrim(h.datpath));
  l.push_back("        Data Points:            " + fort_i(h.ntimes, 6));
  l.push_back("        Temporal Smothing:");
  l.push_back("          Iterations:          " + fort_i(h.tsmooth_iter, 6));
  l.push_back("          Width:               " + fort_i(h.tsmooth_width, 6));
  l.push_back("        Spatial Smothing:");
  l.push_back("          Iterations:          " + fort_i(h.ssmooth_iter, 6));
  l.push_back("          Width:               " + fort_i(h.ssmooth_width, 6));
}

// Shared by the water-level and velocity halves of print_multi_wse_vel, so both list their
// smoothing settings in the same layout; the path line is left out when blank.
void series_lines(Lines& l, const std::string& file, const std::string& path, int ntimes, int titer,
                  int twidth, int siter, int swidth) {
  l.push_back("        File:                   " + rtrim(file));
  if (!rtrim(path).empty()) l.push_back("        Path:                   " + rtrim(path));
  l.push_back("        Time Steps:           " + fort_i(ntimes, 6));
  l.push_back("        Temporal Smothing:");
  l.push_back("          Iterations:       " + fort_i(titer, 6));
  l.push_back("          Width:            " + fort_i(twidth, 6));
  l.push_back("        Spatial Smothing:");
  l.push_back("          Iterations:       " + fort_i(siter, 6));
  l.push_back("          Width:            " + fort_i(swidth, 6));
}

void print_multi_wse_vel(Lines& l, const GridGeometry& g, const MhvStr& h, int n) {
  l.push_back("    Multiple Water Level and Velocity Boundary: " + fort_i(n, 2));
  head(l, h, g);
  l.push_back("      WSE Data:");
  series_lines(l, h.wse_datfile, h.wse_datpath, h.wse_ntimes, h.wse_tsmooth_iter,
               h.wse_tsmooth_width, h.wse_ssmooth_iter, h.wse_ssmooth_width);
  l.push_back("      Velocity Data:");
  series_lines(l, h.vel_datfile, h.vel_datpath, h.vel_ntimes, h.vel_tsmooth_iter,
               h.vel_tsmooth_width, h.vel_ssmooth_iter, h.vel_ssmooth_width);
}

void output_file(Lines& l, const std::string& file) {
  // The File line joins the split name and extension with a dot; the directory part gets its own
  // Path line only when it is not blank.
  const SplitPath sp = split_file_path(rtrim(file));
  l.push_back("          File:                 " + sp.name + "." + sp.extension);
  if (!rtrim(sp.directory).empty()) l.push_back("          Path:                 " + sp.directory);
}

// A parent solution read by a nested boundary: the heading, the file and, when given, the path.
void input_file(Lines& l, const char* heading, const std::string& file, const std::string& path) {
  l.push_back("        " + std::string(heading) + ": ");
  l.push_back("          File:                 " + rtrim(file));
  if (!rtrim(path).empty()) l.push_back("          Path:                 " + rtrim(path));
}

void projection(Lines& l, const ProjRecord& p, const std::string& indent, int width) {
  // Each label is padded to width after the indent, so the values start in one column; nested
  // parents use 22 and tidal databases 24.
  auto label = [&](const std::string& s) { return indent + pad_right(s, width); };
  l.push_back(label("Coordinate System:") + std::string(horiz_system_name(p.horiz_system)));
  // A local system prints no datum or zone, and a zone of 0 is not printed.
  if (p.horiz_system != kSystemLocal) {
    l.push_back(label("Datum:") + std::string(horiz_datum_name(p.horiz_datum)));
    if (p.zone != 0) l.push_back(label("Zone:") + fort_i(p.zone, 4));
  }
  l.push_back(label("Units:") + std::string(horiz_unit_name(p.horiz_units)));
}

void parent_lines(Lines& l, const Boundaries& b, int iparent) {
  l.push_back("      Parent Simulation:       " + fort_i(iparent, 2));
  // An iparent outside the parents list falls back to this static default parent, so the summary
  // still prints its lines instead of indexing past the vector.
  static const NestParent none;
  const NestParent& p = iparent >= 1 && iparent <= static_cast<int>(b.nest_parent.size())
                            ? b.nest_parent[static_cast<size_t>(iparent - 1)]
                            : none;
  l.push_back("        Control File:           " + rtrim(p.ctlfile));
  l.push_back("        Grid File:              " + rtrim(p.gridfile));
}

// Same fallback as parent_lines. The static default outlives the call, so the returned reference
// stays valid for the caller.
const NestParent& parent_of(const Boundaries& b, int iparent) {
  static const NestParent none;
  return iparent >= 1 && iparent <= static_cast<int>(b.nest_parent.size())
             ? b.nest_parent[static_cast<size_t>(iparent - 1)]
             : none;
}

void start_and_projection(Lines& l, const NestParent& p) {
  int y = 0, mo = 0, dd = 0, h = 0, mi = 0, s = 0;
  // The parent's Julian start is split into calendar fields and printed in year-month-day
  // hour:minute:second order, labelled UTC.
  julian2cal(p.start_jday, y, mo, dd, h, mi, s);
  l.push_back("        Start Date and Time:    " + fort_i(y, 4) + "-" + fort_i(mo, 2, 2) + "-" +
              fort_i(dd, 2, 2) + " " + fort_i(h, 2, 2) + ":" + fort_i(mi, 2, 2) + ":" +
              fort_i(s, 2, 2) + " UTC");
  l.push_back("        Horizontal Projection");
  projection(l, p.parproj, "          ", 22);
}

// Lines follow this order: heading, cellstring, parent, its water-level input, the output switch
// with its file when on, then the parent's start and projection.
void print_nest_wse(Lines& l, const GridGeometry& g, const Boundaries& b, const NhStr& r, int n) {
  l.push_back("    Nested Water Level Boundary: " + fort_i(n, 2));
  head(l, r, g);
  parent_lines(l, b, r.iparent);
  const NestParent& p = parent_of(b, r.iparent);
  input_file(l, "WSE Input", p.wse_solfile, p.wse_solpath);
  l.push_back("        WSE Output:             " + on_off(r.wse_out));
  if (r.wse_out) output_file(l, r.wse_outfile);
  start_and_projection(l, p);
}

void print_nest_wse_vel(Lines& l, const GridGeometry& g, const Boundaries& b, const NhvStr& r, int n) {
  l.push_back("    Nested Water Level and Velocity Boundary: " + fort_i(n, 2));
  head(l, r, g);
  parent_lines(l, b, r.iparent);
  const NestParent& p = parent_of(b, r.iparent);
  // Velocity strings list both parent inputs; the output file lines follow each switch only when
  // that output is on.
  input_file(l, "WSE Iput", p.wse_solfile, p.wse_solpath);
  input_file(l, "Vel Input", p.vel_solfile, p.vel_solpath);
  l.push_back("        WSE Output:             " + on_off(r.wse_out));
  if (r.wse_out) output_file(l, r.wse_outfile);
  l.push_back("        Velocity Output:        " + on_off(r.vel_out));
  if (r.vel_out) output_file(l, r.vel_outfile);
  start_and_projection(l, p);
}

// Minimum, maximum and vector mean of the amplitudes and phases (degrees) of constituent k over
// the cells. Without cells the minima stay the largest real and the maxima its negative.
struct ConSummary {
  double amin = std::numeric_limits<double>::max(), amax = -std::numeric_limits<double>::max();
  double pmin = std::numeric_limits<double>::max(), pmax = -std::numeric_limits<double>::max();
  double amean = 0.0, pmean = 0.0;
};

ConSummary con_summary(const Array2<double>& amp, const Array2<double>& phase, int ncells, int k) {
  ConSummary s;
  // The arrays have at least one slot, so vec_mag_dir is given non-empty arrays even when there
  // are no cells; with no cells the loop leaves the minima and maxima as the struct sets them.
  Array1<double> a(std::max(ncells, 1), 0.0), p(std::max(ncells, 1), 0.0);
  for (int j = 1; j <= ncells; ++j) {
    a(j) = amp(j, k);
    p(j) = phase(j, k);
    s.amin = std::min(s.amin, a(j));
    s.amax = std::max(s.amax, a(j));
    // Only the minima and maxima are turned into degrees here; p keeps the phases as stored for
    // vec_mag_dir.
    s.pmin = std::min(s.pmin, p(j) * kDeg);
    s.pmax = std::max(s.pmax, p(j) * kDeg);
  }
  vec_mag_dir(ncells, a, p, s.amean, s.pmean);
  // The mean direction from vec_mag_dir is turned into degrees after the call, to match the minima
  // and maxima.
  s.pmean *= kDeg;
  return s;
}

// Holds non-owning pointers into a record's constituent data, so the record must outlive the
// table. Each print_tdb function builds one on the stack; con_name dereferences names, so names
// must not be null.
struct ConTable {
  int ncon = 0;
  const std::vector<std::string>* names = nullptr;
  const Array1<double>* speed = nullptr;
  const Array1<double>* nodal = nullptr;
  const Array1<double>* eqarg = nullptr;
};

// A constituent past the end of the names list prints a blank name.
std::string con_name(const ConTable& t, int k) {
  return k <= static_cast<int>(t.names->size()) ? (*t.names)[static_cast<size_t>(k - 1)] : "";
}

// The units line is passed in so the water-level and velocity tables share the other heading
// lines.
void con_header(Lines& l, const std::string& title, const char* amp_unit_line) {
  l.push_back(title);
  l.push_back("                             Amplitude            Phase         Nodal     Eq.");
  l.push_back(amp_unit_line);
  l.push_back("      ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]    [deg]");
}

// Each row summarises constituent k over ncells cells; the callers pass the amplitude array's
// first dimension as the cell count.
void con_rows(Lines& l, const ConTable& t, const Array2<double>& amp, const Array2<double>& phase,
              int ncells) {
  for (int k = 1; k <= t.ncon; ++k) {
    const ConSummary s = con_summary(amp, phase, ncells, k);
    l.push_back("      " + fort_i(k, 2) + "  " + pad_right(con_name(t, k), 6) +
                fort_f(value_or_none(*t.speed, k, 0.0) * kDeg, 9, 5) + " " + fort_f(s.amin, 6, 3) +
                fort_f(s.amax, 6, 3) + fort_f(s.amean, 6, 3) + " " + fort_f(s.pmin, 6, 1) +
                fort_f(s.pmax, 6, 1) + fort_f(s.pmean, 6, 1) + " " +
                fort_f(value_or_none(*t.nodal, k, 1.0), 6, 3) + "  " +
                fort_f(value_or_none(*t.eqarg, k, 0.0) * kDeg, 6, 2));
  }
}

// The same values as con_rows, each in its shortest exact form, separated by blanks.
void con_rows_free(Lines& l, const ConTable& t, const Array2<double>& amp,
                   const Array2<double>& phase, int ncells) {
  for (int k = 1; k <= t.ncon; ++k) {
    const ConSummary s = con_summary(amp, phase, ncells, k);
    // The name is trimmed rather than padded, since blanks separate the fields instead of fixed
    // columns.
    l.push_back(fmt::format(
        " {} {} {:g} {:g} {:g} {:g} {:g} {:g} {:g} {:g} {:g}", k, rtrim(con_name(t, k)),
        value_or_none(*t.speed, k, 0.0) * kDeg, s.amin, s.amax, s.amean, s.pmin, s.pmax, s.pmean,
        value_or_none(*t.nodal, k, 1.0), value_or_none(*t.eqarg, k, 0.0) * kDeg));
  }
}

// The two units lines differ only in the amplitude unit: metres for water level, metres per second
// for velocity.
const char* kWseUnits =
    "                  Speed         [m]               [deg]         Factor   Arg.";
const char* kVelUnits =
    "                  Speed        [m/s]              [deg]         Factor   Arg.";

void print_tdb_wse(Lines& l, const GridGeometry& g, const TdbhStr& r, int n) {
  l.push_back("    Tidal Database Water Level Boundary: " + fort_i(n, 2));
  head(l, r, g);
  l.push_back("      Number of Constituents:   " + fort_i(r.ncon, 2));
  const ConTable t{r.ncon, &r.con_name, &r.con_speed, &r.con_nodal, &r.con_eqarg};
  con_header(l, "      Summary of Water Level Constitients:", kWseUnits);
  con_rows(l, t, r.wse_amp, r.wse_phase, r.wse_amp.dim1());
  l.push_back("      WSE Forcing Correction:   " + on_off(r.wsecorr_on));
  l.push_back("        WSE Output:             " + on_off(r.wse_out));
  l.push_back("      Tidal Database Horizontal Projection");
  // The tidal database's projection is printed with a shallower indent and a wider label column
  // than a nested parent's.
  projection(l, r.dbproj, "        ", 24);
}

void print_tdb_wse_vel(Lines& l, const GridGeometry& g, const TdbhvStr& r, int n) {
  l.push_back("    Tidal Database Water Level and Velocity Boundary: " + fort_i(n, 2));
  head(l, r, g);
  l.push_back("      Number of Constituents:   " + fort_i(r.ncon, 2));
  const ConTable t{r.ncon, &r.con_name, &r.con_speed, &r.con_nodal, &r.con_eqarg};
  con_header(l, "      Summary of Water Level Constitients:", kWseUnits);
  // Only the water-level table here uses the blank-separated form; the U and V tables use fixed
  // columns.
  con_rows_free(l, t, r.wse_amp, r.wse_phase, r.wse_amp.dim1());
  con_header(l, "      Summary of U-Velocity Constitients:", kVelUnits);
  con_rows(l, t, r.u_amp, r.u_phase, r.u_amp.dim1());
  con_header(l, "      Summary of V-Velocity Constitients:", kVelUnits);
  con_rows(l, t, r.v_amp, r.v_phase, r.v_amp.dim1());
  l.push_back("      WSE Forcing Correction:   " + on_off(r.wsecorr_on));
  l.push_back("        WSE Output:               " + on_off(r.wse_out));
  l.push_back("        Velocity Output:          " + on_off(r.vel_out));
  l.push_back("      Tidal Database Horizontal Projection");
  projection(l, r.dbproj, "        ", 24);
}

}  // namespace

// All lines are gathered first and handed to diag_records in one call. n is reset before each
// kind, so each kind is numbered from 1, in the same order bound_strings uses.
void bound_print(const Boundaries& b, const GridGeometry& g, double grid_angle, Diag& d) {
  Lines l{"  Boundaries"};
  // Damping is printed only when it exceeds 1e-6.
  if (b.boundary_velocity_damping > 1e-6)
    l.push_back("    Open WSE Boundary Velocity Damping: " +
                fort_e(b.boundary_velocity_damping, 10, 3));
  int n = 0;
  for (const QStr& q : b.q_str) print_flux(l, g, q, ++n, grid_angle);
  n = 0;
  for (const TidStr& t : b.tid_str) print_tidal(l, g, t, ++n, grid_angle);
  n = 0;
  for (const HStr& h : b.h_str) print_wse(l, g, h, ++n, grid_angle);
  n = 0;
  for (const MhStr& h : b.mh_str) print_multi_wse(l, g, h, ++n);
  n = 0;
  for (const MhvStr& h : b.mhv_str) print_multi_wse_vel(l, g, h, ++n);
  n = 0;
  // Cross-shore strings print only their heading and cellstring lines.
  for (const CsStr& c : b.cs_str) {
    l.push_back("    Cross-shore Boundary:       " + fort_i(++n, 2));
    head(l, c, g);
  }
  n = 0;
  for (const NhStr& r : b.nh_str) print_nest_wse(l, g, b, r, ++n);
  n = 0;
  for (const NhvStr& r : b.nhv_str) print_nest_wse_vel(l, g, b, r, ++n);
  n = 0;
  for (const TdbhStr& r : b.tdbh_str) print_tdb_wse(l, g, r, ++n);
  n = 0;
  for (const TdbhvStr& r : b.tdbhv_str) print_tdb_wse_vel(l, g, r, ++n);
  diag_records(d, l);
}

namespace {

template <class Rec>
void add(std::vector<NamedString>& out, const std::vector<Rec>& recs, const char* kind) {
  int n = 0;
  for (const BoundHead& h : recs) out.push_back({kind, ++n, &h});
}

// The sides by the outward normal's larger component, in the grid's own axes.
constexpr std::array<const char*, 4> kSides = {"east (+x)", "north (+y)", "west (-x)",
                                               "south (-y)"};
// Ties go to the x axis, so a zero normal or equal components give east or west. Worked case: nx
// -0.6 and ny 0.8 give 1, north. The returned index must follow the order of kSides.
int side_of(double nx, double ny) {
  if (std::fabs(nx) >= std::fabs(ny)) return nx >= 0.0 ? 0 : 2;
  return ny >= 0.0 ? 1 : 3;
}

// Coordinates are printed to one decimal, with the padding of the fixed-width format trimmed off.
std::string cell_at(const GridGeometry& g, int c) {
  return fmt::format("{} at ({}, {}) m", grid_cell_id(g, c), trim(fort_f(g.x(c), 14, 1)),
                     trim(fort_f(g.y(c), 14, 1)));
}

}  // namespace

// The kinds and their order match bound_print, so "Flux Boundary 2" here names the same string as
// the second flux block of the summary.
std::vector<NamedString> bound_strings(const Boundaries& b) {
  std::vector<NamedString> out;
  add(out, b.q_str, "Flux Boundary");
  add(out, b.tid_str, "Tidal Boundary");
  add(out, b.h_str, "Single Water Level Boundary");
  add(out, b.mh_str, "Multiple Water Level Boundary");
  add(out, b.mhv_str, "Multiple Water Level and Velocity Boundary");
  add(out, b.cs_str, "Cross-shore Boundary");
  add(out, b.nh_str, "Nested Water Level Boundary");
  add(out, b.nhv_str, "Nested Water Level and Velocity Boundary");
  add(out, b.tdbh_str, "Tidal Database Water Level Boundary");
  add(out, b.tdbhv_str, "Tidal Database Water Level and Velocity Boundary");
  return out;
}

std::string bound_string_name(const NamedString& s) {
  std::string where = rtrim(s.head->bidfile);
  // Worked case: kind Flux Boundary, number 2, path River and file bc.h5 give Flux Boundary 2
  // (cellstring "River" of bc.h5); with a blank path, (cellstring bc.h5).
  if (!rtrim(s.head->bidpath).empty()) where = "\"" + rtrim(s.head->bidpath) + "\" of " + where;
  return fmt::format("{} {} (cellstring {})", s.kind, s.number, where);
}

Lines bound_string_extent(const BoundHead& h, const GridGeometry& g) {
  // The smallest of the count and the two array sizes bounds the loops, so mismatched arrays are
  // never read past their ends.
  const int n = std::min({h.nbcells, h.cells.size(), h.faces.size()});
  // No cells, or a grid without face normals, gives no extent lines.
  if (n < 1 || g.fnx.empty()) return {};
  // Any cell index outside the grid's coordinates also gives no lines, rather than only part of
  // them.
  for (int j = 1; j <= n; ++j)
    if (h.cells(j) < 1 || h.cells(j) > g.x.size()) return {};
  // First and last are taken in string order, not by position on the grid.
  Lines l = {"      First Cell:               " + cell_at(g, h.cells(1)),
             "      Last Cell:                " + cell_at(g, h.cells(n))};
  std::array<int, 4> count{};
  for (int j = 1; j <= n; ++j) {
    const int c = h.cells(j), k = h.faces(j);
    // Each cell is counted under the side its boundary face's outward normal points to.
    ++count[static_cast<size_t>(side_of(g.fnx(k, c), g.fny(k, c)))];
  }
  std::string sides;
  int used = 0;
  for (size_t s = 0; s < kSides.size(); ++s) {
    if (count[s] == 0) continue;
    ++used;
    sides += (sides.empty() ? "" : ", ") + std::string(kSides[s]);
    // A side's count is added only when it holds fewer than all cells. Worked case: 5 cells, 3
    // east and 2 north, print Grid Sides: east (+x) 3 cells, north (+y) 2 cells; all 5 east print
    // Grid Side: east (+x).
    if (count[s] != n) sides += fmt::format(" {} cell{}", count[s], count[s] == 1 ? "" : "s");
  }
  l.push_back((used > 1 ? "      Grid Sides:               " : "      Grid Side:                ") +
              sides);
  return l;
}

void bound_warn_dry(const Boundaries& b, const GridGeometry& g, const Array1<int>& iwet, Diag& d) {
  for (const NamedString& s : bound_strings(b)) {
    const BoundHead& h = *s.head;
    // A string with no cells is skipped rather than reported as dry.
    const int n = std::min(h.nbcells, h.cells.size());
    if (n < 1) continue;
    bool any_wet = false;
    // Only an iwet value of exactly 1 counts as wet, and the scan stops at the first wet cell.
    for (int j = 1; j <= n && !any_wet; ++j) any_wet = iwet(h.cells(j)) == 1;
    if (any_wet) continue;
    diag_warning(d, {"Every cell of " + bound_string_name(s) + " is dry at the start",
                     fmt::format("  {} cells; the boundary acts on none of them until water "
                                 "reaches them",
                                 n)});
  }
}

void bound_flux_warnings_end(const Boundaries& b, Diag& d) {
  // Nothing is printed when no flux warning repeated. Otherwise one warning at the end gives the
  // count of repeats not written during the run.
  if (b.flux_warned.repeats == 0) return;
  diag_warning(d, {"Problem distributing flow at flux boundary ",
                   fmt::format("  Written once per string and time step; {} more within the time "
                               "steps",
                               b.flux_warned.repeats)});
}

}  // namespace kav
