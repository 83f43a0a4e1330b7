// Cell-to-face interpolation: the weights of every face, and face values of cell fields.
#include <algorithm>
#include <cmath>

#include "numerics/loop_threads.h"
#include "operators/interp.h"

namespace kav {

namespace {

// The cell's share of the two extents across the face.
double share(double own, double other) {
  return own / (other + own);
}

double clamp_between(double f, double a, double b) {
  return std::min(std::max(f, std::min(a, b)), std::max(a, b));
}

// The middle of the stretch shared by two cells of centres a, b and widths wa, wb along a line.
double shared_middle(double a, double wa, double b, double wb) {
  return 0.5 * (std::max(a - 0.5 * wa, b - 0.5 * wb) + std::min(a + 0.5 * wa, b + 0.5 * wb));
}

struct Gradients {
  const Array1<double>* x = nullptr;
  const Array1<double>* y = nullptr;
};

// The value of the face from the two cells' values and wet flags, by mode; false when the mode
// writes nothing.
bool mode_value(int mode, double vi, double vn, bool wi, bool wn, bool dry_dummy, double c,
                double psi_i, double psi_n, double& f) {
  const double linear = (1.0 - c) * vi + c * vn;
  switch (mode) {
    case face_linear:
      f = linear;
      return true;
    case face_wet_side:
      f = wi && wn ? linear : wi ? vi : wn ? vn : 0.5 * (vi + vn);
      return true;
    case face_dry_dummy_own:
      f = dry_dummy ? vi : linear;
      return true;
    case face_wet_only:
      f = wi && wn ? linear : 0.0;
      return true;
    case face_reconstructed:
      if (wi && wn) {
        f = clamp_between((1.0 - c) * psi_i + c * psi_n, vi, vn);
      } else {
        f = wi ? psi_i : wn ? psi_n : 0.5 * (vi + vn);
      }
      return true;
    default:
      return false;
  }
}

// The value of every face between the two cells' values, by Mode (known to the compiler, so
// that the loop carries no choice of mode per face).
template <int Mode>
void plain_faces(const GridGeometry& g, const Array2<double>& c2f, const Array1<int>& iwet,
                 const Array1<double>& val, Array2<double>& valk, Gradients grad) {
  const int ncells = g.ncells;
  team_region(loop_threads(ncells), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      for (int m = 1; m <= g.nface_sel(i); ++m) {
        const int k = g.kface_sel(m, i);
        const int n = g.cell2cell(k, i);
        const int kn = g.kface_nb(k, i);
        const bool wi = iwet(i) == 1, wn = iwet(n) == 1;
        double psi_i = 0.0, psi_n = 0.0;
        if (Mode == face_reconstructed) {
          psi_i = val(i) + (*grad.x)(i)*g.rx(k, i) + (*grad.y)(i)*g.ry(k, i);
          psi_n = val(n) + (*grad.x)(n)*g.rx(kn, n) + (*grad.y)(n)*g.ry(kn, n);
        }
        double f = 0.0;
        mode_value(Mode, val(i), val(n), wi, wn, n > ncells && !wn, c2f(k, i), psi_i, psi_n, f);
        valk(k, i) = f;
        valk(kn, n) = f;
      }
    }
  });
}

