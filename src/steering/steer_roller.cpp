// Derived wave fields on the wave grid and the surface roller.
#include "steering/steer_roller.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "numerics/loop_threads.h"
#include "output/output.h"
#include "waves/wave_formulas.h"

namespace kav {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// The wave number at a wave cell, with the current, and the phase speed and energy it gives.
struct WaveAt {
  // Wave number, phase speed and the wave energy per unit area.
  double k = 0.0, c = 0.0, E = 0.0;
};

// The direction comes from the unit vector, k from the dispersion relation with current at 2*pi/T,
// and c from the wavelength over the period; E is rho*g*H^2/16, so H = 2 m gives about 2513 with
// the default rho and g.
WaveAt wave_at(const SteerState& st, int i, int j, double rhow, double grav) {
  const double T = st.wav_per(i, j), h = st.wav_dep(i, j), H = st.wav_hgt(i, j);
  const double theta = std::atan2(st.wav_unity(i, j), st.wav_unitx(i, j));
  WaveAt w;
  w.k = wave_dispersion_current(theta, h, st.wav_u(i, j), st.wav_v(i, j), kTwoPi / T).k;
  w.c = (kTwoPi / w.k) / T;
  w.E = 0.0625 * rhow * grav * H * H;
  return w;
}

// d(ax)/dx + d(ay)/dy at wave cell (i, j): central differences over the distance they span,
// one-sided at the edges, none along an axis of a single cell.
double divergence(const SteerState& st, const Array2<double>& ax, const Array2<double>& ay, int i,
                  int j) {
  const int ni = st.nwavecells, nj = st.nwavecells_x;
  const int ip = std::min(i + 1, ni), im = std::max(i - 1, 1);
  // At j = 1 the y difference is ay(i, 2) - ay(i, 1) over wav_dyc(1); with nj = 1 both indices are
  // 1 and the term is 0.
  const int jp = std::min(j + 1, nj), jm = std::max(j - 1, 1);
  return (ax(ip, j) - ax(im, j)) / st.wav_dxc(i) + (ay(i, jp) - ay(i, jm)) / st.wav_dyc(j);
}

}  // namespace

// wav_strx and wav_stry must already hold the forcing; the divergence of the mass flux's momentum
// is subtracted from them at inner cells only, and edge cells keep their values.
void wave_mass_flux(SteerState& st, double rhow, double grav) {
  const int ni = st.nwavecells, nj = st.nwavecells_x;
  // Central differences at the inner cells; an axis of a single cell has no change along it.
  auto inner = [](int n, int& lo, int& hi) {
    lo = n == 1 ? 1 : 2;
    hi = n == 1 ? 1 : n - 1;
  };
  int ilo = 0, ihi = 0, jlo = 0, jhi = 0;
  inner(ni, ilo, ihi);
  inner(nj, jlo, jhi);
  // With two cells along an axis the inner range is 2..1, empty, so nothing changes.
  if (ilo > ihi || jlo > jhi) return;
  Array2<double> mxx(ni, nj, 0.0), mxy(ni, nj, 0.0), myy(ni, nj, 0.0);
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      const double h = st.wav_dep(i, j);
      // Cells shallower than 1 cm or with negligible height carry no mass flux.
      if (h < 0.01 || st.wav_hgt(i, j) < 1e-4) continue;
      const WaveAt w = wave_at(st, i, j, rhow, grav);
      // The depth-mean flux velocity: E = 2513, c = 5 and h = 2 give q of about 0.245 m/s.
      const double q = w.E / (rhow * w.c * h);
      const double us = q * st.wav_unitx(i, j), vs = q * st.wav_unity(i, j);
      mxx(i, j) = h * us * us;
      mxy(i, j) = h * us * vs;
      myy(i, j) = h * vs * vs;
    }
  for (int j = jlo; j <= jhi; ++j)
    for (int i = ilo; i <= ihi; ++i) {
      const int ip = std::min(i + 1, ni), im = std::max(i - 1, 1);
      const int jp = std::min(j + 1, nj), jm = std::max(j - 1, 1);
      const double dx = st.wav_dxc(i), dy = st.wav_dyc(j);
      st.wav_strx(i, j) -= (mxx(ip, j) - mxx(im, j)) / dx + (mxy(i, jp) - mxy(i, jm)) / dy;
      st.wav_stry(i, j) -= (mxy(ip, j) - mxy(im, j)) / dx + (myy(i, jp) - myy(i, jm)) / dy;
    }
}

