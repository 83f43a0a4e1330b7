#pragma once
// Grids for the operator tests and benchmarks: Cartesian grids from column widths and row
// heights, telescoping grids made by merging a block of fine cells two by two, and cell fields
// given by a function of the cell centre.
#include <omp.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <vector>

#include "core/array.h"
#include "grid/grid.h"
#include "core/diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav::test {

// A Diag whose console is a string and whose input is at its end.
using QuietDiag = testing::CapturedDiag;

// Active cells from full-grid cell types (empty: every cell active), numbered and measured by
// the grid's own routines.
inline GridGeometry cartesian_grid(const std::vector<double>& wx, const std::vector<double>& wy,
                                   const std::vector<int>& types = {}) {
  QuietDiag q;
  GridGeometry g = testing::cartesian_cells(wx, wy, types, q.d);
  grid_geometry_cartesian(g, GridSettings{}, q.d);
  return g;
}

inline GridGeometry uniform_grid(int nx, int ny, double h) {
  return cartesian_grid(std::vector<double>(static_cast<size_t>(nx), h),
                        std::vector<double>(static_cast<size_t>(ny), h));
}

// A telescoping grid: nx by ny fine cells of size h, in which the fine cells of columns
// i0..i0+2m-1 and rows j0..j0+2n-1 are merged two by two into coarse cells. Cells are numbered
// by their south-west fine cell, row by row from the south; each side lists its neighbours from
// west to east (south to north), one face each, and one dummy cell closes each open side.
inline GridGeometry telescoping_grid(int nx, int ny, double h, int i0, int i1, int j0, int j1) {
  auto coarse = [&](int i, int j) { return i >= i0 && i <= i1 && j >= j0 && j <= j1; };
  // The south-west fine cell of the cell covering fine cell (i, j), and its extent in fine cells.
  auto corner_i = [&](int i, int j) { return coarse(i, j) ? i0 + ((i - i0) / 2) * 2 : i; };
  auto corner_j = [&](int i, int j) { return coarse(i, j) ? j0 + ((j - j0) / 2) * 2 : j; };
  std::vector<int> owner(static_cast<size_t>(nx * ny), 0);
  auto own = [&](int i, int j) -> int& { return owner[static_cast<size_t>((j - 1) * nx + i - 1)]; };
  GridGeometry g;
  g.grid_type = 1;
  g.nmaxfaces = 6;
  g.nmaxcellnodes = 4;
  struct Cell {
    int i, j, size;
  };
  std::vector<Cell> cells;
  for (int j = 1; j <= ny; ++j) {
    for (int i = 1; i <= nx; ++i) {
      if (corner_i(i, j) == i && corner_j(i, j) == j) {
        cells.push_back({i, j, coarse(i, j) ? 2 : 1});
      }
      own(i, j) = 0;
    }
  }
  for (size_t n = 0; n < cells.size(); ++n) {
    const Cell& c = cells[n];
    for (int b = 0; b < c.size; ++b)
      for (int a = 0; a < c.size; ++a) own(c.i + a, c.j + b) = static_cast<int>(n) + 1;
  }
  auto at = [&](int i, int j) { return i < 1 || i > nx || j < 1 || j > ny ? 0 : own(i, j); };
  // Neighbours along each side, in order, 0 for outside (one per side).
  std::vector<std::vector<std::pair<int, int>>> faces(cells.size());
  for (size_t n = 0; n < cells.size(); ++n) {
    const Cell& c = cells[n];
    for (int code = 1; code <= 4; ++code) {
      int last = -1;
      for (int s = 0; s < c.size; ++s) {
        int nb = 0;
        if (code == 1) nb = at(c.i + s, c.j + c.size);
        if (code == 2) nb = at(c.i + c.size, c.j + s);
        if (code == 3) nb = at(c.i + s, c.j - 1);
        if (code == 4) nb = at(c.i - 1, c.j + s);
        if (nb != last) faces[n].push_back({code, nb});
        last = nb;
      }
    }
  }
  constexpr int step_x[5] = {0, 0, 1, 0, -1};
  constexpr int step_y[5] = {0, 1, 0, -1, 0};
  g.ncells = static_cast<int>(cells.size());
  int ndummy = 0;
  for (const auto& f : faces)
    for (const auto& e : f) ndummy += e.second == 0 ? 1 : 0;
  g.ncellsD = g.ncells + ndummy;
  for (auto* a : {&g.x, &g.y, &g.dx, &g.dy, &g.zb}) a->resize(g.ncellsD, 0.0);
  g.idmap.resize(g.ncellsD, 0);
  g.ncface.resize(g.ncellsD, 4);
  g.cell2cell.resize(g.nmaxfaces, g.ncellsD, 0);
  g.idirface.resize(g.nmaxfaces, g.ncellsD, 0);
  g.zbk.resize(g.nmaxfaces, g.ncellsD, 0.0);
  int nd = g.ncells;
  for (int n = 1; n <= g.ncells; ++n) {
    const Cell& c = cells[static_cast<size_t>(n - 1)];
    g.dx(n) = g.dy(n) = c.size * h;
    g.x(n) = (c.i - 1) * h + 0.5 * g.dx(n);
    g.y(n) = (c.j - 1) * h + 0.5 * g.dy(n);
    g.idmap(n) = (c.j - 1) * nx + c.i;
    const auto& f = faces[static_cast<size_t>(n - 1)];
    KAV_CHECK(static_cast<int>(f.size()) <= g.nmaxfaces);
    g.ncface(n) = static_cast<int>(f.size());
    for (int k = 1; k <= g.ncface(n); ++k) {
      const auto [code, nb] = f[static_cast<size_t>(k - 1)];
      g.idirface(k, n) = code;
      if (nb != 0) {
        g.cell2cell(k, n) = nb;
        continue;
      }
      g.cell2cell(k, n) = ++nd;
      g.x(nd) = g.x(n) + step_x[code] * g.dx(n);
      g.y(nd) = g.y(n) + step_y[code] * g.dy(n);
      g.dx(nd) = g.dx(n);
      g.dy(nd) = g.dy(n);
      g.cell2cell(idir_opposite[code], nd) = n;
    }
  }
  QuietDiag q;
  grid_geometry_cartesian(g, GridSettings{}, q.d);
  return g;
}

// A cell field (dummy cells included) from a function of the cell centre.
inline Array1<double> field(const GridGeometry& g, const std::function<double(double, double)>& f) {
  Array1<double> a(g.ncellsD, 0.0);
  for (int i = 1; i <= g.ncellsD; ++i) a(i) = f(g.x(i), g.y(i));
  return a;
}

// True when no face of the active cell leads to a dummy cell.
inline bool interior(const GridGeometry& g, int i) {
  for (int k = 1; k <= g.ncface(i); ++k) {
    if (g.cell2cell(k, i) > g.ncells) return false;
  }
  return true;
}

// The active cells 1..ncells.
inline std::vector<int> all_cells(const GridGeometry& g) {
  std::vector<int> v(static_cast<size_t>(g.ncells));
  for (int i = 1; i <= g.ncells; ++i) v[static_cast<size_t>(i - 1)] = i;
  return v;
}

// Runs f on n threads, then goes back to one.
template <class F>
void on_threads(int n, F&& f) {
  omp_set_num_threads(n);
  f();
  omp_set_num_threads(1);
}

}  // namespace kav::test