void face_values(const GridGeometry& g, const Array2<double>& c2f, const Array1<int>& iwet,
                 bool skewness_correction, const Array1<double>& val, int mode,
                 Array2<double>& valk, Gradients grad) {
  KAV_CHECK(valk.dim1() >= g.nmaxfaces && valk.dim2() >= g.ncellsD);
  KAV_CHECK(iwet.size() == g.ncellsD && val.size() == g.ncellsD);
  KAV_CHECK(mode != face_reconstructed || grad.x != nullptr);
  switch (mode) {
    case face_linear:
      plain_faces<face_linear>(g, c2f, iwet, val, valk, grad);
      break;
    case face_wet_side:
      plain_faces<face_wet_side>(g, c2f, iwet, val, valk, grad);
      break;
    case face_dry_dummy_own:
      plain_faces<face_dry_dummy_own>(g, c2f, iwet, val, valk, grad);
      break;
    case face_wet_only:
      plain_faces<face_wet_only>(g, c2f, iwet, val, valk, grad);
      break;
    case face_reconstructed:
      plain_faces<face_reconstructed>(g, c2f, iwet, val, valk, grad);
      break;
    default:
      break;  // a mode that writes nothing
  }
  if (!skewness_correction || grad.x == nullptr) return;
  const Array1<double>& gx = *grad.x;
  const Array1<double>& gy = *grad.y;

  // Joint cells: the face centre is off the line of centres along the face only. Each side's
  // value is carried along the face from its centre to the face's centre, the middle of the
  // stretch the two cells share: the wider cell's centre lies a quarter of its width off it, the
  // narrower cell's on it. (The offset stored for the narrower side, rpx or rpy, is the wider
  // neighbour's centre offset, not its own: carried over it, a field sloping along a half face
  // came out twice as far off as the straight interpolation the correction is there to mend.) A
  // face with a dry side keeps the wet side's value: a dry cell's gradient says nothing of the
  // water beside it.
  team_region(loop_threads(g.ncells_joint), [&] {
#pragma omp for schedule(static)
    for (int j = 1; j <= g.ncells_joint; ++j) {
      const int i = g.idcelljoint(j);
      for (int m = 1; m <= g.nface_sel(i); ++m) {
        const int k = g.kface_sel(m, i);
        const int n = g.cell2cell(k, i);
        if (iwet(i) != 1 || iwet(n) != 1) continue;
        const double c = c2f(k, i);
        double f = valk(k, i);
        if (std::fabs(g.fnx(k, i)) > 0.999) {
          const double mid = shared_middle(g.y(i), g.dy(i), g.y(n), g.dy(n));
          f += (1.0 - c) * gy(i) * (mid - g.y(i)) + c * gy(n) * (mid - g.y(n));
        } else {
          const double mid = shared_middle(g.x(i), g.dx(i), g.x(n), g.dx(n));
          f += (1.0 - c) * gx(i) * (mid - g.x(i)) + c * gx(n) * (mid - g.x(n));
        }
        f = clamp_between(f, val(i), val(n));
        valk(k, i) = f;
        valk(g.kface_nb(k, i), n) = f;
      }
    }
  });

  // Mesh cells: corrected and bounded between wet cells; a single wet side is reconstructed.
  team_region(loop_threads(g.nfaces), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.nfaces; ++i) {
      for (int m = 1; m <= g.nface_sel(i); ++m) {
        const int k = g.kface_sel(m, i);
        const int n = g.cell2cell(k, i);
        const int kn = g.kface_nb(k, i);
        const double c = c2f(k, i);
        const bool wi = iwet(i) == 1, wn = iwet(n) == 1;
        double f = valk(k, i);
        if (wi && wn) {
          f += (1.0 - c) * (gx(i) * g.rpx(k, i) + gy(i) * g.rpy(k, i)) +
               c * (gx(n) * g.rpx(kn, n) + gy(n) * g.rpy(kn, n));
          f = clamp_between(f, val(i), val(n));
        } else if (wi) {
          f += gx(i) * g.rx(k, i) + gy(i) * g.ry(k, i);
        } else if (wn) {
          f += gx(n) * g.rx(kn, n) + gy(n) * g.ry(kn, n);
        }
        valk(k, i) = f;
        valk(kn, n) = f;
      }
    }
  });
}

}  // namespace

Array2<double> interp_coef_cell2face(const GridGeometry& g) {
  Array2<double> c(g.nmaxfaces, g.ncellsD, 0.0);
  for (int j = 1; j <= g.ncells_simple; ++j) {
    const int i = g.idcellsimple(j);
    const auto& nb = g.cell2cell;
    c(1, i) = share(g.dy(i), g.dy(nb(1, i)));
    c(2, i) = share(g.dx(i), g.dx(nb(2, i)));
    c(3, i) = share(g.dy(i), g.dy(nb(3, i)));
    c(4, i) = share(g.dx(i), g.dx(nb(4, i)));
  }
  for (int j = 1; j <= g.ncells_joint; ++j) {
    const int i = g.idcelljoint(j);
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int n = g.cell2cell(k, i);
      const int code = g.idirface(k, i);
      c(k, i) = code == 2 || code == 4 ? share(g.dx(i), g.dx(n)) : share(g.dy(i), g.dy(n));
    }
  }
  if (g.nfaces > 0) {
    for (int i = 1; i <= g.ncells; ++i) {
      for (int m = 1; m <= g.nface_sel(i); ++m) {
        const int k = g.kface_sel(m, i);
        const int n = g.cell2cell(k, i);
        const int kn = g.kface_nb(k, i);
        c(k, i) =
            share(std::hypot(g.rnx(k, i), g.rny(k, i)), std::hypot(g.rnx(kn, n), g.rny(kn, n)));
        c(kn, n) = 1.0 - c(k, i);
      }
    }
  }
  return c;
}

void interp_scal_cell2face(const GridGeometry& g, const Array2<double>& c2f,
                           const Array1<int>& iwet, bool skewness_correction,
                           const Array1<double>& val, int mode, Array2<double>& valk) {
  face_values(g, c2f, iwet, skewness_correction, val, mode, valk, {});
}

void interp_scal_cell2face(const GridGeometry& g, const Array2<double>& c2f,
                           const Array1<int>& iwet, bool skewness_correction,
                           const Array1<double>& val, int mode, Array2<double>& valk,
                           const Array1<double>& dvalx, const Array1<double>& dvaly) {
  face_values(g, c2f, iwet, skewness_correction, val, mode, valk, {&dvalx, &dvaly});
}

}  // namespace kav
