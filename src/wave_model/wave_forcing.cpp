// The wave forcing on the wave grid: the surface roller's stresses added to the radiation
// stresses, and the forcing as minus their divergence, limited beside dry land.
#include <algorithm>
#include <cmath>

#include "wave_model/wave_prop.h"

namespace kav {

// Forcing from the stresses in p: when ibk is above 1 and iroll is nonzero, the roller terms are
// first taken off sxx, sxy and syy. The stresses are then differentiated, and minus their
// divergence, limited beside dry cells, goes to wave_rs_x and wave_rs_y.
void wave_post_process(WaveModel& w) {
  WaveProp& p = w.prop;
  const int nj = wave_march_cols(w), ni = wave_march_rows(w);
  const double g = w.wave_grav;
  auto dx = [&](int i) { return w.wave_dx_local(i); };
  auto dy = [&](int j) { return w.wave_dy_local(j); };
  auto depth = [&](int i, int j) { return w.wave_depth_local(i, j); };
  // Copies of the forcing held on entry, taken before anything is written: view pass 2 adds the
  // new forcing to these.
  const Array2<double> saved_x = w.wave_rs_x, saved_y = w.wave_rs_y;
  // The derivatives need three columns and three rows: smaller grids get no forcing.
  if (nj < 3 || ni < 3) {
    w.wave_rs_x.fill(0.0);
    w.wave_rs_y.fill(0.0);
    return;
  }
  if (w.opt.ibk > 1 && w.opt.iroll != 0) {
    // Both coefficients scale with iroll, so a larger iroll means both more decay and more feeding
    // from breaking.
    const double q = 0.025 * w.opt.iroll * g, sr = 0.25 * w.opt.iroll;
    auto& c = p.celerity;
    // The roller travels at the linear phase speed, never faster than the shallow-water one.
    for (int i = 1; i <= nj; ++i)
      for (int j = 1; j <= ni; ++j) {
        // The floors on depth and period keep sqrt and 2π/T finite on dry or calm cells.
        const double h = std::max(depth(i, j), 0.01);
        const double T = std::max(w.wave_period(i, j), 1e-6);
        const WaveKinematics k = wave_dispersion_current(0.0, h, 0.0, 0.0, w.wave_two_pi / T);
        c(i, j) = std::min(std::sqrt(g * h), w.wave_two_pi / k.k / T);
      }
    // R starts at zero everywhere, so the seaward column carries no roller, and R is marched one
    // column downstream at a time. A skipped cell leaves its downstream neighbour at zero.
    Array2<double> R(c.dim1(), c.dim2(), 0.0);
    auto dir = [&](int i, int j) { return w.wave_dir(i, j) * w.wave_deg2rad; };
    for (int i = 1; i <= nj - 1; ++i) {
      for (int j = 2; j <= ni - 1; ++j) {
        if (depth(i, j) < 0.01 || w.wave_height_pass(i, j) < 0.01) continue;
        // The source is minus the lateral flux gradient, minus a decay q·R/c, plus the share sr of
        // the breaking dissipation. The denominator is the distance between the centres of rows
        // j-1 and j+1: dy(j-1)/2 + dy(j) + dy(j+1)/2.
        double t = -(std::sin(dir(i, j + 1)) * c(i, j + 1) * R(i, j + 1) -
                     std::sin(dir(i, j - 1)) * c(i, j - 1) * R(i, j - 1)) /
                       (0.5 * (dy(j - 1) + dy(j + 1)) + dy(j)) -
                   q * R(i, j) / c(i, j) + sr * w.wave_dissip(i, j);
        // In columns wider than 10, a cell that is not breaking, or has a non-breaking side
        // neighbour, may lose at most 1e-7 per step.
        if (dx(i) > 10.0) {
          if (w.wave_break_flag(i, j) == 0) t = std::max(t, -1e-7);
          if (w.wave_break_flag(i, j - 1) * w.wave_break_flag(i, j + 1) == 0)
            t = std::max(t, -1e-7);
        }
        // The floor of 0.5 on the downstream c·cosθ keeps waves near 90° or very slow speeds from
        // dividing by about zero.
        R(i + 1, j) = (R(i, j) * c(i, j) * std::cos(dir(i, j)) + dx(i) * t) /
                      std::max(0.5, c(i + 1, j) * std::cos(dir(i + 1, j)));
      }
      // The j loop skips the side rows, so they copy their inner neighbours.
      R(i + 1, 1) = R(i + 1, 2);
      R(i + 1, ni) = R(i + 1, ni - 1);
    }
    for (int i = 1; i <= nj; ++i)
      for (int j = 1; j <= ni; ++j) {
        const double th = dir(i, j);
        p.sxx(i, j) -= R(i, j) * std::cos(th) * std::cos(th);
        // sin 2θ equals 2 sinθ cosθ, so this term is twice R sinθ cosθ.
        p.sxy(i, j) -= R(i, j) * std::sin(2.0 * th);
        p.syy(i, j) -= R(i, j) * std::sin(th) * std::sin(th);
      }
  }
  // Central differences inside; second-order one-sided ones at the two end columns. For a uniform
  // dx, the end formula is (-3S1 + 4S2 - S3)/(2dx).
  auto ddx = [&](const Array2<double>& S, Array2<double>& out) {
    for (int j = 1; j <= ni; ++j) {
      out(1, j) = (-3.0 * S(1, j) + 4.0 * S(2, j) - S(3, j)) / (dx(1) + dx(2));
      out(nj, j) = (3.0 * S(nj, j) - 4.0 * S(nj - 1, j) + S(nj - 2, j)) / (dx(nj - 1) + dx(nj));
      for (int i = 2; i <= nj - 1; ++i)
        out(i, j) = (S(i + 1, j) - S(i - 1, j)) / (0.5 * (dx(i - 1) + dx(i + 1)) + dx(i));
    }
  };
  // Only the interior rows are filled here; the edge rows are set by the loop below.
  auto ddy = [&](const Array2<double>& S, Array2<double>& out) {
    for (int i = 1; i <= nj; ++i)
      for (int j = 2; j <= ni - 1; ++j)
        out(i, j) = (S(i, j + 1) - S(i, j - 1)) / (0.5 * (dy(j - 1) + dy(j + 1)) + dy(j));
  };
  ddx(p.sxx, p.dsxx_dx);
  ddx(p.sxy, p.dsxy_dx);
  ddy(p.sxy, p.dsxy_dy);
  ddy(p.syy, p.dsyy_dy);
  // All four derivatives take their edge-row values from the next row in, overwriting the
  // one-sided ddx values there.
  for (auto* a : {&p.dsxx_dx, &p.dsxy_dx, &p.dsxy_dy, &p.dsyy_dy})
    for (int i = 1; i <= nj; ++i) {
      (*a)(i, 1) = (*a)(i, 2);
      (*a)(i, ni) = (*a)(i, ni - 1);
    }
  // Cells shallower than 0.01 keep zero forcing.
  Array2<double> fx(w.wave_rs_x.dim1(), w.wave_rs_x.dim2(), 0.0), fy = fx;
  // Indices are clamped, so a neighbour off the grid takes the depth of the edge cell.
  auto dry = [&](int i, int j) { return depth(std::clamp(i, 1, nj), std::clamp(j, 1, ni)) <= 0.0; };
  for (int i = 1; i <= nj; ++i)
    for (int j = 1; j <= ni; ++j) {
      if (depth(i, j) < 0.01) continue;
      double x = -(p.dsxx_dx(i, j) + p.dsxy_dy(i, j));
      double y = -(p.dsxy_dx(i, j) + p.dsyy_dy(i, j));
      // v counts the dry side neighbours and falls back to the diagonal ones only when none is
      // dry.
      double v = dry(i + 1, j) + dry(i - 1, j) + dry(i, j + 1) + dry(i, j - 1);
      if (v == 0.0)
        v = dry(i + 1, j + 1) + dry(i - 1, j + 1) + dry(i + 1, j - 1) + dry(i - 1, j - 1);
      if (v > 0.5) {
        // The force's size is capped at 5e-4·(cell diagonal)/v. For example, with dx = dy = 10 and
        // v = 1 the cap is about 7.07e-3, so a force of size 0.02 is scaled by about 0.354. The
        // 1e-10 keeps a zero force from dividing by zero.
        const double f =
            5e-4 * std::sqrt(dx(i) * dx(i) + dy(j) * dy(j)) / v / std::sqrt(x * x + 1e-10 + y * y);
        if (f < 1.0) {
          x *= f;
          y *= f;
        }
      }
      fx(i, j) = x;
      fy(i, j) = y;
    }
  // Pass 1 stores the field reversed in both indices and negated. Pass 2 adds it to the saved
  // field, element by element.
  if (w.wave_view_pass == 1) {
    const int a = nj + 1, b = ni + 1;
    for (int i = 1; i <= nj; ++i)
      for (int j = 1; j <= ni; ++j) {
        w.wave_rs_x(i, j) = -fx(a - i, b - j);
        w.wave_rs_y(i, j) = -fy(a - i, b - j);
      }
  } else if (w.wave_view_pass == 2) {
    for (size_t k = 0; k < fx.vec().size(); ++k) {
      w.wave_rs_x.vec()[k] = fx.vec()[k] + saved_x.vec()[k];
      w.wave_rs_y.vec()[k] = fy.vec()[k] + saved_y.vec()[k];
    }
  } else {
    w.wave_rs_x = fx;
    w.wave_rs_y = fy;
  }
}

}  // namespace kav
