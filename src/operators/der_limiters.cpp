// Slope limiters: each multiplies a cell's gradient components by factors between 0 and 1.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "numerics/loop_threads.h"
#include "operators/derivatives.h"

namespace kav {

namespace {

// Differences below these are treated as no slope and no change.
constexpr double kFlatSlope = 1e-10;
constexpr double kNoChange = 1e-6;

// Face numbers 1, 2, ... for "every face of the cell".
constexpr std::array<int, 16> kFaceNumbers = {1, 2,  3,  4,  5,  6,  7,  8,
                                              9, 10, 11, 12, 13, 14, 15, 16};
// The x faces (east, west) and y faces (north, south) of a simple cell, whose face numbers are
// its direction codes.
constexpr std::array<int, 2> kFacesX = {2, 4};
constexpr std::array<int, 2> kFacesY = {1, 3};

std::span<const int> all_faces(const GridGeometry& g, int i) {
  return std::span<const int>(kFaceNumbers).first(static_cast<size_t>(g.ncface(i)));
}

// What bounds the value extrapolated from the centre of P to a face: the extremes of P and all
// the neighbours considered, or the neighbour across that face.
enum class Bounds { extremes, neighbour };
// How a face is found to need limiting: its change D beyond +-kNoChange, or beyond the bound.
enum class Test { threshold, beyond_bound };

// The factor for cell P over the given faces; D(k) is the change from the centre to face k
// that the gradient predicts.
template <class Change>
double bound_factor(LimiterFn fn, const GridGeometry& g, const Array1<double>& phi, int p,
                    std::span<const int> faces, Change D, Bounds bounds, Test test) {
  const double v = phi(p);
  double hi = v, lo = v;
  if (bounds == Bounds::extremes) {
    for (const int k : faces) {
      hi = std::max(hi, phi(g.cell2cell(k, p)));
      lo = std::min(lo, phi(g.cell2cell(k, p)));
    }
  }
  double psi = 1.0;
  for (const int k : faces) {
    double up = hi - v, down = lo - v;
    if (bounds == Bounds::neighbour) {
      const double d = phi(g.cell2cell(k, p)) - v;
      up = std::max(d, 0.0);
      down = std::min(d, 0.0);
    }
    const double change = D(k);
    const double above = test == Test::threshold ? kNoChange : up;
    const double below = test == Test::threshold ? -kNoChange : down;
    if (change > above) {
      psi = std::min(psi, fn(up / change));
    } else if (change < below) {
      psi = std::min(psi, fn(down / change));
    }
  }
  return psi;
}

// The bounds limiters over simple cells (each axis against both its neighbours), joint cells
// and mesh cells (all faces, the change along the full centre-to-face vector).
void bounds_limiter(LimiterFn fn, const GridGeometry& g, const Array1<double>& phi,
                    Array1<double>& dphix, Array1<double>& dphiy, Bounds bounds,
                    Test simple_and_mesh, Test joint) {
  KAV_CHECK(g.nmaxfaces <= static_cast<int>(kFaceNumbers.size()));
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(static)
    for (int j = 1; j <= g.ncells_simple; ++j) {
      const int p = g.idcellsimple(j);
      const double gx = dphix(p), gy = dphiy(p);
      dphix(p) *= bound_factor(
          fn, g, phi, p, kFacesX, [&](int k) { return gx * g.rx(k, p); }, bounds, simple_and_mesh);
      dphiy(p) *= bound_factor(
          fn, g, phi, p, kFacesY, [&](int k) { return gy * g.ry(k, p); }, bounds, simple_and_mesh);
    }
    auto whole = [&](int p, Test test) {
      const double gx = dphix(p), gy = dphiy(p);
      const double psi = bound_factor(
          fn, g, phi, p, all_faces(g, p), [&](int k) { return g.rx(k, p) * gx + g.ry(k, p) * gy; },
          bounds, test);
      dphix(p) *= psi;
      dphiy(p) *= psi;
    };
#pragma omp for schedule(static)
    for (int j = 1; j <= g.ncells_joint; ++j) whole(g.idcelljoint(j), joint);
#pragma omp for schedule(static)
    for (int p = 1; p <= g.nfaces; ++p) whole(p, simple_and_mesh);
  });
}

// The slope-ratio factor along one axis: r is the slope ahead over the slope behind.
double slope_factor(LimiterFn fn, double ahead, double centre, double behind, double ratio) {
  const double d = centre - behind;
  if (!(std::fabs(d) > kFlatSlope)) return 1.0;
  return fn(((ahead - centre) / d) * ratio);
}

}  // namespace

double lim_minmod(double r) {
  const double rp = std::max(r, 0.0);
  const double b = 2.0 / (1.0 + rp);
  return std::min(rp * b, b);
}

double lim_vanleer(double r) {
  const double rp = std::max(r, 0.0);
  return 4.0 * rp / ((1.0 + rp) * (1.0 + rp));
}

double lim_vanalbada(double r) {
  const double rp = std::max(r, 0.0);
  return (rp + rp) / (rp * rp + 1.0);
}

double lim_muscl(double r) {
  const double rp = std::max(r, 0.0);
  const double b = 4.0 / (1.0 + rp);
  return std::min(rp * b, std::min(b, 1.0));
}

double lim_bj(double r) {
  return std::max(0.0, std::min(1.0, r));
}

