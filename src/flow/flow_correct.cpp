// The correction of the flow state by the pressure correction, the face values and gradients of
// the corrected state, and the face velocities and water level at the end of the step.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/fortran_format.h"
#include "flow/flow_step.h"
#include "flow/flow_step_internal.h"
#include "numerics/loop_threads.h"
#include "operators/interp.h"

namespace kav {

namespace {

constexpr double kFloor = 1e-6;

// The cells of the fit below: a wet triangle's face neighbours, then the cells sharing one of
// its nodes.
inline int fit_cell(const GridGeometry& g, int i, int m) {
  return m <= g.ncface(i) ? g.cell2cell(m, i) : g.istencil(m - g.ncface(i), i);
}

// Which cells of the fit hold water joined to the triangle's own through the faces of wet cells
// (joined(m) for the m-th cell of the fit). Where a dry cell lies among them, a wet cell that
// meets the triangle only at a node may belong to other water: a puddle left on the slope above
// a falling shoreline took the slope to that water, far below it, as its own, and its current
// grew by g times that slope every step while no face of it carried any water.
bool fit_joined(const FlowState& f, const GridGeometry& g, int i, std::array<char, 64>& joined) {
  const int n = g.ncface(i) + g.nstencil(i);
  if (n > static_cast<int>(joined.size())) return false;
  bool dry = false;
  for (int m = 1; m <= n; ++m) {
    const int c = fit_cell(g, i, m);
    dry = dry || (c <= g.ncells && f.iwet(c) != 1);
  }
  if (!dry) return false;
  for (int m = 1; m <= n; ++m) joined[static_cast<size_t>(m - 1)] = 0;
  for (bool grew = true; grew;) {
    grew = false;
    for (int m = 1; m <= n; ++m) {
      const int c = fit_cell(g, i, m);
      char& j = joined[static_cast<size_t>(m - 1)];
      if (j || f.iwet(c) != 1) continue;
      j = m <= g.ncface(i) ? 1 : 0;
      for (int k = 1; k <= (c <= g.ncells ? g.ncface(c) : 0) && !j; ++k) {
        const int nb = g.cell2cell(k, c);
        for (int q = 1; q <= n && !j; ++q)
          j = joined[static_cast<size_t>(q - 1)] && fit_cell(g, i, q) == nb ? 1 : 0;
      }
      grew = grew || j;
    }
  }
  return true;
}

// A least-squares fit (weights 1/d) of the gradient of p in a wet triangle over its wet face
// neighbours and the cells sharing one of its nodes (only those joined to it where some of them
// are dry), each seen as level_seen has it, leaving out the dummy cells marked in `repeats`
// (those that repeat their cell's level, which says nothing of the slope); false when they lie
// on one line.
bool triangle_pressure_gradient(const FlowState& f, const GridGeometry& g, int i, double gravinv,
                                const std::vector<char>& repeats, double& gx, double& gy) {
  const int n = g.ncface(i) + g.nstencil(i);
  std::array<char, 64> joined;
  const bool some_dry = fit_joined(f, g, i, joined);
  double sxx = 0.0, syy = 0.0, sxy = 0.0, sxp = 0.0, syp = 0.0;
  for (int m = 1; m <= n; ++m) {
    const int nb = fit_cell(g, i, m);
    if (f.iwet(nb) != 1) continue;
    if (some_dry && !joined[static_cast<size_t>(m - 1)]) continue;
    if (nb > g.ncells && !repeats.empty() && repeats[static_cast<size_t>(nb)]) continue;
    const double dx = g.x(nb) - g.x(i), dy = g.y(nb) - g.y(i);
    const double dist = std::hypot(dx, dy);
    if (dist == 0.0) continue;
    const double w = 1.0 / dist;
    const double a = dx * w, b = dy * w;
    const double dp = (flow_internal::level_seen(f, g, i, nb, gravinv) - f.p(i)) * w;
    sxx += a * a;
    syy += b * b;
    sxy += a * b;
    sxp += a * dp;
    syp += b * dp;
  }
  const double det = sxx * syy - sxy * sxy;
  if (!(det > 1e-6 * sxx * syy)) return false;
  gx = (syy * sxp - sxy * syp) / det;
  gy = (sxx * syp - sxy * sxp) / det;
  return true;
}

// Whether face k of cell i is a closed wall: a face to a dummy cell held dry.
inline bool wall_face(const FlowState& f, const GridGeometry& g, int i, int k) {
  const int n = g.cell2cell(k, i);
  return n > g.ncells && f.iwet(n) != 1;
}

// The gradient of p in cell i of a mesh or a telescoping grid by the divergence theorem, (sx, sy)
// being the sums over its faces that are not walls, with the level of each wall face carried
// from the cell's centre along that same gradient (p(i) + g . r): the gradient solves
//   (area I - sum over walls of ds n r^T) g = (sx, sy) + p(i) sum over walls of ds n,
// the fixed point of carrying the level with the gradient of the iteration before, taken at once
// so that the gradient follows from the levels of the moment alone. False when the walls leave
// the gradient undecided across them (a cell walled on both sides of a direction, as in a
// channel one cell wide): the walls then keep the cell's own level. With its walls at its own
// level, a square at the end wall of a closed basin under a steady wind felt half the slope
// that holds the wind's stress, and the rest drove a current of 0.12 to 0.19 m/s in it, which
// no face of it carried and its neighbours kept alternating in sign along the basin. A face to
// a dry cell keeps the cell's own level: the moving shorelines were built and checked on it.
bool wall_carried_gradient(const GridGeometry& g, int i, double p, double sx, double sy,
                           const std::array<char, 64>& wall, double& gx, double& gy) {
  const double a = g.areap(i);
  double mxx = a, mxy = 0.0, myx = 0.0, myy = a;
  for (int k = 1; k <= g.ncface(i); ++k) {
    if (!wall[static_cast<size_t>(k - 1)]) continue;
    mxx -= g.dsx(k, i) * g.rx(k, i);
    mxy -= g.dsx(k, i) * g.ry(k, i);
    myx -= g.dsy(k, i) * g.rx(k, i);
    myy -= g.dsy(k, i) * g.ry(k, i);
    sx += g.dsx(k, i) * p;
    sy += g.dsy(k, i) * p;
  }
  const double det = mxx * myy - mxy * myx;
  if (!(det > 0.05 * a * a)) return false;
  gx = (myy * sx - mxy * sy) / det;
  gy = (mxx * sy - myx * sx) / det;
  return true;
}

// The gradient of p in cell i from the sums (sx, sy) over its faces other than the walls
// marked in `wall`: carried along the walls where it can be (their face levels and depths then
// follow it), else with the walls' own face levels.
void wall_cell_gradient(FlowState& f, const GridGeometry& g, int i, double sx, double sy,
                        const std::array<char, 64>& wall, bool walls, double gravinv, double hmin,
                        double& gx, double& gy) {
  if (walls && wall_carried_gradient(g, i, f.p(i), sx, sy, wall, gx, gy)) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      if (!wall[static_cast<size_t>(k - 1)]) continue;
      const double pf = f.p(i) + gx * g.rx(k, i) + gy * g.ry(k, i);
      f.pk(k, i) = pf;
      f.pk(g.kface_nb(k, i), g.cell2cell(k, i)) = pf;
      f.hk(k, i) = std::max(hmin, pf * gravinv - g.zbk(k, i));
    }
    return;
  }
  for (int k = 1; k <= g.ncface(i); ++k) {
    if (!wall[static_cast<size_t>(k - 1)]) continue;
    sx += g.dsx(k, i) * f.pk(k, i);
    sy += g.dsy(k, i) * f.pk(k, i);
  }
  gx = sx / g.areap(i);
  gy = sy / g.areap(i);
}

