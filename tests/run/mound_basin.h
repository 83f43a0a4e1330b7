#pragma once
// The closed basin the whole-run restart tests share: a deep middle, an island above the water,
// a beach in the east that wets and dries, and a mound of water in the west as the initial
// condition at time 0.
#include <array>
#include <cmath>

#include "flow/flow_case.h"
#include "output/output.h"
#include "support/temp_dir.h"

namespace kav::test {

inline double basin_depth(int i, int j) {
  if (i >= 10 && i <= 12 && j >= 5 && j <= 7) return -1.0;                  // the island
  if (i >= 19) return std::array{1.0, 0.5, 0.1, 0.0, -0.05, -0.3}[i - 19];  // the beach
  return 2.0 + 0.05 * ((i * 7 + j * 3) % 5);                                // an uneven bed
}

// Writes the basin's grid "case.cart" and the mound "mound.h5" (double precision) into t.
inline void write_mound_basin(const testing::TempDir& t) {
  t.write("case.cart", cart_grid(24, 12, 50.0, 50.0, basin_depth));
  FlowCase c;
  c.write("case.cart", cart_grid(24, 12, 50.0, 50.0, basin_depth));
  c.setup("GRID_FILE case.cart\n" + basic_cards(6.0));
  const GridGeometry& g = c.m.grid;
  Array1<double> eta(g.ncellsD, 0.0);
  for (int i = 1; i <= g.ncells; ++i) {
    const double r2 = (g.x(i) - 200.0) * (g.x(i) - 200.0) + (g.y(i) - 300.0) * (g.y(i) - 300.0);
    eta(i) = std::exp(-r2 / (2.0 * 80.0 * 80.0));
  }
  KoraTarget kt{g, c.m.flow.iwet, 0.0, 0};
  kt.double_values = true;
  write_kora_scal(kt, t.file("mound.h5"), "Datasets/", "Water_Elevation", eta, "m", 0.0, 1, c.d);
}

}  // namespace kav::test