// Overwrites wav_strx and wav_stry at every cell with minus the radiation stress divergence over
// rhow.
void wave_rad_stress(SteerState& st, double rhow, double grav) {
  const int ni = st.nwavecells, nj = st.nwavecells_x;
  Array2<double> sxx(ni, nj, 0.0), sxy(ni, nj, 0.0), syy(ni, nj, 0.0);
  team_region(loop_threads(ni * nj), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        const double h = st.wav_dep(i, j);
        // The negated comparisons also skip NaN heights and periods.
        if (h < 0.01 || !(st.wav_hgt(i, j) > 0.0) || !(st.wav_per(i, j) > 0.0)) continue;
        const WaveAt w = wave_at(st, i, j, rhow, grav);
        const RadStress s = wave_rad_stress_point(w.E, wave_group_factor(w.k * h),
                                                  st.wav_unitx(i, j), st.wav_unity(i, j));
        sxx(i, j) = s.sxx;
        sxy(i, j) = s.sxy;
        syy(i, j) = s.syy;
      }
  });
  // A second region, because the divergence reads neighbours that the first region writes.
  team_region(loop_threads(ni * nj), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        st.wav_strx(i, j) = -divergence(st, sxx, sxy, i, j) / rhow;
        st.wav_stry(i, j) = -divergence(st, sxy, syy, i, j) / rhow;
      }
  });
}

// F is the energy flux, c times the group factor times E; the magnitude of its divergence replaces
// wav_diss only where larger, and wav_brkind then scales the result, so a cell with wav_brkind 0
// ends with none.
void wave_dissipation(SteerState& st, double rhow, double grav) {
  const int ni = st.nwavecells, nj = st.nwavecells_x;
  Array2<double> F(ni, nj, 0.0);
  team_region(loop_threads(ni * nj), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        const double h = st.wav_dep(i, j);
        if (h < 0.01) continue;
        const WaveAt w = wave_at(st, i, j, rhow, grav);
        const double kh = w.k * h;
        F(i, j) = w.c * (0.5 + kh / std::sinh(2.0 * kh)) * w.E;
      }
  });
  team_region(loop_threads(ni * nj), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        // Passing F as both components gives dF/dx + dF/dy.
        const double D = std::abs(divergence(st, F, F, i, j));
        st.wav_diss(i, j) = std::max(st.wav_diss(i, j), D) * st.wav_brkind(i, j);
      }
  });
}

namespace {

// The transport terms of the roller's balance at one cell. One-sided differences divide by the
// distance they span, so that they hold on wave grids of varying cell widths too.
struct RollerTerms {
  const SteerState& st;
  const Array2<double>& cx;
  const Array2<double>& cy;
  // dt is used only by the Lax terms.
  double dt;
  int ni, nj;

  double F(int i, int j) const { return cx(i, j) * st.roller_energy(i, j); }
  double G(int i, int j) const { return cy(i, j) * st.roller_energy(i, j); }
  double dxf(int i) const { return st.wav_dxf(i); }
  double dyf(int j) const { return st.wav_dyf(j); }

  double x_upwind1(int i, int j) const {
    // Only called for i in 2..ni-1, so both neighbours exist; a zero speed gives no term.
    if (cx(i, j) > 0.0) return (F(i, j) - F(i - 1, j)) / dxf(i - 1);
    if (cx(i, j) < 0.0) return (F(i + 1, j) - F(i, j)) / dxf(i);
    return 0.0;
  }
  double y_upwind1(int i, int j) const {
    if (cy(i, j) > 0.0 && j >= 2) return (G(i, j) - G(i, j - 1)) / dyf(j - 1);
    // A zero cy takes the forward difference, and the first and last rows drop the term where they
    // lack the neighbour.
    if (cy(i, j) <= 0.0 && j < nj) return (G(i, j + 1) - G(i, j)) / dyf(j);
    return 0.0;
  }
  // A central difference less a second-order term, half of dt times the second difference of c*F.
  double x_lax(int i, int j) const {
    return (F(i + 1, j) - F(i - 1, j)) / st.wav_dxc(i) -
           0.5 * dt *
               (cx(i + 1, j) * F(i + 1, j) - 2.0 * cx(i, j) * F(i, j) +
                cx(i - 1, j) * F(i - 1, j)) /
               (dxf(i) * dxf(i - 1));
  }
  double y_lax(int i, int j) const {
    // The first and last rows fall back to first-order upwind.
    if (j < 2 || j > nj - 1) return y_upwind1(i, j);
    return (G(i, j + 1) - G(i, j - 1)) / st.wav_dyc(j) -
           0.5 * dt *
               (cy(i, j + 1) * G(i, j + 1) - 2.0 * cy(i, j) * G(i, j) +
                cy(i, j - 1) * G(i, j - 1)) /
               (dyf(j) * dyf(j - 1));
  }
  double x_upwind2(int i, int j) const {
    if (cx(i, j) > 0.0) {
      // A second-order one-sided difference over the two faces it spans, first order where only
      // one cell lies behind.
      if (i >= 3)
        return (3.0 * F(i, j) - 4.0 * F(i - 1, j) + F(i - 2, j)) / (dxf(i - 1) + dxf(i - 2));
      return (F(i, j) - F(i - 1, j)) / dxf(i - 1);
    }
    if (i <= ni - 2)
      return (4.0 * F(i + 1, j) - 3.0 * F(i, j) - F(i + 2, j)) / (dxf(i) + dxf(i + 1));
    return (F(i + 1, j) - F(i, j)) / dxf(i);
  }
  double y_upwind2(int i, int j) const {
    if (cy(i, j) > 0.0) {
      if (j >= 3)
        return (3.0 * G(i, j) - 4.0 * G(i, j - 1) + G(i, j - 2)) / (dyf(j - 1) + dyf(j - 2));
      if (j == 2) return (G(i, j) - G(i, j - 1)) / dyf(j - 1);
      return 0.0;
    }
    if (j <= nj - 2)
      return (4.0 * G(i, j + 1) - 3.0 * G(i, j) - G(i, j + 2)) / (dyf(j) + dyf(j + 1));
    if (j == nj - 1) return (G(i, j + 1) - G(i, j)) / dyf(j);
    return 0.0;
  }
};

void report(int a, double e, Diag& d) {
  diag_print(d, {"   " + fort_i(a, 4) + "  " + fort_es(e, 12, 3)});
}

}  // namespace

