// The per-step meteorological forcing: the curves and stations at the model time, the surface
// stress they give the flow, and the Lagrangian frame's drag inside the iteration.
#include <array>
#include <cmath>
#include <span>

#include "met/met.h"
#include "numerics/loop_threads.h"
#include "numerics/time_series_interp.h"

namespace kav {

namespace {

// Linear interpolation in a series at t, the end values held outside it.
double series_at(const Array1<double>& times, const Array1<double>& values, double t,
                 int& position) {
  const int n = times.size();
  if (n == 0) return 0.0;
  std::array<double, 3> w{};
  const std::span<const double> x(times.data(), static_cast<size_t>(n));
  const int nfit = plagr_fit(x, t, w, 1, position);
  return weighted_sum(std::span<const double>(values.data(), static_cast<size_t>(n)), w, nfit,
                      position);
}

}  // namespace

bool met_wind_on(const MetSettings& s) {
  return s.wind_curve_on || s.met_station_on || s.wind_file_on;
}

void wind_curve_eval(MetSettings& s, double timehrs, double ramp) {
  int pos = s.wind_curve_index;
  s.wndx_const = series_at(s.wind_curve_time, s.wind_curve_u, timehrs, pos);
  pos = s.wind_curve_index;
  s.wndy_const = series_at(s.wind_curve_time, s.wind_curve_v, timehrs, pos);
  s.wind_curve_index = pos;
  if (s.wind_relative_velocity) return;
  const double w = std::hypot(s.wndx_const, s.wndy_const);
  const double c = ramp * kAirWaterDensity * w * met_drag_coef(w, s.wind_drag_coefficient);
  s.tauwindx_const = c * s.wndx_const;
  s.tauwindy_const = c * s.wndy_const;
}

double pres_curve_eval(MetSettings& s, double timehrs, double ramp, double grav, double rhow) {
  const double p =
      series_at(s.pressure_curve_time, s.pressure_curve_value, timehrs, s.pressure_curve_index);
  s.pressure_const = p;
  s.pressure_head = (s.ambient_atm_pressure - p) * ramp / (rhow * grav);
  return s.pressure_head;
}

void metsta_eval(MetSettings& s, int ncells, double timehrs, double ramp) {
  for (MetStation& st : s.stations) {
    int pos = st.search_index;
    st.cur_x = series_at(st.times, st.wind_x, timehrs, pos) * ramp;
    pos = st.search_index;
    st.cur_y = series_at(st.times, st.wind_y, timehrs, pos) * ramp;
    st.search_index = pos;
  }
  const int ns = s.met_station_count();
  const bool stress = !s.wind_relative_velocity && !s.tauwindx.empty();
  const double k = s.wind_drag_coefficient;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      double wx = 0.0;
      double wy = 0.0;
      for (int n = 1; n <= ns; ++n) {
        const MetStation& st = s.stations[static_cast<size_t>(n - 1)];
        wx += s.met_station_weight(i, n) * st.cur_x;
        wy += s.met_station_weight(i, n) * st.cur_y;
      }
      s.wndx(i) = wx;
      s.wndy(i) = wy;
      if (stress) {
        const double w = std::hypot(wx, wy);
        const double c = kAirWaterDensity * w * met_drag_coef(w, k);
        s.tauwindx(i) = c * wx;
        s.tauwindy(i) = c * wy;
      }
    }
  });
}

void met_eval(MetSettings& s, const MetStep& x, FlowForcing& fo, Diag& d) {
  if (s.wind_curve_on) wind_curve_eval(s, x.timehrs, x.ramp);
  if (s.pressure_curve_on) pres_curve_eval(s, x.timehrs, x.ramp, x.grav, x.rhow);
  if (s.wind_file_on || s.pressure_file_on)
    windpresfield_eval(s, {x.timehrs, x.ramp, x.grid, x.grid_angle, x.iwet, x.der_coef_a}, d);
  if (s.met_station_on) metsta_eval(s, x.ncells, x.timehrs, x.ramp);
  if (s.pressure_file_on && !s.pressatmdx.empty()) {
    // The gradient acts on the depth of the current iterate, so the assembly takes it apart.
    forcing_pressure_on(fo, x.ncellsD);
    const double r = 1.0 / x.rhow;
    team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
      for (int i = 1; i <= x.ncells; ++i) {
        fo.pres_x(i) = s.pressatmdx(i) * r;
        fo.pres_y(i) = s.pressatmdy(i) * r;
      }
    });
  }
  if (!met_wind_on(s)) return;
  forcing_momentum_on(fo, x.ncellsD);
  if (s.wind_relative_velocity) {
    // The iteration's update puts its drag in afresh: nothing of an earlier step remains.
    s.lag_x.fill(0.0);
    s.lag_y.fill(0.0);
    s.lag_imp.fill(0.0);
    return;
  }
  // The curve's uniform stress wins; otherwise the stations' per-cell stress.
  const bool curve = s.wind_curve_on;
  const bool cells = !curve && !s.tauwindx.empty();
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= x.ncells; ++i) {
      if (curve) {
        fo.mom_x(i) += s.tauwindx_const;
        fo.mom_y(i) += s.tauwindy_const;
      } else if (cells) {
        fo.mom_x(i) += s.tauwindx(i);
        fo.mom_y(i) += s.tauwindy(i);
      }
    }
  });
}

void wind_lagrangian_update(MetSettings& s, const Array1<double>& u, const Array1<double>& v,
                            const Array1<double>* us, const Array1<double>* vs, int ncells,
                            double ramp, FlowForcing& fo) {
  const bool curve = s.wind_curve_on;
  // Stations fill the cell wind as a gridded file does, so they take the same branch.
  const bool cells = !curve && !s.wndx.empty();
  if (!curve && !cells) return;
  const bool stokes = us != nullptr && !us->empty() && vs != nullptr && !vs->empty();
  const double k = s.wind_drag_coefficient;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      const double wx = curve ? s.wndx_const : s.wndx(i);
      const double wy = curve ? s.wndy_const : s.wndy(i);
      const double sx = stokes ? (*us)(i) : 0.0;
      const double sy = stokes ? (*vs)(i) : 0.0;
      const double rx = wx - u(i) + sx;
      const double ry = wy - v(i) + sy;
      const double w = std::hypot(rx, ry);
      // Per unit area: the flow's assembly multiplies the forcing by the cell area.
      const double c = ramp * kAirWaterDensity * w * met_drag_coef(w, k);
      s.met_cell_aux(i) = c;
      const double fx = (sx + wx) * c;
      const double fy = (sy + wy) * c;
      fo.mom_x(i) += fx - s.lag_x(i);
      fo.mom_y(i) += fy - s.lag_y(i);
      fo.mom_imp(i) += c - s.lag_imp(i);
      s.lag_x(i) = fx;
      s.lag_y(i) = fy;
      s.lag_imp(i) = c;
    }
  });
}

}  // namespace kav
