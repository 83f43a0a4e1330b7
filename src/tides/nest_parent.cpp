// The parent run's control file and grid, and the stencils from its cells to child points.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>

#include "core/card.h"
#include "core/clock.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "grid/grid_kora_internal.h"
#include "grid/list_reader.h"
#include "tides/nest.h"

namespace kav {

namespace {

// A telescoping record has eight neighbour slots, but no more than this many of them may be
// filled.
constexpr int kTelNeighbours = 6;

// True when the card matches any one of the names.
bool is_any(const Card& c, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (c.is(n)) return true;
  return false;
}

// A file named without a directory lies beside the control file.
std::string beside(const std::string& value, const std::string& dir) {
  // The directory is joined to the name as it stands, with no separator added.
  return split_file_path(value).directory.empty() ? dir + value : value;
}

// Either a local datum or a local system counts as local.
bool local(const ProjRecord& p) {
  return p.horiz_datum == kDatumLocal || p.horiz_system == kSystemLocal;
}

// STARTING_JDATE: YYDDD, two digits of the year (20 or less: 2000s) and the day of the year.
void read_jdate(const Card& c, Diag& d, int& year, int& month, int& day) {
  const std::string w = card_read_text(d, c);
  int yy = -1, doy = -1;
  // Only the first five characters are parsed; anything after them is ignored.
  const bool ok = w.size() >= 5 &&
                  std::from_chars(w.data(), w.data() + 2, yy).ptr == w.data() + 2 &&
                  std::from_chars(w.data() + 2, w.data() + 5, doy).ptr == w.data() + 5 && yy >= 0 &&
                  doy >= 1 && doy <= 366;
  if (!ok) card_invalid(d, c, "  The value must read YYDDD (year and day of the year)");
  // For example, "05032" gives year 2005 and day 32, and "99100" gives 1999 and day 100;
  // julian_day_of_year turns the day into a month and day.
  year = yy <= 20 ? 2000 + yy : 1900 + yy;
  julian_day_of_year(d, year, doy, month, day);
}

// Looks first for the file with its own suffix, then for a shared "_sol.h5" file; the error names
// only the shared one.
std::string derived(const std::string& stem, const char* own, const char* what, Diag& d) {
  std::string f = stem + own;
  if (file_exists(f)) return f;
  f = stem + "_sol.h5";
  if (!file_exists(f))
    diag_error(d, {std::string("Could not find parent ") + what + " solution file: ", f});
  return f;
}

}  // namespace

// Reads the parent control file's cards into p. Only the origin, angle and telescoping flag are
// reset here. Other fields keep what the caller preset unless a card overrides them; for example,
// a preset wse_path survives if no card or default replaces it. Reading stops at END_PARAMETERS.
// When a card repeats, the later one wins.
void nest_read_parent_cards(const std::string& ctlfile, const ProjRecord& child_proj,
                            ParentCards& p, Diag& d, bool velocities) {
  p.x0 = p.y0 = p.angle = 0.0;
  p.telescoping = false;
  diag_screen(d, "Reading parent KAV grid control file:");
  diag_screen(d, rtrim(ctlfile));
  const SplitPath sp = split_file_path(ctlfile);
  std::string label = "Simulation";
  if (!file_exists(ctlfile)) diag_error(d, {"Could not find parent control file: ", ctlfile});

  int year = 0, month = 0, day = 0;
  bool jdate = false;
  {
    // The control file is closed at the end of this block, before the projections are checked.
    ControlFile cf(d, ctlfile);
    Card c;
    while (cf.next_card(c)) {
      if (c.is("END_PARAMETERS")) break;
      if (c.is("SIMULATION_LABEL")) {
        label = card_read_text(d, c);
      } else if (c.is("GRID_CELL_TYPES")) {
        p.celltypes_path = card_read_text(d, c);
      } else if (c.is("GRID_FILE")) {
        p.gridfile = beside(card_read_text(d, c), sp.directory);
      } else if (is_any(c, {"TELESCOPING", "TELESCOPING_FILE"})) {
        // GRID_FILE and the telescoping cards share gridfile, so the later card names the file.
        // Once a telescoping card is read, though, the flag stays set.
        p.gridfile = beside(card_read_text(d, c), sp.directory);
        p.telescoping = true;
      } else if (is_any(c, {"GRID_ANGLE", "GRID_ORIENTATION"})) {
        // Stored as 360 minus the card's value; for example, 30 degrees becomes 330.
        p.angle = 360.0 - card_read_real_units(d, c, "deg", "deg");
      } else if (c.is("GRID_ORIGIN_X")) {
        p.x0 = card_read_real_units(d, c, "m", "m");
      } else if (c.is("GRID_ORIGIN_Y")) {
        p.y0 = card_read_real_units(d, c, "m", "m");
      } else if (is_any(c, {"STARTING_DATE_TIME", "START_DATE_TIME"})) {
        const CardDate t = card_read_date(d, c);
        p.start_jday = cal2julian(t.year, t.month, t.day, t.hour, t.minute, t.second);
      } else if (c.is("STARTING_JDATE")) {
        read_jdate(c, d, year, month, day);
        jdate = true;
      } else if (c.is("STARTING_JDATE_HOUR")) {
        const int hour = card_read_int(d, c);
        if (hour < 0 || hour > 23) card_invalid(d, c, "  The hour must lie between 0 and 23");
        if (!jdate) card_invalid(d, c, "  STARTING_JDATE must come before its hour");
        // start_jday is set here, not by STARTING_JDATE, so a date without its hour card leaves
        // start_jday as it was.
        p.start_jday = cal2julian(year, month, day, hour, 0, 0);
      } else if (is_any(c, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
        proj_horiz_block(p.proj, d, c, cf);
      } else if (is_any(c, {"VERTICAL_PROJECTION_BEGIN", "VERT_PROJ_BEGIN"})) {
        proj_vert_block(p.proj, d, c, cf);
      } else if (is_any(c, {"GLOBAL_WATER_LEVEL_OUTPUT", "WSE_OUT_FILE"})) {
        p.wse_file = beside(card_read_text(d, c), sp.directory);
      } else if (is_any(c, {"GLOBAL_VELOCITY_OUTPUT", "VEL_OUT_FILE"})) {
        p.vel_file = beside(card_read_text(d, c), sp.directory);
      }
    }
  }

  // A local child needs a parent that is local in both datum and system. A non-local child needs a
  // parent that is local in neither, even though local() accepts either one.
  if (local(child_proj)) {
    if (p.proj.horiz_datum != kDatumLocal || p.proj.horiz_system != kSystemLocal)
      diag_error(d, {"If the child KAV-Flow simulation has a local projection",
                     "  then the Parent KAV-Flow Simulatation must also have a local projection",
                     "  either in the parent or child KAV-Flow card files.",
                     "  Parent control file: " + ctlfile});
  } else if (p.proj.horiz_datum == kDatumLocal || p.proj.horiz_system == kSystemLocal) {
    diag_error(d, {"If the child KAV-Flow simulation does not have a local projection",
                   "  then the parent KAV-Flow simulation must also have a non-local projection.",
                   "  Parent control file: " + ctlfile});
  }

  // The stem joins the control file's directory and name parts; default solution files are looked
  // for beside it.
  const std::string stem = sp.directory + sp.name;
  if (rtrim(p.wse_file).empty()) p.wse_file = derived(stem, "_wse.h5", "wse", d);
  // With the default label this gives "Simulation/Water_Elevation".
  if (rtrim(p.wse_path).empty()) p.wse_path = label + "/Water_Elevation";
  if (velocities) {
    if (rtrim(p.vel_file).empty()) p.vel_file = derived(stem, "_vel.h5", "velocity", d);
    if (rtrim(p.vel_path).empty()) p.vel_path = label + "/Current_Velocity";
  }
}

// Reads a telescoping text grid. The first line is skipped, and the fourth field of the next
// record is the cell count. Each cell record then needs 14 fields: fields 2 to 5 hold x, y, dx and
// dy, fields 6 to 13 hold eight neighbour slots (0 means empty), and field 14 marks the cell
// inactive when it is -999.
CellGrid nest_find_parent_grid(const std::string& file, Diag& d) {
  if (!file_exists(file))
    diag_error(
        d, {"Could not find parent grid: ", file, "   Make sure path is assigned to parent grid."});
  std::ifstream in(file);
  ListReader r(in, file, "Problem reading parent grid: " + file, d);
  r.skip_line();
  r.read(4, "the number of cells");
  const int n = r.integer(4);
  if (n < 1) r.fail(4, "Invalid number of cells: ");
  CellGrid g;
  g.nmaxnb = kTelNeighbours;
  // Grown record by record, so that a count larger than the file costs nothing until it ends.
  std::vector<std::array<double, 5>> geo;
  std::vector<std::array<int, 8>> slots;
  for (int c = 1; c <= n; ++c) {
    r.read(14, fmt::format("the record of cell {}", c));
    std::array<double, 5> v{};
    for (int k = 0; k < 4; ++k) v[static_cast<size_t>(k)] = r.real(2 + k);
    v[4] = r.real(14);
    std::array<int, 8> s{};
    int used = 0;
    for (int k = 0; k < 8; ++k) {
      s[static_cast<size_t>(k)] = r.integer(6 + k);
      if (s[static_cast<size_t>(k)] < 0 || s[static_cast<size_t>(k)] > n)
        r.fail(6 + k, fmt::format("Neighbor entry outside 0 to {}: ", n));
      if (s[static_cast<size_t>(k)] != 0) ++used;
    }
    if (used > kTelNeighbours)
      r.fail_at(r.record_line(), {fmt::format("  Cell {} has {} neighbors; a cell has at most {}",
                                              c, used, kTelNeighbours)});
    geo.push_back(v);
    slots.push_back(s);
  }
  g.ncells = n;
  g.xc.resize(n);
  g.yc.resize(n);
  g.dx.resize(n);
  g.dy.resize(n);
  // Neighbours are packed into the first nnb entries in slot order, with the rest left as 0.
  g.nb.resize(kTelNeighbours, n, 0);
  g.side.resize(kTelNeighbours, n, 0);
  g.nnb.resize(n, 0);
  g.active.resize(n, 0);
  for (int c = 1; c <= n; ++c) {
    const auto& v = geo[static_cast<size_t>(c - 1)];
    g.xc(c) = v[0];
    g.yc(c) = v[1];
    g.dx(c) = v[2];
    g.dy(c) = v[3];
    // A cell is active unless field 14 lies within 1e-4 of -999.
    g.active(c) = std::abs(v[4] + 999.0) > 1e-4 ? 1 : 0;
    g.nactive += g.active(c);
    for (int k = 0; k < 8; ++k) {
      const int nbr = slots[static_cast<size_t>(c - 1)][static_cast<size_t>(k)];
      if (nbr == 0) continue;
      const int j = ++g.nnb(c);
      g.nb(j, c) = nbr;
      // Each pair of slots maps to one side: slots 0 and 1 give side 1, and slots 6 and 7 give
      // side 4. This lets a side hold two neighbours.
      g.side(j, c) = k / 2 + 1;
    }
  }
  return g;
}

// Builds a Cartesian grid from a KORA file. Cell types come from the group named by
// kora_group_last, and the CoordsI and CoordsJ edges come from the group named by
// kora_group_first.
CellGrid nest_read_parent_grid(const std::string& file, const std::string& celltypes_path,
                               Diag& d) {
  const KoraReadFile f(file);
  if (!f.ok()) kora_file_error(d, file, f.status());
  kr_status st = 0;
  auto group = [&](const std::string& path) {
    kora_id gid = -1;
    if (kr_open_group(f.id(), path, gid, st) < 0) kora_dataset_error(d, file, path, st);
    return gid;
  };
  auto count = [&](kora_id gid, const std::string& g, const char* name) {
    int n = 0;
    if (kr_get_property_number(gid, name, n, st) < 0) kora_dataset_error(d, file, g + name, st);
    return n;
  };
  const std::string types_group = kora_group_last(celltypes_path);
  const std::string top = kora_group_first(celltypes_path);
  const kora_id tg = group(types_group);
  const int ncells = count(tg, types_group, "CellTypes");
  const kora_id cg = group(top);
  const int ni = count(cg, top, "CoordsI");
  const int nj = count(cg, top, "CoordsJ");
  // The product is formed in long long so that a large ni times nj cannot overflow int before the
  // comparison.
  if (ni < 1 || nj < 1 || static_cast<long long>(ni) * nj != ncells)
    diag_error(d, {"Parent grid structure is not understood by this code", "  Grid file: " + file,
                   fmt::format("  {}CoordsI: {} values, {}CoordsJ: {} values", top, ni, top, nj),
                   fmt::format("  {}CellTypes: {} values", types_group, ncells)});
  Array1<int> types(ncells, 0);
  Array1<double> ci(ni, 0.0), cj(nj, 0.0);
  if (kr_read_property_int(tg, "CellTypes", ncells, types.data(), st) < 0)
    kora_dataset_error(d, file, types_group + "CellTypes", st);
  if (kr_read_property_float(cg, "CoordsI", ni, ci.data(), st) < 0)
    kora_dataset_error(d, file, top + "CoordsI", st);
  if (kr_read_property_float(cg, "CoordsJ", nj, cj.data(), st) < 0)
    kora_dataset_error(d, file, top + "CoordsJ", st);

  CellGrid g;
  g.ncells = ncells;
  g.nmaxnb = 4;
  g.xc.resize(ncells);
  g.yc.resize(ncells);
  g.dx.resize(ncells);
  g.dy.resize(ncells);
  g.nb.resize(4, ncells, 0);
  g.side.resize(4, ncells, 0);
  g.nnb.resize(ncells, 4);
  g.active.resize(ncells, 0);
  for (int j = 1; j <= nj; ++j) {
    for (int i = 1; i <= ni; ++i) {
      // Cells are numbered with i running fastest; for example, with ni = 3, cell i = 2, j = 2 is
      // number 5.
      const int c = (j - 1) * ni + i;
      // CoordsI and CoordsJ hold the far edge of each cell, and the first cell starts at 0. For
      // example, edges 10 and 30 give widths 10 and 20, with centres at 5 and 20.
      g.dx(c) = i == 1 ? ci(1) : ci(i) - ci(i - 1);
      g.dy(c) = j == 1 ? cj(1) : cj(j) - cj(j - 1);
      g.xc(c) = ci(i) - 0.5 * g.dx(c);
      g.yc(c) = cj(j) - 0.5 * g.dy(c);
      // Neighbours stay inside the grid: the ends of a row border nothing.
      g.nb(1, c) = j < nj ? c + ni : 0;
      g.nb(2, c) = i < ni ? c + 1 : 0;
      g.nb(3, c) = j > 1 ? c - ni : 0;
      g.nb(4, c) = i > 1 ? c - 1 : 0;
      for (int k = 1; k <= 4; ++k) g.side(k, c) = k;
      // Any positive type is active. A negative type leaves a negative value, which nactive does
      // not count.
      g.active(c) = std::min(types(c), 1);
      g.nactive += g.active(c) > 0 ? 1 : 0;
    }
  }
  return g;
}

// Builds the stencil from parent cells to child points. The points are moved into the parent's
// projection only when the datum, system, zone or units differ; the ADCIRC path does the opposite
// and moves its mesh into the child's projection.
PointStencil nest_grid_stencil(const CellGrid& g, const ProjRecord& parent_proj,
                               const ProjRecord& child_proj, const Array1<double>& x,
                               const Array1<double>& y, Diag& d) {
  Array1<double> px = x, py = y;
  const bool same = parent_proj.horiz_datum == child_proj.horiz_datum &&
                    parent_proj.horiz_system == child_proj.horiz_system &&
                    parent_proj.zone == child_proj.zone &&
                    parent_proj.horiz_units == child_proj.horiz_units;
  // Only the copies are converted, so the caller's x and y stay unchanged.
  if (!same && px.size() > 0) proj_convert(d, child_proj, parent_proj, px, py);
  return interp_coef_grid2pts(d, g, px, py, 1.0e6);
}

// The cards must be read first, because they name the grid file, its kind and the parent
// projection that the stencil needs.
NestParentSetup nest_parent_setup(const std::string& ctlfile, const ProjRecord& child_proj,
                                  double child_angle, const Array1<double>& x,
                                  const Array1<double>& y, ParentCards preset, bool velocities,
                                  Diag& d) {
  NestParentSetup s;
  s.cards = std::move(preset);
  nest_read_parent_cards(ctlfile, child_proj, s.cards, d, velocities);
  // Uses the stored parent angle (360 minus the card's value). For example, a child angle of 10
  // and a parent card of 30 give (10 - 330) degrees, about -5.585 radians.
  s.angle_rad = (child_angle - s.cards.angle) * 3.14159265358979323846 / 180.0;
  s.grid = s.cards.telescoping ? nest_find_parent_grid(s.cards.gridfile, d)
                               : nest_read_parent_grid(s.cards.gridfile, s.cards.celltypes_path, d);
  // The origin and angle are attached only after the grid is read; neither reader sets them.
  s.grid.x0 = s.cards.x0;
  s.grid.y0 = s.cards.y0;
  s.grid.angle = s.cards.angle;
  s.stencil = nest_grid_stencil(s.grid, s.cards.proj, child_proj, x, y, d);
  return s;
}

}  // namespace kav