double lim_bjv(double r) {
  return std::max(0.0, ((2.0 + r) * r + 0.001) / ((r * r + 2.001) + r));
}

void limitslope(LimiterFn fn, const GridGeometry& g, const Array1<double>& fx,
                const Array1<double>& fy, const Array1<double>& phi, Array1<double>& dphix,
                Array1<double>& dphiy) {
  KAV_CHECK(fx.size() == g.ncellsD && fy.size() == g.ncellsD);
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(static)
    for (int j = 1; j <= g.ncells_simple; ++j) {
      const int p = g.idcellsimple(j);
      const auto& c = g.cell2cell;
      dphix(p) *= slope_factor(fn, phi(c(2, p)), phi(p), phi(c(4, p)), fx(p));
      dphiy(p) *= slope_factor(fn, phi(c(1, p)), phi(p), phi(c(3, p)), fy(p));
    }
    // A joint side with several faces stands for the neighbour whose value lies farthest from
    // the cell's (the first of equals); a side without faces for the cell itself.
#pragma omp for schedule(static)
    for (int j = 1; j <= g.ncells_joint; ++j) {
      const int p = g.idcelljoint(j);
      const double v = phi(p);
      double t[5] = {v, v, v, v, v};
      for (int k = 1; k <= g.ncface(p); ++k) {
        const int code = g.idirface(k, p);
        const double vn = phi(g.cell2cell(k, p));
        if (code >= 1 && code <= 4 && std::fabs(t[code] - v) < std::fabs(vn - v)) t[code] = vn;
      }
      dphix(p) *= slope_factor(fn, t[2], v, t[4], fx(p));
      dphiy(p) *= slope_factor(fn, t[1], v, t[3], fy(p));
    }
  });
}

void bjlim(LimiterFn fn, const GridGeometry& g, const Array1<double>& phi, Array1<double>& dphix,
           Array1<double>& dphiy) {
  bounds_limiter(fn, g, phi, dphix, dphiy, Bounds::extremes, Test::threshold, Test::threshold);
}

void lcdlim(LimiterFn fn, const GridGeometry& g, const Array1<double>& phi, Array1<double>& dphix,
            Array1<double>& dphiy) {
  bounds_limiter(fn, g, phi, dphix, dphiy, Bounds::neighbour, Test::beyond_bound, Test::threshold);
}

// The vector forms limit the two components independently, each as a scalar field of its own.
void limitslopevec(LimiterFn fn, const GridGeometry& g, const Array1<double>& fx,
                   const Array1<double>& fy, const Array1<double>& u, const Array1<double>& v,
                   Array1<double>& dux, Array1<double>& duy, Array1<double>& dvx,
                   Array1<double>& dvy) {
  limitslope(fn, g, fx, fy, u, dux, duy);
  limitslope(fn, g, fx, fy, v, dvx, dvy);
}

void bjlimvec(LimiterFn fn, const GridGeometry& g, const Array1<double>& u, const Array1<double>& v,
              Array1<double>& dux, Array1<double>& duy, Array1<double>& dvx, Array1<double>& dvy) {
  bjlim(fn, g, u, dux, duy);
  bjlim(fn, g, v, dvx, dvy);
}

void lcdlimvec(LimiterFn fn, const GridGeometry& g, const Array1<double>& u,
               const Array1<double>& v, Array1<double>& dux, Array1<double>& duy,
               Array1<double>& dvx, Array1<double>& dvy) {
  bounds_limiter(fn, g, u, dux, duy, Bounds::neighbour, Test::beyond_bound, Test::beyond_bound);
  bounds_limiter(fn, g, v, dvx, dvy, Bounds::neighbour, Test::beyond_bound, Test::beyond_bound);
}

LimiterFn limiter_function(int limiter) {
  static constexpr LimiterFn fn[9] = {nullptr, lim_minmod, lim_vanleer, lim_vanalbada, lim_muscl,
                                      lim_bj,  lim_bjv,    lim_bj,      lim_bjv};
  return limiter >= 1 && limiter <= 8 ? fn[limiter] : nullptr;
}

void der_limit_scal(const GridGeometry& g, const DerCoef& coef, int limiter,
                    const Array1<double>& phi, Array1<double>& dphix, Array1<double>& dphiy) {
  const LimiterFn fn = limiter_function(limiter);
  if (limiter >= limiter_minmod && limiter <= limiter_muscl) {
    limitslope(fn, g, coef.fx, coef.fy, phi, dphix, dphiy);
  } else if (limiter == limiter_bj || limiter == limiter_bjv) {
    bjlim(fn, g, phi, dphix, dphiy);
  } else if (limiter == limiter_lcd || limiter == limiter_lcdv) {
    lcdlim(fn, g, phi, dphix, dphiy);
  }
}

void der_limit_vec(const GridGeometry& g, const DerCoef& coef, int limiter, const Array1<double>& u,
                   const Array1<double>& v, Array1<double>& dux, Array1<double>& duy,
                   Array1<double>& dvx, Array1<double>& dvy) {
  const LimiterFn fn = limiter_function(limiter);
  if (limiter >= limiter_minmod && limiter <= limiter_muscl) {
    limitslopevec(fn, g, coef.fx, coef.fy, u, v, dux, duy, dvx, dvy);
  } else if (limiter == limiter_bj || limiter == limiter_bjv) {
    bjlimvec(fn, g, u, v, dux, duy, dvx, dvy);
  }
}

}  // namespace kav
