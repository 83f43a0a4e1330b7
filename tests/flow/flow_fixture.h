#pragma once
// Helpers of the flow tests: beds set cell by cell and the cell-to-face weights that go with a
// grid.
#include "core/array.h"
#include "grid/grid.h"
#include "operators/interp.h"

namespace kav::test {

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

}  // namespace kav::test
