#pragma once
// Grid files of the flow-step benchmarks, written into a benchmark's temporary folder: a square
// Cartesian grid of n by n 100 m cells, and open boundaries along its west and east columns.
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kav::bench {

// A ".cart" grid file of n by n active 100 m cells; depth(i, j) gives the depth of cell (i, j).
template <class Depth>
void write_square_cart(const std::filesystem::path& file, int n, Depth depth) {
  std::ofstream grid(file);
  grid << fmt::format("GRID_NUMBER_CELLS_X {}\nGRID_NUMBER_CELLS_Y {}\n", n, n);
  for (const char* axis : {"X", "Y"}) {
    grid << "GRID_RESOLUTION_" << axis << "_BEGIN\n";
    for (int i = 0; i < n; ++i) grid << "100.0\n";
    grid << "GRID_RESOLUTION_" << axis << "_END\n";
  }
  grid << "GRID_DEPTHS_BEGIN\n";
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) grid << depth(i, j) << '\n';
  }
  grid << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
  for (int k = 0; k < n * n; ++k) grid << "1\n";
  grid << "GRID_ACTIVITY_END\n";
}

// The boundary ID files "west.bid" and "east.bid" of the square grid's west and east columns in
// dir, and the cards of a flux boundary (flux m3/s in) on the west column and a water level of
// 0 on the east column.
inline std::string write_edge_boundaries(const std::filesystem::path& dir, int n, double flux) {
  std::ofstream west(dir / "west.bid"), east(dir / "east.bid");
  west << "1\n" << n << "\n";
  east << "1\n" << n << "\n";
  for (int j = 1; j <= n; ++j) {
    west << (j - 1) * n + 1 << '\n';
    east << j * n << '\n';
  }
  return fmt::format(
      "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  FLUX_BEGIN\n    FLUX_CONSTANT {} m^3/s\n"
      "  FLUX_END\nBOUNDARY_END\n"
      "BOUNDARY_BEGIN\n  CELLSTRING east.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n"
      "  WSE_END\nBOUNDARY_END\n",
      flux);
}

}  // namespace kav::bench
