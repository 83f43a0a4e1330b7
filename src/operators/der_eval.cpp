// Gradient evaluation: plain stencil sums, the reconstruction of method 2, then the limiter.
#include <array>

#include "numerics/loop_threads.h"
#include "operators/derivatives.h"

namespace kav {

namespace {

double sum_x(const DerCoef& c, int i, const Array1<double>& phi) {
  double s = 0.0;
  for (int k = 1; k <= c.nsx(i); ++k) s += c.wx(k, i) * phi(c.isx(k, i));
  return s;
}

double sum_y(const DerCoef& c, int i, const Array1<double>& phi) {
  double s = 0.0;
  for (int k = 1; k <= c.nsy(i); ++k) s += c.wy(k, i) * phi(c.isy(k, i));
  return s;
}

// The reconstruction terms of one field's gradient (gx, gy the gradient held on entry): joint
// cells of a telescoping grid carry only the cross terms, mesh cells all four.
void recon_joint(const DerCoef& c, int i, const Array1<double>& gx, const Array1<double>& gy,
                 double& dx, double& dy) {
  for (int k = 1; k <= c.nrx(i); ++k) dx += c.wxy(k, i) * gy(c.irx(k, i));
  for (int k = 1; k <= c.nry(i); ++k) dy += c.wyx(k, i) * gx(c.iry(k, i));
}

void recon_mesh(const DerCoef& c, int i, const Array1<double>& gx, const Array1<double>& gy,
                double& dx, double& dy) {
  for (int k = 1; k <= c.nry(i); ++k) {
    dy += c.wyx(k, i) * gx(c.iry(k, i)) + c.wyy(k, i) * gy(c.iry(k, i));
  }
  for (int k = 1; k <= c.nrx(i); ++k) {
    dx += c.wxx(k, i) * gx(c.irx(k, i)) + c.wxy(k, i) * gy(c.irx(k, i));
  }
}

// The copies of the gradients a reconstruction reads, slot 0 to 3: kept by each thread from call
// to call, so that a call copies into storage it already holds instead of allocating it.
Array1<double>& saved_gradient(int slot) {
  thread_local std::array<Array1<double>, 4> saved;
  return saved[static_cast<size_t>(slot)];
}

// One field: gradient into (dx, dy) of the active cells. The reconstruction reads the gradient
// the arrays held on entry, saved whole (its stencils may name cells that are neither joint nor
// mesh cells).
struct Field {
  const Array1<double>* phi;
  Array1<double>* dx;
  Array1<double>* dy;
  const Array1<double>* gx_old = nullptr;
  const Array1<double>* gy_old = nullptr;
};

void evaluate(const GridGeometry& g, const DerCoef& coef, std::span<Field> fields) {
  const bool recon = coef.method == der_cbggcr;
  if (recon) {
    KAV_CHECK(fields.size() <= 2);
    int slot = 0;
    for (Field& f : fields) {
      Array1<double>& gx = saved_gradient(slot++);
      Array1<double>& gy = saved_gradient(slot++);
      gx = *f.dx;
      gy = *f.dy;
      f.gx_old = &gx;
      f.gy_old = &gy;
    }
  }
  const int ncells = g.ncells;
  team_region(loop_threads(ncells), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= ncells; ++i) {
      for (Field& f : fields) {
        (*f.dy)(i) = sum_y(coef, i, *f.phi);
        (*f.dx)(i) = sum_x(coef, i, *f.phi);
      }
    }
    if (recon) {
#pragma omp for schedule(guided)
      for (int j = 1; j <= g.ncells_joint; ++j) {
        const int i = g.idcelljoint(j);
        for (Field& f : fields) recon_joint(coef, i, *f.gx_old, *f.gy_old, (*f.dx)(i), (*f.dy)(i));
      }
#pragma omp for schedule(guided)
      for (int i = 1; i <= g.nfaces; ++i) {
        for (Field& f : fields) recon_mesh(coef, i, *f.gx_old, *f.gy_old, (*f.dx)(i), (*f.dy)(i));
      }
    }
  });
}

}  // namespace

void der_grad_eval(const GridGeometry& g, const DerCoef& coef, int limiter,
                   const Array1<double>& phi, Array1<double>& dphix, Array1<double>& dphiy) {
  Field f[1] = {{&phi, &dphix, &dphiy}};
  evaluate(g, coef, f);
  der_limit_scal(g, coef, limiter, phi, dphix, dphiy);
}