// The dummy cell behind face k of cell c.
inline int ghost(const GridGeometry& g, int c, int k) {
  return g.cell2cell(k, c);
}

// Whether face n of string s holds the string's level behind it: the condition its rows of the
// iteration took, so that the dummy cell keeps the correction those rows were solved with.
inline bool holds_level(const FlowState& f, const FluxString& s, size_t n) {
  if (!s.cross_shore) return false;
  if (s.held.size() == s.faces.size()) return s.held[n] != 0;
  return f.flux(s.faces[n].face, s.faces[n].cell) > 0.0;
}

// The gradient of p over cell i by the divergence theorem, from its face levels pk; with
// `carry`, a wet cell's closed walls carry its level to their faces (wall_carried_gradient).
void cell_pressure_gradient(FlowState& f, const GridGeometry& g, int i, bool carry, double gravinv,
                            double hmin, double& gx, double& gy) {
  std::array<char, 64> wall{};
  carry = carry && f.iwet(i) == 1 && g.ncface(i) <= static_cast<int>(wall.size());
  bool walls = false;
  double sx = 0.0;
  double sy = 0.0;
  for (int k = 1; k <= g.ncface(i); ++k) {
    if (carry && wall_face(f, g, i, k)) {
      wall[static_cast<size_t>(k - 1)] = 1;
      walls = true;
      continue;
    }
    sx += g.dsx(k, i) * f.pk(k, i);
    sy += g.dsy(k, i) * f.pk(k, i);
  }
  wall_cell_gradient(f, g, i, sx, sy, wall, walls, gravinv, hmin, gx, gy);
}

}  // namespace

