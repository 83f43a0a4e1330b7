#pragma once
// Small cell equations for the solver tests: grids built by hand (Cartesian, telescoping with
// joint cells, triangles), their coefficients, and a dense direct solution to compare with.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/diag.h"
#include "solvers/solve.h"

namespace kav::test {

struct TestSystem {
  int grid_type = grid_cartesian;
  int ncells = 0, ncellsD = 0, nmaxfaces = 0;
  Array1<int> ncface;
  Array2<int> cell2cell;
  Array2<double> acoef;
  Array1<double> su, sp, phi;
  Array1<int> iwet;

  SolverMesh mesh() const { return {grid_type, ncells, ncellsD, nmaxfaces, &ncface, &cell2cell}; }
};

// A face of a cell before dummies are numbered: the neighbour (0: a boundary, which gets a
// dummy cell), the diffusive conductance and the outward convective flux.
struct Face {
  int nb = 0;
  double cond = 1.0;
  double flux = 0.0;
};

// Numbers the dummy cells, fills the arrays and the coefficients a = cond + max(-flux, 0) (an
// upwind convection-diffusion operator; symmetric when every flux is 0). ap = sum a - sp with
// sp = -sp_extra; su and the dummy values are fixed smooth patterns.
inline TestSystem finish(int grid_type, const std::vector<std::vector<Face>>& cells,
                         double sp_extra = 0.01) {
  TestSystem t;
  t.grid_type = grid_type;
  t.ncells = static_cast<int>(cells.size());
  int ndummy = 0;
  for (const auto& c : cells) {
    t.nmaxfaces = std::max(t.nmaxfaces, static_cast<int>(c.size()));
    for (const auto& f : c) ndummy += f.nb == 0;
  }
  t.ncellsD = t.ncells + ndummy;
  t.ncface.resize(t.ncellsD, 0);
  t.cell2cell.resize(t.nmaxfaces, t.ncellsD, 0);
  t.acoef.resize(t.nmaxfaces, t.ncellsD, 0.0);
  t.su.resize(t.ncellsD, 0.0);
  t.sp.resize(t.ncellsD, 0.0);
  t.phi.resize(t.ncellsD, 0.0);
  t.iwet.resize(t.ncellsD, 1);
  int d = t.ncells;
  for (int i = 1; i <= t.ncells; ++i) {
    const auto& c = cells[static_cast<size_t>(i - 1)];
    t.ncface(i) = static_cast<int>(c.size());
    for (int k = 1; k <= t.ncface(i); ++k) {
      const Face& f = c[static_cast<size_t>(k - 1)];
      int j = f.nb;
      if (j == 0) {
        j = ++d;
        t.ncface(j) = 1;
        t.cell2cell(1, j) = i;
        t.phi(j) = 1.0 + 0.05 * (j % 7);  // boundary value
      }
      t.cell2cell(k, i) = j;
      t.acoef(k, i) = f.cond + std::max(-f.flux, 0.0);
    }
    t.sp(i) = -sp_extra;
    t.su(i) = 0.5 + 0.3 * std::sin(1.7 * i);
  }
  return t;
}

// Cells are rectangles on an integer lattice; neighbours share a side segment. Faces are listed
// north, east, south, west (several on a side next to smaller cells). Uniform velocity (u, v)
// gives the face fluxes.
struct Rect {
  int x0, y0, x1, y1;
};

inline TestSystem from_rects(int grid_type, const std::vector<Rect>& r, double u, double v,
                             double sp_extra = 0.01) {
  const int n = static_cast<int>(r.size());
  std::vector<std::vector<Face>> cells(static_cast<size_t>(n));
  auto overlap = [](int a0, int a1, int b0, int b1) { return std::min(a1, b1) - std::max(a0, b0); };
  // Cells by the line of each of their sides, so that neighbours are found without a search of
  // every cell.
  std::map<int, std::vector<int>> by_y0, by_y1, by_x0, by_x1;
  for (int j = 0; j < n; ++j) {
    const Rect& o = r[static_cast<size_t>(j)];
    by_y0[o.y0].push_back(j);
    by_y1[o.y1].push_back(j);
    by_x0[o.x0].push_back(j);
    by_x1[o.x1].push_back(j);
  }
  const std::vector<int> none;
  auto on = [&](const std::map<int, std::vector<int>>& m, int key) -> const std::vector<int>& {
    const auto it = m.find(key);
    return it == m.end() ? none : it->second;
  };
  for (int i = 0; i < n; ++i) {
    const Rect& c = r[static_cast<size_t>(i)];
    const double cx = 0.5 * (c.x0 + c.x1), cy = 0.5 * (c.y0 + c.y1);
    // side: 0 N, 1 E, 2 S, 3 W
    for (int side = 0; side < 4; ++side) {
      std::vector<std::pair<int, Face>> found;  // sorted by position along the side
      const double nx = side == 1 ? 1 : side == 3 ? -1 : 0;
      const double ny = side == 0 ? 1 : side == 2 ? -1 : 0;
      const std::vector<int>& candidates = side == 0   ? on(by_y0, c.y1)
                                           : side == 2 ? on(by_y1, c.y0)
                                           : side == 1 ? on(by_x0, c.x1)
                                                       : on(by_x1, c.x0);
      for (int j : candidates) {
        const Rect& o = r[static_cast<size_t>(j)];
        int len = 0;
        if (side == 0 && o.y0 == c.y1) len = overlap(c.x0, c.x1, o.x0, o.x1);
        if (side == 2 && o.y1 == c.y0) len = overlap(c.x0, c.x1, o.x0, o.x1);
        if (side == 1 && o.x0 == c.x1) len = overlap(c.y0, c.y1, o.y0, o.y1);
        if (side == 3 && o.x1 == c.x0) len = overlap(c.y0, c.y1, o.y0, o.y1);
        if (len <= 0) continue;
        const double ox = 0.5 * (o.x0 + o.x1), oy = 0.5 * (o.y0 + o.y1);
        const double dist = std::abs(nx != 0 ? ox - cx : oy - cy);
        found.push_back({side == 0 || side == 2 ? o.x0 : o.y0,
                         Face{j + 1, len / dist, (u * nx + v * ny) * len}});
      }
      std::sort(found.begin(), found.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      if (found.empty()) {
        const double len = (side == 0 || side == 2) ? c.x1 - c.x0 : c.y1 - c.y0;
        const double half = (side == 0 || side == 2) ? 0.5 * (c.y1 - c.y0) : 0.5 * (c.x1 - c.x0);
        cells[static_cast<size_t>(i)].push_back(Face{0, len / half, (u * nx + v * ny) * len});
      }
      for (const auto& f : found) cells[static_cast<size_t>(i)].push_back(f.second);
    }
  }
  return finish(grid_type, cells, sp_extra);
}

// nx by ny unit cells numbered row by row from the south-west.
inline TestSystem cartesian(int nx, int ny, double u = 0.0, double v = 0.0,
                            double sp_extra = 0.01) {
  std::vector<Rect> r;
  for (int y = 0; y < ny; ++y)
    for (int x = 0; x < nx; ++x) r.push_back({x, y, x + 1, y + 1});
  return from_rects(grid_cartesian, r, u, v, sp_extra);
}

// A telescoping grid: unit cells on the west half, cells of twice the size on the east half,
// so that the coarse cells along the join have two western neighbours (five faces) and the
// fine cells there one eastern neighbour. Numbered by rows of the fine lattice.
inline TestSystem telescoping(int nfine, int ny, double u = 0.0, double v = 0.0) {
  std::vector<Rect> r;
  for (int y = 0; y < ny; ++y)
    for (int x = 0; x < nfine; ++x) r.push_back({x, y, x + 1, y + 1});
  for (int y = 0; y < ny; y += 2)
    for (int x = nfine; x < 2 * nfine; x += 2) r.push_back({x, y, x + 2, y + 2});
  std::stable_sort(r.begin(), r.end(), [](const Rect& a, const Rect& b) { return a.y0 < b.y0; });
  return from_rects(grid_telescoping, r, u, v);
}

// Triangles: each unit square of an nx by ny lattice split along its diagonal into a lower
// (south-east) and an upper (north-west) triangle. Outward fluxes follow a uniform velocity.
inline TestSystem triangles(int nx, int ny, double u = 0.0, double v = 0.0) {
  auto lower = [&](int x, int y) { return 2 * (y * nx + x) + 1; };
  auto upper = [&](int x, int y) { return 2 * (y * nx + x) + 2; };
  std::vector<std::vector<Face>> cells(static_cast<size_t>(2 * nx * ny));
  auto flux = [&](double nx_, double ny_) { return u * nx_ + v * ny_; };
  for (int y = 0; y < ny; ++y) {
    for (int x = 0; x < nx; ++x) {
      auto& lo = cells[static_cast<size_t>(lower(x, y) - 1)];
      lo.push_back(Face{y > 0 ? upper(x, y - 1) : 0, 1.0, flux(0, -1)});
      lo.push_back(Face{x + 1 < nx ? upper(x + 1, y) : 0, 1.0, flux(1, 0)});
      lo.push_back(Face{upper(x, y), 1.4, flux(-1, 1)});
      auto& up = cells[static_cast<size_t>(upper(x, y) - 1)];
      up.push_back(Face{y + 1 < ny ? lower(x, y + 1) : 0, 1.0, flux(0, 1)});
      up.push_back(Face{x > 0 ? lower(x - 1, y) : 0, 1.0, flux(-1, 0)});
      up.push_back(Face{lower(x, y), 1.4, flux(1, -1)});
    }
  }
  return finish(grid_unstructured, cells);
}

// The exact solution of ap*phi - sum a*phi(nb) = su (ap = sum a - sp) by Gaussian elimination
// with partial pivoting; the dummy values enter the right-hand side.
inline std::vector<double> direct_solution(const TestSystem& t) {
  const int n = t.ncells;
  std::vector<double> A(static_cast<size_t>(n) * n, 0.0), b(static_cast<size_t>(n));
  auto at = [&](int i, int j) -> double& { return A[static_cast<size_t>(i) * n + j]; };
  for (int i = 1; i <= n; ++i) {
    double sa = 0.0;
    double rhs = t.su(i);
    for (int k = 1; k <= t.ncface(i); ++k) {
      const int j = t.cell2cell(k, i);
      const double a = t.acoef(k, i);
      sa += a;
      if (j <= n)
        at(i - 1, j - 1) -= a;
      else
        rhs += a * t.phi(j);
    }
    at(i - 1, i - 1) += sa - t.sp(i);
    b[static_cast<size_t>(i - 1)] = rhs;
  }
  for (int c = 0; c < n; ++c) {
    int p = c;
    for (int r = c + 1; r < n; ++r)
      if (std::abs(at(r, c)) > std::abs(at(p, c))) p = r;
    if (p != c) {
      for (int k = 0; k < n; ++k) std::swap(at(c, k), at(p, k));
      std::swap(b[static_cast<size_t>(c)], b[static_cast<size_t>(p)]);
    }
    for (int r = c + 1; r < n; ++r) {
      const double f = at(r, c) / at(c, c);
      if (f == 0.0) continue;
      for (int k = c; k < n; ++k) at(r, k) -= f * at(c, k);
      b[static_cast<size_t>(r)] -= f * b[static_cast<size_t>(c)];
    }
  }
  std::vector<double> x(static_cast<size_t>(n));
  for (int r = n - 1; r >= 0; --r) {
    double s = b[static_cast<size_t>(r)];
    for (int k = r + 1; k < n; ++k) s -= at(r, k) * x[static_cast<size_t>(k)];
    x[static_cast<size_t>(r)] = s / at(r, r);
  }
  return x;
}

inline double max_error(const TestSystem& t, const std::vector<double>& x) {
  double e = 0.0;
  for (int i = 1; i <= t.ncells; ++i)
    e = std::max(e, std::abs(t.phi(i) - x[static_cast<size_t>(i - 1)]));
  return e;
}

// Solvers set up for t with the given code; relax1: no under-relaxation, so that solve solves
// the equation as given.
inline Solvers make_solvers(int code, const TestSystem& t, Diag& d, bool relax1 = true) {
  Solvers s;
  solver_default(s);
  s.settings.solver_type = code;
  if (relax1) s.settings.relax.fill(1.0);
  solver_init(s, t.mesh(), d);
  return s;
}

}  // namespace kav::test