void der_gradvec_eval(const GridGeometry& g, const DerCoef& coef, int limiter,
                      const Array1<double>& u, const Array1<double>& v, Array1<double>& dux,
                      Array1<double>& duy, Array1<double>& dvx, Array1<double>& dvy) {
  Field f[2] = {{&u, &dux, &duy}, {&v, &dvx, &dvy}};
  evaluate(g, coef, f);
  // The components are limited independently, so each takes the scalar limiter; only the
  // neighbour-bounds limiter has a vector form of its own.
  if (limiter == limiter_lcd || limiter == limiter_lcdv) {
    lcdlimvec(limiter_function(limiter), g, u, v, dux, duy, dvx, dvy);
  } else {
    der_limit_vec(g, coef, limiter, u, v, dux, duy, dvx, dvy);
  }
}

void der_grad_eval_recon(const GridGeometry& g, const DerCoef& coef, int limiter,
                         const Array1<double>& phi, Array1<double>& dphix, Array1<double>& dphiy) {
  if (g.nfaces > 0) {
    der_grad_eval(g, coef, limiter, phi, dphix, dphiy);
    return;
  }
  // Only the joint cells are refreshed, and never limited: the simple cells keep the gradient
  // they hold, and the joint cells' reconstruction reads the gradient held on entry.
  const bool recon = coef.method == der_cbggcr;
  Array1<double>& gx_old = saved_gradient(0);
  Array1<double>& gy_old = saved_gradient(1);
  if (recon) {
    gx_old = dphix;
    gy_old = dphiy;
  }
  const int njoint = g.ncells_joint;
  team_region(loop_threads(njoint), [&] {
#pragma omp for schedule(guided)
    for (int j = 1; j <= njoint; ++j) {
      const int i = g.idcelljoint(j);
      dphix(i) = sum_x(coef, i, phi);
      dphiy(i) = sum_y(coef, i, phi);
    }
    if (recon) {
#pragma omp for schedule(guided)
      for (int j = 1; j <= njoint; ++j) {
        const int i = g.idcelljoint(j);
        recon_joint(coef, i, gx_old, gy_old, dphix(i), dphiy(i));
      }
    }
  });
}

void der_gradvec_eval_recon(const GridGeometry& g, const DerCoef& coef, int limiter,
                            const Array1<double>& u, const Array1<double>& v, Array1<double>& dux,
                            Array1<double>& duy, Array1<double>& dvx, Array1<double>& dvy) {
  if (g.nfaces > 0) {
    der_gradvec_eval(g, coef, limiter, u, v, dux, duy, dvx, dvy);
    return;
  }
  // On a Cartesian or telescoping grid only the limiters with a vector form of their own
  // (codes 1 to 6) apply; the neighbour-bounds codes leave the gradient unlimited here.
  Field f[2] = {{&u, &dux, &duy}, {&v, &dvx, &dvy}};
  evaluate(g, coef, f);
  der_limit_vec(g, coef, limiter, u, v, dux, duy, dvx, dvy);
}

double der_gradx_cell(const DerCoef& coef, int i, const Array1<double>& phi) {
  return sum_x(coef, i, phi);
}

double der_grady_cell(const DerCoef& coef, int i, const Array1<double>& phi) {
  return sum_y(coef, i, phi);
}

void der_grad_cell(const DerCoef& coef, int i, const Array1<double>& a, const Array1<double>& b,
                   double& ax, double& by) {
  ax = sum_x(coef, i, a);
  by = sum_y(coef, i, b);
}

void der_gradxy_cell(const DerCoef& coef, int i, const Array1<double>& phi, double& resx,
                     double& resy) {
  resx = sum_x(coef, i, phi);
  resy = sum_y(coef, i, phi);
}

double der_gradn_face(const GridGeometry& g, int i, int k, const Array1<double>& phi,
                      const Array1<double>& gx, const Array1<double>& gy) {
  const int nb = g.cell2cell(k, i);
  if (nb > g.ncells) return (phi(nb) - phi(i)) / g.dn(k, i);
  // Values extrapolated from both centres along the face's tangential offsets, so that the
  // difference is taken across the face along its normal.
  const int kb = g.kface_nb(k, i);
  const double ahead = phi(nb) + g.rpx(kb, nb) * gx(nb) + g.rpy(kb, nb) * gy(nb);
  const double behind = phi(i) + g.rpx(k, i) * gx(i) + g.rpy(k, i) * gy(i);
  return (ahead - behind) / g.dn(k, i);
}

}  // namespace kav