void pvfc(FlowState& f, const GridGeometry& g, const DerCoef& coef_b, int limiter,
          const FlowLinks& links, const PressureUpdate& pu) {
  // The dummy cells of walls and flux-type boundaries repeat their cell's correction, so that
  // its gradient sees no jump there. Water leaving through a cross-shore face is driven by the
  // correction its dummy cell was given, which it keeps.
  for (const CellFace& cf : links.closed_faces) f.pp(ghost(g, cf.cell, cf.face)) = f.pp(cf.cell);
  for (const FluxString& s : links.flux_strings) {
    for (size_t n = 0; n < s.faces.size(); ++n) {
      const CellFace& cf = s.faces[n];
      if (!holds_level(f, s, n)) f.pp(ghost(g, cf.cell, cf.face)) = f.pp(cf.cell);
    }
  }

  der_grad_eval(g, coef_b, limiter, f.pp, f.dppx, f.dppy);

  const int ncells = g.ncells;
  team_region(loop_threads(ncells), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= ncells; ++i) {
      if (f.iwet(i) != 1) continue;
      const double c = f.h(i) * f.dap(i) / std::max(1.0 - f.anbap(i), kFloor);
      f.u(i) -= c * f.dppx(i);
      f.v(i) -= c * f.dppy(i);
      for (int j = 1; j <= g.nface_sel(i); ++j) {
        const int k = g.kface_sel(j, i);
        const int nb = g.cell2cell(k, i);
        if (f.iwet(nb) != 1) continue;
        f.flux(k, i) -= (f.pp(nb) - f.pp(i)) * f.acoef(k, i);
        f.flux(g.kface_nb(k, i), nb) = -f.flux(k, i);
      }
    }
  });

  if (pu.skewness_correction) {
    flow_internal::skew_faces(f, g, [&](int k, int i, double c) {
      f.flux(k, i) -= c;
      f.flux(g.kface_nb(k, i), g.cell2cell(k, i)) = -f.flux(k, i);
    });
  }

  const int ncellsD = g.ncellsD;
  team_region(loop_threads(ncellsD), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= ncellsD; ++i) {
      f.p(i) += pu.pres_relax * f.pp(i);
      f.pp(i) *= pu.pres_corr_fac;
      f.h(i) = std::max(pu.hmin, f.p(i) * pu.gravinv - g.zb(i));
    }
  });

  for (const CellFace& cf : links.closed_faces) f.p(ghost(g, cf.cell, cf.face)) = f.p(cf.cell);
  auto level_behind = [&](int c, int k) {
    const int d = ghost(g, c, k);
    f.p(d) = f.p(c);
    f.h(d) = std::max(f.p(c) * pu.gravinv - g.zb(d), pu.hmin);
  };
  // Water leaving through a cross-shore face keeps the level the correction gave its dummy cell.
  for (const FluxString& s : links.flux_strings) {
    for (size_t n = 0; n < s.faces.size(); ++n) {
      if (!holds_level(f, s, n)) level_behind(s.faces[n].cell, s.faces[n].face);
    }
  }
}

