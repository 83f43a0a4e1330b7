#pragma once
// Grids and equations for the deferred-correction tests: a row of Cartesian cells, the example
// telescoping grid, a jittered mesh, and random but consistent face fluxes, coefficients and wet
// flags on any of them.
#include <cmath>
#include <random>
#include <string>

#include "core/array.h"
#include "flow/schemes/deferred_correction.h"
#include "grid/grid.h"
#include "operators/interp.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav::test {

// A grid with the arrays of one equation being assembled on it.
struct Equation {
  GridGeometry g;
  Array2<double> c2f, flux, acoef;
  Array1<int> iwet;

  explicit Equation(GridGeometry grid) : g(std::move(grid)) {
    c2f = interp_coef_cell2face(g);
    flux.resize(g.nmaxfaces, g.ncellsD, 0.0);
    acoef.resize(g.nmaxfaces, g.ncellsD, 0.0);
    iwet.resize(g.ncellsD, 1);
  }
  DefcorEquation eq() const { return {g, c2f, flux, acoef, iwet}; }

  // The same flux on both sides of face k of cell i, with opposite signs.
  void set_flux(int k, int i, double F) {
    flux(k, i) = F;
    const int nb = g.cell2cell(k, i);
    if (nb >= 1 && nb <= g.ncells) flux(g.kface_nb(k, i), nb) = -F;
  }
  // Upwind coefficients without diffusion: max(-F, 0) on every face.
  void upwind_coefficients() {
    for (int i = 1; i <= g.ncells; ++i)
      for (int k = 1; k <= g.ncface(i); ++k) acoef(k, i) = std::max(-flux(k, i), 0.0);
  }
  // Random antisymmetric fluxes, positive coefficients and about one dry cell in ten.
  void randomise(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> F(-2.0, 2.0), a(0.0, 3.0), p(0.0, 1.0);
    for (int i = 1; i <= g.ncells; ++i) iwet(i) = p(rng) < 0.1 ? 0 : 1;
    for (int i = 1; i <= g.ncells; ++i) {
      for (int j = 1; j <= g.nface_sel(i); ++j) set_flux(g.kface_sel(j, i), i, F(rng));
      for (int k = 1; k <= g.ncface(i); ++k) acoef(k, i) = a(rng);
    }
  }
};

// A row of n square cells of width 10 m from west to east; cell i is the i-th from the west.
inline Equation strip(int n) {
  return Equation(kav::testing::drawn_grid({std::string(static_cast<size_t>(n), '1')}).g);
}

inline constexpr double kStripWidth = 10.0;
inline constexpr int kEast = 2;
inline constexpr int kWest = 4;

// A strip with the flux F through every face (eastwards when F > 0, in at one end and out at
// the other) and upwind coefficients.
inline Equation strip_with_flux(int n, double F) {
  Equation q = strip(n);
  for (int i = 1; i <= n; ++i) {
    q.flux(kEast, i) = F;
    q.flux(kWest, i) = -F;
  }
  q.upwind_coefficients();
  return q;
}

// Central differences of phi along a strip, dummy cells taken as the neighbours at the ends.
inline Array1<double> central_gradient(const Equation& q, const Array1<double>& phi) {
  Array1<double> gx(q.g.ncellsD, 0.0);
  for (int i = 1; i <= q.g.ncells; ++i) {
    gx(i) = (phi(q.g.cell2cell(kEast, i)) - phi(q.g.cell2cell(kWest, i))) / (2.0 * kStripWidth);
  }
  return gx;
}

// The example telescoping grid: a 100 m basin with a 50 m patch (joint cells around it).
inline Equation telescoping_example() {
  GridSettings s;
  GridGeometry g;
  s.telescoping_file = std::string(KAV_SOURCE_DIR) + "/examples/telescoping/tel.tel";
  kav::testing::CapturedDiag cd;
  grid_read_telescoping(s, g, cd.diag);
  grid_geometry_cartesian(g, s, cd.diag);
  return Equation(std::move(g));
}

// A mesh read from ".2dm" text through the program's reader and geometry.
inline Equation mesh_equation(const std::string& text) {
  kav::testing::TempDir dir;
  GridSettings s;
  GridGeometry g;
  MeshDumps dumps;
  s.grid_file = dir.write("mesh.2dm", text);
  kav::testing::CapturedDiag cd;
  grid_read_2dm(s, g, dumps, cd.diag);
  grid_geometry_unstructured(g, dumps, cd.diag);
  return Equation(std::move(g));
}

// A jittered mesh of 8 by 6 squares of 10 m, every third one cut into two triangles.
inline Equation jittered_mesh_equation() {
  return mesh_equation(kav::testing::jittered_mesh(8, 6, false, 0.0, 0.0, 10.0));
}

// A random cell field on every cell, dummy cells included.
inline Array1<double> random_field(const GridGeometry& g, unsigned seed, double lo = -1.0,
                                   double hi = 1.0) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(lo, hi);
  Array1<double> a(g.ncellsD, 0.0);
  for (double& x : a) x = u(rng);
  return a;
}

// The linear field a + bx x + by y at every cell centre.
inline Array1<double> linear_field(const GridGeometry& g, double a, double bx, double by) {
  Array1<double> f(g.ncellsD, 0.0);
  for (int i = 1; i <= g.ncellsD; ++i) f(i) = a + bx * g.x(i) + by * g.y(i);
  return f;
}

}  // namespace kav::test
