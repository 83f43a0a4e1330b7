// Active-cell numbering and dummy cells of a Cartesian grid, shared by the grid file readers.
#include <fmt/format.h>

#include <string>

#include "core/fortran_format.h"
#include "grid/grid.h"

namespace kav {

namespace {

// Column and row steps across the faces 1 north, 2 east, 3 south, 4 west.
constexpr int kStepI[5] = {0, 0, 1, 0, -1};
constexpr int kStepJ[5] = {0, 1, 0, -1, 0};

// Edge coordinates must increase, or a cell would get a zero or negative size (and every
// metric that divides by it would be infinite).
void check_edges(const Array1<double>& edges, const char* what, const std::string& grid_file,
                 Diag& d) {
  double previous = 0.0;
  for (int i = 1; i <= edges.size(); ++i) {
    const double w = edges(i) - previous;
    if (!(w > 0.0)) {
      diag_error(
          d, {std::string("Non-positive cell size in grid file: ") + grid_file,
              std::string("  ") + what + ": " + std::to_string(i), fmt::format("  Size: {:g}", w)});
    }
    previous = edges(i);
  }
}

}  // namespace

void grid_active_cells(GridGeometry& g, const Array1<int>& celltypes_full,
                       const Array1<double>& depth_full, const std::string& grid_file, Diag& d) {
  const int nx = g.ncellx;
  const int ny = g.ncelly;
  KAV_CHECK(nx > 0 && ny > 0 && static_cast<long long>(nx) * ny == g.ncellsfull);
  KAV_CHECK(celltypes_full.size() == g.ncellsfull && depth_full.size() == g.ncellsfull);
  KAV_CHECK(g.coordsi.size() == nx && g.coordsj.size() == ny);
  check_edges(g.coordsi, "Column", grid_file, d);
  check_edges(g.coordsj, "Row", grid_file, d);

  g.grid_type = 0;
  g.nmaxfaces = 4;
  g.nmaxcellnodes = 2;
  auto full = [nx](int i, int j) { return (j - 1) * nx + i; };
  auto active = [&](int i, int j) {
    return i >= 1 && i <= nx && j >= 1 && j <= ny && celltypes_full(full(i, j)) > 0;
  };

  // One dummy cell for every side of an active cell without an active cell beyond it.
  int ncells = 0;
  int nopen = 0;
  for (int j = 1; j <= ny; ++j) {
    for (int i = 1; i <= nx; ++i) {
      if (!active(i, j)) continue;
      ++ncells;
      for (int k = 1; k <= 4; ++k) nopen += active(i + kStepI[k], j + kStepJ[k]) ? 0 : 1;
    }
  }
  if (ncells == 0) diag_error(d, {"No active cells in grid", "  Grid file: " + grid_file});
  g.ncells = ncells;
  g.ncellsD = ncells + nopen;
  const int nD = g.ncellsD;

  g.idfull2active.resize(g.ncellsfull, 0);
  g.idmap.resize(nD, 0);
  g.irow.resize(nD, 0);
  g.icol.resize(nD, 0);
  g.zb.resize(nD, 0.0);
  g.x.resize(nD, 0.0);
  g.y.resize(nD, 0.0);
  g.dx.resize(nD, 0.0);
  g.dy.resize(nD, 0.0);
  g.zbk.resize(4, nD, 0.0);

  // Active cells row by row from the south-west corner, the column index running fastest.
  int n = 0;
  for (int j = 1; j <= ny; ++j) {
    for (int i = 1; i <= nx; ++i) {
      const int f = full(i, j);
      if (!active(i, j)) continue;
      ++n;
      g.idfull2active(f) = n;
      g.idmap(n) = f;
      g.icol(n) = i;
      g.irow(n) = j;
      if (!grid_depth_ok(depth_full(f))) {
        diag_error(d, {"Invalid depth in grid file: " + grid_file,
                       fmt::format("  Cell: {}  Depth: {}", f, depth_full(f)),
                       fmt::format("  Depths must lie between {:g} and {:g} m", -kMaxGridDepth,
                                   kMaxGridDepth)});
      }
      g.zb(n) = -depth_full(f);
      g.dx(n) = i == 1 ? g.coordsi(1) : g.coordsi(i) - g.coordsi(i - 1);
      g.dy(n) = j == 1 ? g.coordsj(1) : g.coordsj(j) - g.coordsj(j - 1);
      g.x(n) = g.coordsi(i) - 0.5 * g.dx(n);
      g.y(n) = g.coordsj(j) - 0.5 * g.dy(n);
    }
  }

  g.cell2cell.resize(4, nD, 0);
  for (int c = 1; c <= ncells; ++c) {
    for (int k = 1; k <= 4; ++k) {
      const int i = g.icol(c) + kStepI[k];
      const int j = g.irow(c) + kStepJ[k];
      if (active(i, j)) g.cell2cell(k, c) = g.idfull2active(full(i, j));
    }
  }

  // Dummy cells in the order met: by active cell, then by face. Each has its active cell's
  // size and bed and lies one cell width beyond the face.
  int nd = ncells;
  for (int c = 1; c <= ncells; ++c) {
    for (int k = 1; k <= 4; ++k) {
      if (g.cell2cell(k, c) >= 1) continue;
      ++nd;
      g.cell2cell(k, c) = nd;
      g.dx(nd) = g.dx(c);
      g.dy(nd) = g.dy(c);
      g.zb(nd) = g.zb(c);
      g.x(nd) = g.x(c) + kStepI[k] * g.dx(c);
      g.y(nd) = g.y(c) + kStepJ[k] * g.dy(c);
      g.cell2cell(idir_opposite[k], nd) = c;
    }
  }
  KAV_CHECK(nd == nD);

  g.ncface.resize(nD, 4);
  g.idirface.resize(4, nD, 0);
  for (int c = 1; c <= ncells; ++c) {
    for (int k = 1; k <= 4; ++k) g.idirface(k, c) = k;
  }

  for (int c = 1; c <= ncells; ++c) {
    bool isolated = true;
    for (int k = 1; k <= 4; ++k) isolated = isolated && g.cell2cell(k, c) > ncells;
    if (isolated) {
      diag_error(
          d, {"Invalid ocean cell at:", "i=" + fort_i(g.icol(c), 6) + " j=" + fort_i(g.irow(c), 6),
              "  Grid file: " + grid_file});
    }
  }
}

}  // namespace kav
