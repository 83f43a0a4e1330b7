// Translations between the input grid (the cells of the grid file, -999 where not active) and
// the active cells.
#include <string>

#include "grid/grid.h"

namespace kav {

namespace {
constexpr double kNoValue = -999.0;

// Mode 1 writes every active cell; any other mode writes only cells whose iwet entry is 1, so dry
// cells keep kNoValue.
bool written(int mode, const Array1<int>& iwet, int n) {
  return mode == 1 || iwet(n) == 1;
}
}  // namespace

// Each id is replaced in place by its active number. An id with no active cell (0) stops with an
// error, so no 0 is ever written back.
void grid_map_full2active(const GridGeometry& g, std::span<int> ids, Diag& d) {
  for (int& id : ids) {
    const int m = grid_active_of_id(g, id);
    if (m == 0) {
      diag_error(d,
                 {"Problem mapping cell from full grid to active", "  Cell: " + std::to_string(id),
                  "  Check all cell references including cell strings and structures."});
    }
    id = m;
  }
}

void grid_active2full_scal(const GridGeometry& g, const Array1<double>& src, Array1<double>& dst,
                           int mode, const Array1<int>& iwet) {
  // dst is sized to the full grid with kNoValue as its fill, so inactive cells read as -999.
  dst.resize(g.ncellsfull, kNoValue);
  for (int f = 1; f <= g.ncellsfull; ++f) {
    const int n = g.idfull2active(f);
    if (n != 0 && written(mode, iwet, n)) dst(f) = src(n);
  }
}

void grid_active2full_vec(const GridGeometry& g, const Array1<double>& u, const Array1<double>& v,
                          Array2<double>& dst, int mode, const Array1<int>& iwet) {
  // Row 1 holds u and row 2 holds v for each full-grid cell.
  dst.resize(2, g.ncellsfull, kNoValue);
  for (int f = 1; f <= g.ncellsfull; ++f) {
    const int n = g.idfull2active(f);
    if (n != 0 && written(mode, iwet, n)) {
      dst(1, f) = u(n);
      dst(2, f) = v(n);
    }
  }
}

void grid_full2active_scal(const GridGeometry& g, const Array1<double>& src, Array1<double>& dst) {
  // dst must already hold the active cells. Full-grid cells with no active number are skipped, and
  // the entries they would fill are left unchanged.
  for (int f = 1; f <= g.ncellsfull; ++f) {
    const int n = g.idfull2active(f);
    if (n != 0) dst(n) = src(f);
  }
}

void grid_full2active_vec(const GridGeometry& g, const Array2<double>& src, Array1<double>& u,
                          Array1<double>& v) {
  for (int f = 1; f <= g.ncellsfull; ++f) {
    const int n = g.idfull2active(f);
    if (n != 0) {
      u(n) = src(1, f);
      v(n) = src(2, f);
    }
  }
}

}  // namespace kav