namespace {

// The gradient of p in the cells of the flux and cross-shore strings, with the level of each face
// through which the string gives the water carried from the cell's centre along that gradient, as
// closed walls carry it (wall_carried_gradient). The dummy cell behind such a face repeats its
// cell's level, so the face's level was the cell's own, and the cell felt half the slope of the
// level along the river: under a 15 m/s wind blowing up a channel of 100 m cells, 2 m deep,
// against a river of 0.1 m/s, the half of the wind's stress that no slope held slowed the
// current of the river's own cells to 79 % of the river (68 % on a mesh of squares, 82 % on
// triangles), which their faces carried whole; the Cartesian grid's other columns carried it
// within 0.5 %.
// From the gradient g0 that the cell's face levels pf gave, area g0 = sum ds n pf, the level of
// each such face b is replaced by p + g . r_b:
//   (area I - sum over b of ds n r^T) g = area g0 + sum over b of ds n (p - pf_b).
// A cell whose strings' faces leave the gradient undecided (a channel one cell long) keeps g0.
// The face's own level and depth stay as they were: the string's flux goes through them.
void flux_string_gradients(FlowState& f, const GridGeometry& g, const FlowLinks& links) {
  const bool mesh = g.nfaces > 0;
  std::vector<CellFace> given;
  for (const FluxString& s : links.flux_strings)
    for (size_t n = 0; n < s.faces.size(); ++n)
      if (f.iwet(s.faces[n].cell) == 1 && !holds_level(f, s, n)) given.push_back(s.faces[n]);
  std::sort(given.begin(), given.end(), [](const CellFace& x, const CellFace& y) {
    return x.cell != y.cell ? x.cell < y.cell : x.face < y.face;
  });
  for (size_t n = 0; n < given.size();) {
    const int i = given[n].cell;
    const double a = g.areap(i);
    double mxx = a, mxy = 0.0, myx = 0.0, myy = a;
    double sx = a * f.dpx(i), sy = a * f.dpy(i);
    for (int last = 0; n < given.size() && given[n].cell == i; ++n) {
      const int k = given[n].face;
      if (k == last) continue;  // a face on two strings counts once
      last = k;
      // The level the face had: a triangle's own reconstruction, else the face's level.
      const double pf = mesh && g.ncface(i) == 3
                            ? f.p(i) + f.dpfx(i) * g.rx(k, i) + f.dpfy(i) * g.ry(k, i)
                            : f.pk(k, i);
      mxx -= g.dsx(k, i) * g.rx(k, i);
      mxy -= g.dsx(k, i) * g.ry(k, i);
      myx -= g.dsy(k, i) * g.rx(k, i);
      myy -= g.dsy(k, i) * g.ry(k, i);
      sx += g.dsx(k, i) * (f.p(i) - pf);
      sy += g.dsy(k, i) * (f.p(i) - pf);
    }
    const double det = mxx * myy - mxy * myx;
    if (!(det > 0.05 * a * a)) continue;
    f.dpx(i) = (myy * sx - mxy * sy) / det;
    f.dpy(i) = (mxx * sy - myx * sx) / det;
  }
}

// The face values and gradients of every cell as its face levels give them.
void grad_interp_cells(FlowState& f, const GridGeometry& g, const Array2<double>& c2f,
                       const DerCoef& coef_b, int limiter, bool skewness_correction,
                       double gravinv, double hmin, const std::vector<char>& repeats) {
  der_gradvec_eval(g, coef_b, limiter, f.u, f.v, f.dux, f.duy, f.dvx, f.dvy);
  interp_scal_cell2face(g, c2f, f.iwet, skewness_correction, f.p, face_wet_side, f.pk);
  // A joint cell's half face carries each side's level along the face to the face's centre, with
  // the gradient that the straight face levels give. Interpolated straight between a fine centre
  // and a coarse centre a quarter of the coarse cell off the face's centre, a level sloping along
  // the face gave the fine cells beside it a false gradient across it of a sixth of the slope
  // along it: in cells of 100 and 50 m under a steady wind, a current of 2.3 mm/s across the
  // refinement's edges that never died. The gradient carried is taken afresh from the level, not
  // kept from the last evaluation, so that a run continued from a hot-start file goes on as the
  // run through did. A mesh takes its face levels as below.
  const bool mesh = g.nfaces > 0;
  const int ncells = g.ncells;
  // The closed walls of a telescoping grid carry the level of their cells as a mesh's do
  // (wall_carried_gradient): the gradient a cell beside a wall carries along its half faces
  // would else be half the slope across the wall. In a band of fine cells along a closed
  // basin, under a steady wind, the coarse cell where the band's edge meets the end wall
  // carried its level to the centres of the two half faces on its side with half the wind's
  // slope, a quarter of its width each way, and drove water in through one half face and out
  // through the other: a current of 1.4e-2 m/s that never died.
  const bool joints = !mesh && skewness_correction && g.ncells_joint > 0;
  if (joints) {
    team_region(loop_threads(ncells), [&] {
#pragma omp for schedule(guided)
      for (int i = 1; i <= ncells; ++i)
        cell_pressure_gradient(f, g, i, true, gravinv, hmin, f.dpx(i), f.dpy(i));
    });
    interp_scal_cell2face(g, c2f, f.iwet, skewness_correction, f.p, face_wet_side, f.pk, f.dpx,
                          f.dpy);
  }
  team_region(loop_threads(ncells), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= ncells; ++i) {
      for (int k = 1; k <= g.ncface(i); ++k)
        f.hk(k, i) = std::max(hmin, f.pk(k, i) * gravinv - g.zbk(k, i));
      // A wet polygon's walls carry its level to their faces (wall_carried_gradient).
      cell_pressure_gradient(f, g, i, joints || (mesh && g.ncface(i) != 3), gravinv, hmin, f.dpx(i),
                             f.dpy(i));
      f.dpfx(i) = f.dpx(i);
      f.dpfy(i) = f.dpy(i);
      double gx = 0.0, gy = 0.0;
      if (mesh && g.ncface(i) == 3 && f.iwet(i) == 1 &&
          triangle_pressure_gradient(f, g, i, gravinv, repeats, gx, gy)) {
        f.dpfx(i) = gx;
        f.dpfy(i) = gy;
      }
    }
  });
  // The pressure gradient of a wet triangle stays the divergence theorem, the partner of the
  // divergence of the face fluxes that keeps an implicit step from creating energy (a gradient
  // fitted by least squares in its place fed a grid-scale mode under a tide on a fine step). Its
  // face levels, though, are reconstructed from the fitted gradients of the two sides, carried to
  // the face centre, so that it is exact for a linear level: with the levels interpolated between
  // the two centres its error, about a sixth of the cell size times the curvature of the level,
  // changes sign between neighbouring triangles, and the momentum interpolation of the face
  // fluxes turns it into a diffusion of the level of order g h dt, whatever the cell size (a long
  // wave lost a fifth of its amplitude per period more than on quadrilaterals). A face to a
  // wall, a boundary or a dry cell takes the triangle's own reconstruction, since the level
  // behind it says nothing of the slope along the face (a filled channel kept a current in a
  // triangle along its wall). Interior faces are not held between the two centres' levels, which
  // would undo the reconstruction for a linear level on a skewed pair.
  // A quadrilateral with a triangle across one of its faces takes the levels of its faces to wet
  // cells the same way: the triangle's centre lies a sixth of a cell off the normal of the face,
  // and the level interpolated between the two centres belongs to a point that far along the
  // face. On a tilted plane, a square between the triangles of a mesh whose squares are cut in
  // turn felt across it a fifth of the slope along it, one way where the triangles were cut along
  // one diagonal and the other way where cut along the other. In Thacker's bowl on such a mesh
  // that push drove the bowl's quadrupole mode, the level 0.2 to 0.3 m over the plane on the
  // flanks and as far under it at the ends of the axis: the flow's turn drained that water from
  // the flanks' shore at 1.61 times the amplitude of the current (12.5 m cells), and the rocking
  // lost 0.030 a period more than backward Euler's damping, against 0.005 on triangles alone.
  if (!mesh) return;
  team_region(loop_threads(ncells), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= ncells; ++i) {
      const bool triangle = g.ncface(i) == 3;
      if (f.iwet(i) != 1 || !(triangle || flow_internal::beside_triangle(g, i))) continue;
      std::array<char, 64> wall{};
      bool walls = false;
      double sx = 0.0;
      double sy = 0.0;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int n = g.cell2cell(k, i);
        if (!triangle && g.ncface(i) <= static_cast<int>(wall.size()) && wall_face(f, g, i, k)) {
          wall[static_cast<size_t>(k - 1)] = 1;
          walls = true;
          continue;
        }
        // A face to a boundary or a dry cell: a quadrilateral keeps the face's level.
        double pf =
            triangle ? f.p(i) + f.dpfx(i) * g.rx(k, i) + f.dpfy(i) * g.ry(k, i) : f.pk(k, i);
        if (n <= ncells && f.iwet(n) == 1) {
          const int kn = g.kface_nb(k, i);
          const double c = c2f(k, i);
          pf = (1.0 - c) * (f.p(i) + f.dpfx(i) * g.rpx(k, i) + f.dpfy(i) * g.rpy(k, i)) +
               c * (flow_internal::level_seen(f, g, i, n, gravinv) + f.dpfx(n) * g.rpx(kn, n) +
                    f.dpfy(n) * g.rpy(kn, n));
        }
        sx += g.dsx(k, i) * pf;
        sy += g.dsy(k, i) * pf;
      }
      wall_cell_gradient(f, g, i, sx, sy, wall, walls, gravinv, hmin, f.dpx(i), f.dpy(i));
    }
  });
}

}  // namespace