// Steps roller_energy, starting from its stored values, toward steady state with explicit steps;
// on divergence it returns false, with roller_energy and roller_diss as iterated but wav_strx,
// wav_stry and wav_diss unchanged.
bool rol_solve(SteerState& st, const RollerSettings& r, double grav, double rhow,
               double drying_depth, const RollerOutput& out, Diag& d) {
  const int ni = st.nwavecells, nj = st.nwavecells_x;
  diag_print(d, {" ", "*** Starting Roller ****"});
  // A drying depth of 0.05 gives 0.25; any drying depth up to 0.01 gives 0.05.
  const double hmin = std::max(5.0 * drying_depth, 0.05);
  Array2<double> c(ni, nj), cx(ni, nj), cy(ni, nj);
  Array2<int> wet(ni, nj, 0);
  team_region(loop_threads(ni * nj), [&] {
#pragma omp for schedule(static)
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        // The shallow-water speed with the depth floored at drying_depth: a depth of 1 m gives
        // about 3.13 m/s.
        c(i, j) = std::sqrt(grav * std::max(st.wav_dep(i, j), drying_depth));
        wet(i, j) = st.wav_dep(i, j) > drying_depth && st.wav_hgt(i, j) > 1e-6 ? 1 : 0;
        cx(i, j) = c(i, j) * st.wav_unitx(i, j) + st.wav_u(i, j);
        cy(i, j) = c(i, j) * st.wav_unity(i, j) + st.wav_v(i, j);
      }
  });
  // dt is the smallest face width over c (c floored at 0.1) times the Courant number; faces of 10
  // m, c = 5 and a Courant number of 0.5 give 1 s, and a single column keeps 1e20.
  double dt = 1e20;
  if (ni >= 2 && nj >= 1) {
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni - 1; ++i)
        dt = std::min(dt, std::min(st.wav_dxf(i), st.wav_dyf(j)) / std::max(c(i, j), 0.1));
    dt *= r.roller_courant;
  }

  const RollerTerms t{st, cx, cy, dt, ni, nj};
  Array2<double>& R = st.roller_energy;
  diag_print(d, {"Iteration  Error"});
  int a = 1;
  double e = 0.0, last = 0.0;
  for (;;) {
    double sum = 0.0;
    // R is updated in place, so cells later in the sweep read the values just written; edge
    // columns and dry cells are never updated.
    for (int i = 2; i <= ni - 1; ++i)
      for (int j = 1; j <= nj; ++j) {
        if (wet(i, j) == 0) continue;
        double ax = 0.0, ay = 0.0;
        if (r.roller_scheme == 1) {
          ay = t.y_upwind1(i, j);
          ax = t.x_upwind1(i, j);
        } else if (r.roller_scheme == 2) {
          ay = t.y_lax(i, j);
          ax = t.x_lax(i, j);
        } else {
          ay = t.y_upwind2(i, j);
          ax = t.x_upwind2(i, j);
        }
        // dr uses R from before this cell's update.
        const double dr = grav * r.roller_dissipation_coefficient * R(i, j) / c(i, j);
        st.roller_diss(i, j) = dr;
        const double delta =
            dt * (r.roller_efficiency_coefficient * st.wav_diss(i, j) - ax - dr - ay);
        // R is clipped at 0, but the error sums the unclipped change.
        R(i, j) = std::max(R(i, j) + delta, 0.0);
        sum += delta * delta;
      }
    // The RMS of the change over all ni*nj cells, dry and edge cells included.
    e = std::sqrt(sum / (static_cast<double>(ni) * nj));
    if (a == 1) {
      report(a, e, d);
      last = e;
    } else if (a >= 20) {
      // last is the value from the first or the latest 50th iteration, so from the 20th iteration
      // on, convergence is judged against that value; otherwise the loop ends after 1000
      // iterations.
      const double change = std::abs(e - last);
      if (e < r.roller_norm_tolerance || change < 1e-6 ||
          change / std::max(e, r.roller_norm_tolerance) < 0.01)
        break;
      if (a % 50 == 0) {
        report(a, e, d);
        if (e > last) {
          diag_warning(d, {"Roller Model Divergent", "  Roller Stresses Ignored",
                           "*** Roller Finished ****"});
          return false;
        }
        last = e;
      }
    }
    if (++a > 1000) break;
  }
  report(a, e, d);

  Array2<double> sxx(ni, nj), sxy(ni, nj), syy(ni, nj);
  team_region(loop_threads(ni * nj), [&] {
#pragma omp for schedule(static)
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        const double ux = st.wav_unitx(i, j), uy = st.wav_unity(i, j);
        sxx(i, j) = R(i, j) * ux * ux;
        sxy(i, j) = R(i, j) * ux * uy;
        syy(i, j) = R(i, j) * uy * uy;
        // The roller's dissipation is added to the wave dissipation only once the roller has
        // converged.
        st.wav_diss(i, j) += st.roller_diss(i, j);
      }
  });
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      const int ip = std::min(i + 1, ni), im = std::max(i - 1, 1);
      const int jp = std::min(j + 1, nj), jm = std::max(j - 1, 1);
      // The depth above hmin, clamped to 0..hmin: with hmin 0.25, a depth of 0.375 gives a taper
      // of 0.5, and depths of 0.25 or less give 0.
      const double depth = std::min(std::max(st.wav_dep(i, j) - hmin, 0.0), hmin);
      const double taper = 0.5 - 0.5 * std::cos(kPi * depth / hmin);
      const double dx = st.wav_dxc(i), dy = st.wav_dyc(j);
      const double fx = taper * (-(sxx(ip, j) - sxx(im, j)) / dx - (sxy(i, jp) - sxy(i, jm)) / dy);
      const double fy = taper * (-(syy(i, jp) - syy(i, jm)) / dy - (sxy(ip, j) - sxy(im, j)) / dx);
      // Divided by rhow as in wave_rad_stress, then added to the forcing.
      st.roller_stress_x(i, j) = fx / rhow;
      st.roller_stress_y(i, j) = fy / rhow;
      st.wav_strx(i, j) += st.roller_stress_x(i, j);
      st.wav_stry(i, j) += st.roller_stress_y(i, j);
    }
  rol_write(st, out, d);
  diag_print(d, {"*** Roller Finished ****", " "});
  return true;
}

