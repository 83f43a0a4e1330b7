// The telescoping grid file: every cell listed with its centre, size, depth and up to eight
// neighbours, two per side.
//
// The eight neighbour slots are the halves of the sides in clockwise order around the cell from
// its north-west corner: north (west half, east half), east (north, south), south (east, west),
// west (south, north). A side bordered by one cell of the same size or larger names it in either
// slot. A slot that has no active cell behind it where one is needed becomes a dummy cell: one
// covering the whole side when the side has no active neighbour at all, else a half-size cell
// beside the half-size neighbour.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "grid/grid.h"
#include "grid/list_reader.h"

namespace kav {

namespace {

constexpr int kSlots = 8;
constexpr int kMaxFaces = 6;
constexpr int kMaxAxisFaces = 4;
constexpr double kInactiveDepth = -999.0;
constexpr int kRecordValues = 14;  // id, x, y, dx, dy, eight neighbours, depth

// Side of each slot (1 north, 2 east, 3 south, 4 west).
constexpr int side_of(int slot) {
  return (slot + 1) / 2;
}

// Steps across a side, in cell widths, to the centre of a dummy cell covering the whole side.
constexpr int kSideStepX[5] = {0, 0, 1, 0, -1};
constexpr int kSideStepY[5] = {0, 1, 0, -1, 0};
// Centre of a half-size dummy cell at each slot, in quarters of the cell's width and height.
constexpr int kHalfQuarterX[kSlots + 1] = {0, -1, 1, 3, 3, 1, -1, -3, -3};
constexpr int kHalfQuarterY[kSlots + 1] = {0, 3, 3, 1, -1, -3, -3, -1, 1};

constexpr const char* kSideName[5] = {"", "north", "east", "south", "west"};

struct TelCell {
  double x = 0.0, y = 0.0, dx = 0.0, dy = 0.0, depth = 0.0;
  std::array<int, kSlots + 1> slot{};   // neighbour entries 1 to 8; 0 none
  std::array<bool, kSlots + 1> open{};  // the slot becomes a dummy cell
  int line = 0;                         // line of the record, for messages
  bool active = false;
};

std::vector<TelCell> read_cells(ListReader& r) {
  r.skip_line();
  r.read(4, "the number of cells");
  for (int k = 1; k <= 3; ++k) r.real(k);  // the grid's angle and origin come from the cards
  const int n = r.integer(4);
  if (n < 0) r.fail(4, "Invalid number of cells: ");

  // Grown record by record, so that a count larger than the file costs nothing.
  std::vector<TelCell> cells(1);  // entry 0 stands for "no neighbour"
  for (int c = 1; c <= n; ++c) {
    r.read(kRecordValues, fmt::format("the record of cell {}", c));
    TelCell t;
    t.line = r.record_line();
    r.integer(1);  // the id is not used: a cell is known by its position in the file
    t.x = r.real(2);
    t.y = r.real(3);
    t.dx = r.real(4);
    t.dy = r.real(5);
    for (int s = 1; s <= kSlots; ++s) {
      const int v = r.integer(5 + s);
      if (v < 0 || v > n) r.fail(5 + s, fmt::format("Neighbor entry outside 0 to {}: ", n));
      if (v == c) r.fail(5 + s, "Cell names itself as a neighbor: ");
      t.slot[static_cast<size_t>(s)] = v;
    }
    t.depth = r.real(14);
    t.active = std::fabs(t.depth - kInactiveDepth) > 1e-15;
    if (t.active && !grid_depth_ok(t.depth)) {
      r.fail_at(t.line,
                {fmt::format("  Cell {} depth out of range: {:g} (at most {:g} m either way)", c,
                             t.depth, kMaxGridDepth)});
    }
    if (t.active && !(t.dx > 0.0 && t.dy > 0.0)) {
      r.fail_at(t.line,
                {fmt::format("  Cell {} has a non-positive size: {:g} by {:g}", c, t.dx, t.dy)});
    }
    cells.push_back(t);
  }
  return cells;
}

// Decides which slots of one side become dummy cells; a cell that is not active is dropped from
// the side once its slot is settled.
void settle_side(TelCell& t, int slot_a, const std::vector<TelCell>& cells) {
  const auto a_at = static_cast<size_t>(slot_a);
  const auto b_at = a_at + 1;
  int& a = t.slot[a_at];
  int& b = t.slot[b_at];
  auto active = [&](int c) { return cells[static_cast<size_t>(c)].active; };
  if (a == 0) {
    if (b == 0) {
      t.open[a_at] = true;
    } else if (!active(b)) {
      t.open[a_at] = true;
      b = 0;
    }
  } else if (!active(a)) {
    t.open[a_at] = true;
    if (b == 0 || !active(b)) b = 0;
  } else if (b != 0 && !active(b)) {
    t.open[b_at] = true;
  }
}

[[noreturn]] void record_error(const ListReader& r, const TelCell& t, int c,
                               const std::string& why) {
  r.fail_at(t.line, {"  Cell: " + std::to_string(c), "  " + why});
}

// Checks a settled cell before any array is sized by it.
void check_faces(const ListReader& r, const TelCell& t, int c) {
  int faces = 0;
  for (int s = 1; s <= kSlots; ++s) {
    const auto at = static_cast<size_t>(s);
    if (t.open[at] || t.slot[at] != 0) ++faces;
    if (t.open[at] || t.slot[at] == 0) continue;
    for (int s2 = s + 1; s2 <= kSlots; ++s2) {
      if (!t.open[static_cast<size_t>(s2)] && t.slot[static_cast<size_t>(s2)] == t.slot[at]) {
        record_error(r, t, c, fmt::format("Neighbor {} is named twice", t.slot[at]));
      }
    }
  }
  if (faces > kMaxFaces) {
    record_error(r, t, c,
                 fmt::format("Cell has {} faces; at most {} are allowed", faces, kMaxFaces));
  }
}

// A face between two active cells must be named from both sides, on opposite sides: otherwise
// the two cells would not share the face the metrics are computed for.
void check_twin_faces(const ListReader& r, const std::vector<TelCell>& cells,
                      const GridGeometry& g) {
  for (int n = 1; n <= g.ncells; ++n) {
    for (int k = 1; k <= g.ncface(n); ++k) {
      const int m = g.cell2cell(k, n);
      if (m > g.ncells) continue;
      const int side = g.idirface(k, n);
      bool twin = false;
      for (int kk = 1; kk <= g.ncface(m); ++kk) {
        twin = twin || (g.cell2cell(kk, m) == n && g.idirface(kk, m) == idir_opposite[side]);
      }
      // The neighbour must touch the side it is named on: its centre one half-size of each cell
      // beyond the side, and overlapping the side along it. The slack allows for centres and
      // sizes written with few digits.
      const bool across_x = side == 2 || side == 4;
      const double normal = across_x ? g.x(m) - g.x(n) : g.y(m) - g.y(n);
      const double along = across_x ? g.y(m) - g.y(n) : g.x(m) - g.x(n);
      const double reach = 0.5 * (across_x ? g.dx(n) + g.dx(m) : g.dy(n) + g.dy(m));
      const double span = 0.5 * (across_x ? g.dy(n) + g.dy(m) : g.dx(n) + g.dx(m));
      const double slack = 0.05 * std::min(reach, span);
      if (!(std::fabs(dir_sign[side] * normal - reach) <= slack &&
            std::fabs(along) < span - slack)) {
        const int c = g.idmap(n);
        record_error(r, cells[static_cast<size_t>(c)], c,
                     fmt::format("Neighbor {} on the {} side does not touch that side: its centre "
                                 "lies at ({:g}, {:g}), the cell's at ({:g}, {:g})",
                                 g.idmap(m), kSideName[side], g.x(m), g.y(m), g.x(n), g.y(n)));
      }
      if (!twin) {
        const int c = g.idmap(n);
        record_error(r, cells[static_cast<size_t>(c)], c,
                     fmt::format("Neighbor {} on the {} side does not name the cell on its {} side",
                                 g.idmap(m), kSideName[side], kSideName[idir_opposite[side]]));
      }
    }
  }
}

}  // namespace

void grid_read_telescoping(const GridSettings& s, GridGeometry& g, Diag& d) {
  const std::string& file = s.telescoping_file;
  std::ifstream in(file);
  if (!in) diag_error(d, {"Could not open telescoping grid file: ", file});
  ListReader r(in, file, "Problem reading telescoping file", d);
  std::vector<TelCell> cells = read_cells(r);
  in.close();
  const int nfull = static_cast<int>(cells.size()) - 1;

  g.grid_type = 1;
  g.nmaxfaces = kMaxFaces;
  g.nmaxcellnodes = kMaxAxisFaces;
  g.ncellx = 0;
  g.ncelly = 0;
  g.ncellsfull = nfull;

  // Active cells in file order, their sides settled, one dummy cell per open slot. The map has
  // no entry 0: a neighbour entry 0 is tested for before it is mapped.
  g.idfull2active.resize(nfull, 0);
  int ncells = 0;
  int nopen = 0;
  for (int c = 1; c <= nfull; ++c) {
    TelCell& t = cells[static_cast<size_t>(c)];
    if (!t.active) continue;
    g.idfull2active(c) = ++ncells;
    for (int a = 1; a <= kSlots; a += 2) settle_side(t, a, cells);
    check_faces(r, t, c);
    for (int sl = 1; sl <= kSlots; ++sl) nopen += t.open[static_cast<size_t>(sl)] ? 1 : 0;
  }
  if (ncells == 0) diag_error(d, {"No active cells in grid", "  Grid file: " + file});
  g.ncells = ncells;
  g.ncellsD = ncells + nopen;
  const int nD = g.ncellsD;

  g.idmap.resize(nD, 0);
  g.ncface.resize(nD, 0);
  for (auto* a : {&g.zb, &g.x, &g.y, &g.dx, &g.dy}) a->resize(nD, 0.0);
  g.cell2cell.resize(kMaxFaces, nD, 0);
  g.idirface.resize(kMaxFaces, nD, 0);
  g.zbk.resize(kMaxFaces, nD, 0.0);

  int nd = ncells;
  for (int c = 1; c <= nfull; ++c) {
    const TelCell& t = cells[static_cast<size_t>(c)];
    if (!t.active) continue;
    const int n = g.idfull2active(c);
    g.x(n) = t.x;
    g.y(n) = t.y;
    g.dx(n) = t.dx;
    g.dy(n) = t.dy;
    g.zb(n) = -t.depth;
    g.idmap(n) = c;
    int f = 0;
    for (int sl = 1; sl <= kSlots; ++sl) {
      const auto at = static_cast<size_t>(sl);
      const int side = side_of(sl);
      if (t.open[at]) {
        const int dummy = ++nd;
        g.cell2cell(++f, n) = dummy;
        g.idirface(f, n) = side;
        g.ncface(dummy) = 4;
        g.zb(dummy) = g.zb(n);
        g.cell2cell(idir_opposite[side], dummy) = n;
        const int other = (sl % 2 == 1) ? t.slot[at + 1] : t.slot[at - 1];
        if (other < 1) {
          g.dx(dummy) = t.dx;
          g.dy(dummy) = t.dy;
          g.x(dummy) = t.x + kSideStepX[side] * t.dx;
          g.y(dummy) = t.y + kSideStepY[side] * t.dy;
        } else {
          g.dx(dummy) = 0.5 * t.dx;
          g.dy(dummy) = 0.5 * t.dy;
          g.x(dummy) = t.x + 0.25 * kHalfQuarterX[sl] * t.dx;
          g.y(dummy) = t.y + 0.25 * kHalfQuarterY[sl] * t.dy;
        }
      } else if (t.slot[at] != 0) {
        g.cell2cell(++f, n) = g.idfull2active(t.slot[at]);
        g.idirface(f, n) = side;
      }
    }
    g.ncface(n) = f;
  }
  KAV_CHECK(nd == nD);

  check_twin_faces(r, cells, g);

  // A cell without any active neighbour cannot exchange water with the rest of the grid.
  const double a = s.grid_angle * std::numbers::pi / 180.0;
  for (int n = 1; n <= ncells; ++n) {
    bool isolated = true;
    for (int k = 1; k <= g.ncface(n); ++k) isolated = isolated && g.cell2cell(k, n) > ncells;
    if (isolated) {
      const double xg = s.grid_origin_x + g.x(n) * std::cos(a) - g.y(n) * std::sin(a);
      const double yg = s.grid_origin_y + g.x(n) * std::sin(a) + g.y(n) * std::cos(a);
      diag_error(d, {"Invalid ocean cell ", "  id=" + fort_i(g.idmap(n), 6),
                     fmt::format("   Coordinates: {:.3f} {:.3f}", xg, yg), "  Grid file: " + file});
    }
  }
}

}  // namespace kav
