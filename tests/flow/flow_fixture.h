#pragma once
// Small Cartesian grids drawn as text, the cell-to-face weights that go with them, and a way to
// run a block of code on a given number of threads.
#include <omp.h>

#include <string>
#include <vector>

#include "core/array.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "operators/interp.h"
#include "support/temp_dir.h"

namespace kav::test {

// A grid of square cells drawn row by row from north to south: '.' is outside the grid, any
// digit an active cell whose depth below datum is that digit in metres (bed zb = -digit).
struct DrawnGrid {
  GridGeometry g;
  int nx = 0;
  int ny = 0;
  // The active cell at column i, row j, both counted from 1 at the south-west corner.
  int id(int i, int j) const { return g.idfull2active((j - 1) * nx + i); }
};

inline DrawnGrid drawn_grid(const std::vector<std::string>& rows, double width = 10.0) {
  DrawnGrid r;
  GridGeometry& g = r.g;
  r.ny = static_cast<int>(rows.size());
  r.nx = static_cast<int>(rows.front().size());
  g.ncellx = r.nx;
  g.ncelly = r.ny;
  g.ncellsfull = r.nx * r.ny;
  g.coordsi.resize(r.nx);
  g.coordsj.resize(r.ny);
  for (int i = 1; i <= r.nx; ++i) g.coordsi(i) = i * width;
  for (int j = 1; j <= r.ny; ++j) g.coordsj(j) = j * width;
  Array1<int> types(g.ncellsfull, 0);
  Array1<double> depth(g.ncellsfull, 0.0);
  for (int j = 1; j <= r.ny; ++j) {
    const std::string& row = rows[static_cast<size_t>(r.ny - j)];
    for (int i = 1; i <= r.nx; ++i) {
      const char ch = row[static_cast<size_t>(i - 1)];
      if (ch == '.') continue;
      types((j - 1) * r.nx + i) = 1;
      depth((j - 1) * r.nx + i) = ch - '0';
    }
  }
  kav::testing::CapturedDiag cd;
  grid_active_cells(g, types, depth, "drawn.cart", cd.diag);
  grid_geometry_cartesian(g, GridSettings{}, cd.diag);
  return r;
}

// Sets the bed of an active cell and of the dummy cells behind its faces.
inline void set_zb(GridGeometry& g, int cell, double zb) {
  g.zb(cell) = zb;
  for (int k = 1; k <= g.ncface(cell); ++k) {
    if (g.cell2cell(k, cell) > g.ncells) g.zb(g.cell2cell(k, cell)) = zb;
  }
}

// The weight of the neighbour's value at each face, as the flow model gets it.
inline Array2<double> cell2face_weights(const GridGeometry& g) {
  return interp_coef_cell2face(g);
}

// Runs f on n threads, then goes back to one.
template <class F>
void on_threads(int n, F&& f) {
  omp_set_num_threads(n);
  f();
  omp_set_num_threads(1);
}

}  // namespace kav::test
