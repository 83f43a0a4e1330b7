#pragma once
// Helpers of the operator tests and benchmarks: cell fields given by a function of the cell
// centre, and the interior and active cells of a grid.
#include <functional>
#include <vector>

#include "core/array.h"
#include "grid/grid.h"
#include "support/captured_diag.h"
#include "support/grids.h"

namespace kav::test {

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

}  // namespace kav::test