void flow_grad_interp(FlowState& f, const GridGeometry& g, const Array2<double>& c2f,
                      const DerCoef& coef_b, int limiter, bool skewness_correction, double gravinv,
                      double hmin, const FlowLinks* links) {
  // The dummy cells behind the faces through which the strings give water, on a mesh.
  std::vector<char> repeats;
  if (links != nullptr && g.nfaces > 0 && !links->flux_strings.empty()) {
    repeats.assign(static_cast<size_t>(g.ncellsD) + 1, 0);
    for (const FluxString& s : links->flux_strings)
      for (size_t n = 0; n < s.faces.size(); ++n)
        if (!holds_level(f, s, n))
          repeats[static_cast<size_t>(ghost(g, s.faces[n].cell, s.faces[n].face))] = 1;
  }
  grad_interp_cells(f, g, c2f, coef_b, limiter, skewness_correction, gravinv, hmin, repeats);
  if (links != nullptr) flux_string_gradients(f, g, *links);
}

// A wet cell drained below its bed within the outer iteration holds no water of its own, and its
// level says only how much more its faces carry out than it held. The face between it and a
// deeper neighbour is as deep as the level between the two stands over the face's bed: the
// lower the drained cell's level, the shallower the face, the less it carries out, and the
// higher the level the next iteration gives. Taken afresh in every iteration, the face depth and
// the cell's level swung from one iteration to the next, damped by a factor of only 0.7 to 0.85
// an iteration: on the mesh of squares and triangles with every drying threshold at 0.01 m, a
// triangle on the slope of Thacker's bowl holding 0.0114 m, drained to 0.17 m below its bed by
// 23 m^3/s through its one wet face, left a pressure residual of 1.2e-4 after the last outer
// iteration, and the run stopped at its 13th step as "Model is divergent". The mean of the
// depths of two iterations damps that swing (a fixed point of the iteration is one of the mean).
// A face with no cell below its bed, and so every run without a moving shoreline, keeps the
// depth its levels give.
void flow_settle_draining_faces(FlowState& f, const GridGeometry& g,
                                const Array2<double>& hk_before, double gravinv) {
  const int ncells = g.ncells;
  auto drained = [&](int c) { return f.p(c) * gravinv < g.zb(c); };
  team_region(loop_threads(ncells), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= ncells; ++i) {
      if (f.iwet(i) != 1) continue;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int n = g.cell2cell(k, i);
        if (n > ncells || f.iwet(n) != 1 || !(drained(i) || drained(n))) continue;
        f.hk(k, i) = 0.5 * (f.hk(k, i) + hk_before(k, i));
      }
    }
  });
}