// Gathers single-precision arrays, i fastest, with the energy halved and the stress as interleaved
// x, y pairs per cell; only ikora 1 writes the file.
void rol_write(const SteerState& st, const RollerOutput& out, Diag& d) {
  const int ni = st.nwavecells, nj = st.nwavecells_x;
  std::vector<float> energy, mag, diss, stress;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      const double sx = st.roller_stress_x(i, j), sy = st.roller_stress_y(i, j);
      energy.push_back(static_cast<float>(0.5 * st.roller_energy(i, j)));
      mag.push_back(static_cast<float>(std::sqrt(sx * sx + sy * sy)));
      diss.push_back(static_cast<float>(st.wav_diss(i, j)));
      stress.push_back(static_cast<float>(sx));
      stress.push_back(static_cast<float>(sy));
    }
  if (out.ikora != 1) return;
  KoraStepFile f;
  f.file = rtrim(out.file);
  f.what = "the roller's model data file";
  f.advice = "Give the wave model data file another name in the wave simulation file";
  f.lead = " ";
  f.time = out.time_hours;
  f.n = ni * nj;
  f.reftime = KoraStepFile::Reftime::at_creation;
  f.skip_times_held = true;
  f.time_ref_out = out.time_ref_out;
  write_kora_step_sets(f,
                       {{"Roller_Energy", false, 0, 0, &energy},
                        {"Roller_Stress_Mag", false, 0, 0, &mag},
                        {"Dissipation", false, 0, 0, &diss},
                        {"Roller_Stress", true, 3, 4, &stress}},
                       d);
}

}  // namespace kav
