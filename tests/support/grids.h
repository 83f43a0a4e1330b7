#pragma once
// Cartesian grids for tests: active cells numbered by the grid's own routine from column widths,
// row heights and cell types (empty: every cell active).
#include <vector>

#include "core/array.h"
#include "grid/grid.h"
#include "core/diag.h"

namespace kav::testing {

inline GridGeometry cartesian_cells(const std::vector<double>& wx, const std::vector<double>& wy,
                                    const std::vector<int>& types, Diag& d) {
  GridGeometry g;
  g.ncellx = static_cast<int>(wx.size());
  g.ncelly = static_cast<int>(wy.size());
  g.ncellsfull = g.ncellx * g.ncelly;
  g.coordsi.resize(g.ncellx);
  g.coordsj.resize(g.ncelly);
  for (int i = 1; i <= g.ncellx; ++i) g.coordsi(i) = (i > 1 ? g.coordsi(i - 1) : 0.0) + wx[i - 1];
  for (int j = 1; j <= g.ncelly; ++j) g.coordsj(j) = (j > 1 ? g.coordsj(j - 1) : 0.0) + wy[j - 1];
  Array1<int> t(g.ncellsfull, 1);
  for (size_t f = 0; f < types.size(); ++f) t(static_cast<int>(f) + 1) = types[f];
  grid_active_cells(g, t, Array1<double>(g.ncellsfull, 1.0), "test.cart", d);
  return g;
}

}  // namespace kav::testing