void velface_eta(FlowState& f, const GridGeometry& g, const FlowLinks& links, double gravinv,
                 double hmin, OncePerStep& warned, Diag& d) {
  const bool mesh = g.nfaces > 0;
  const int ncells = g.ncells;
  team_region(loop_threads(ncells), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= ncells; ++i) {
      for (int k = 1; k <= g.ncface(i); ++k) f.facevel(k, i) = f.visk(k, i);
      if (!(f.h(i) > hmin && f.iwet(i) == 1)) {
        f.u(i) = f.v(i) = f.uv(i) = f.us(i) = f.vs(i) = 0.0;
        f.h(i) = std::max(f.h(i), hmin);
        f.eta(i) = -999.0;
        continue;
      }
      if (!mesh) {
        // Each velocity component stays within the range of the same component of the normal
        // velocities of the cell's faces. A face without depth or length carries none.
        double xmin = 1e6, xmax = -1e6, ymin = 1e6, ymax = -1e6;
        bool bounded = false;
        for (int k = 1; k <= g.ncface(i); ++k) {
          const double area = f.hk(k, i) * g.ds(k, i);
          if (!(area > 1e-12)) continue;
          const double w = f.flux(k, i) / area;
          xmin = std::min(xmin, g.fnx(k, i) * w);
          xmax = std::max(xmax, g.fnx(k, i) * w);
          ymin = std::min(ymin, g.fny(k, i) * w);
          ymax = std::max(ymax, g.fny(k, i) * w);
          bounded = true;
        }
        if (bounded) {
          f.u(i) = std::min(std::max(f.u(i), xmin), xmax);
          f.v(i) = std::min(std::max(f.v(i), ymin), ymax);
        }
      }
      f.eta(i) = f.p(i) * gravinv;
      f.uv(i) = std::hypot(f.u(i) - f.us(i), f.v(i) - f.vs(i));
    }
  });

  int nq = 0;  // the flux strings' places among themselves, as warned counts them
  for (const FluxString& q : links.flux_strings) {
    if (q.cross_shore) continue;
    const int iq = nq++;
    double Q = 0.0;
    for (const CellFace& cf : q.faces) Q -= f.flux(cf.face, cf.cell);
    // Relative to the specified flux, but absolute near a specified flux of 0.
    if (std::fabs(Q - q.qflux) / std::max(std::fabs(q.qflux), 1e-6) > 0.001 && warned.first(iq)) {
      diag_warning(
          d, {"Problem distributing flow at flux boundary ", "  Flux Boundary:   " + list_int(q.id),
              "  Specified Flux:  " + list_real(q.qflux) + " m^3/s",
              "  Calculated Flux: " + list_real(Q) + " m^3/s"});
    }
  }
}

}  // namespace kav
