// The wave fields on the flow grid: their start-up, the blending of the two wave times, the next
// records of the wave datasets, and the wave wet/dry pass of each flow step.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "input/input.h"
#include "numerics/loop_threads.h"
#include "operators/smoothing.h"
#include "waves/wave_formulas.h"
#include "waves/waves.h"

namespace kav {

namespace {

constexpr double kTwoPi = 6.2831855;
constexpr double kDeg = 0.017453292;
// A cell without waves keeps this wave length, so that nothing divides by zero.
constexpr double kNoWaveLength = 10.0;

// The fields of one wave time.
struct Level {
  Array1<double>&Whgt, &Wper, &wdiss, &wavestrx, &wavestry, &wunitx, &wunity, &wbrkind;
};

Level level1(WaveFields& w) {
  return {w.Whgt1, w.Wper1, w.wdiss1, w.wavestrx1, w.wavestry1, w.wunitx1, w.wunity1, w.wbrkind1};
}
Level level2(WaveFields& w) {
  return {w.Whgt2, w.Wper2, w.wdiss2, w.wavestrx2, w.wavestry2, w.wunitx2, w.wunity2, w.wbrkind2};
}

void copy_level(const Level& from, Level& to) {
  to.Whgt = from.Whgt;
  to.Wper = from.Wper;
  to.wdiss = from.wdiss;
  to.wavestrx = from.wavestrx;
  to.wavestry = from.wavestry;
  to.wunitx = from.wunitx;
  to.wunity = from.wunity;
  to.wbrkind = from.wbrkind;
}

// A dataset record as it comes from the file turned into the model's fields: the direction into
// the grid-frame unit vector, the dissipation from the file's sign and scale, breaking where it
// exceeds the threshold (and nowhere else), then the smoothing, the dissipation below the threshold
// cleared and the forcing kept where the waves break. Applied once to each record read.
void convert_level(Level& l, const Array1<double>& wang_deg, const WaveDatasetInput& in,
                   const GridGeometry& g, const Array1<int>& iwet, double grid_angle, double rhow) {
  const int n = g.ncellsD;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      l.wdiss(i) = -rhow * l.wdiss(i);
      // Breaking is where this record dissipates: an index left from an earlier record does not
      // carry over.
      l.wbrkind(i) = l.wdiss(i) > in.steer_tol ? 1.0 : 0.0;
      const double a = (wang_deg(i) - grid_angle) * kDeg;
      l.wunitx(i) = std::cos(a);
      l.wunity(i) = std::sin(a);
    }
  });
  for (int it = 0; it < in.breaking_smooth_iter; ++it) {
    for (int i = 1; i <= n; ++i)
      if (iwet(i) == 0) l.wbrkind(i) = 1.0;
    smooth_flowgrid_scal(g, iwet, l.wbrkind, 1);
  }
  if (in.dissipation_smooth_iter > 0)
    smooth_flowgrid_scal(g, iwet, l.wdiss, in.dissipation_smooth_iter);
  if (in.stress_smooth_iter > 0)
    smooth_flowgrid_vec(g, iwet, l.wavestrx, l.wavestry, in.stress_smooth_iter);
  if (in.period_smooth_iter > 0) smooth_flowgrid_scal(g, iwet, l.Wper, in.period_smooth_iter);
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      if (l.wdiss(i) < in.steer_tol) l.wdiss(i) = 0.0;
      l.wavestrx(i) *= l.wbrkind(i);
      l.wavestry(i) *= l.wbrkind(i);
    }
  });
}

enum class Read { done, no_step, no_dataset };

// Reads dataset step `step` into a level; nothing changes when the height has no such step or
// its dataset cannot be opened.
Read read_level(WaveFields& w, Level& l, double& time, const WaveDatasetInput& in,
                const GridGeometry& g, int step, Diag& d) {
  Array1<double> h = l.Whgt;
  double t = time;
  const int status = read_kora_scal_step(g, in.file, in.height, step, t, h, d);
  if (status < 0) return Read::no_dataset;
  if (status == 3) return Read::no_step;
  l.Whgt = h;
  time = t;
  read_kora_scal_step(g, in.file, in.period, step, time, l.Wper, d);
  read_kora_scal_step(g, in.file, in.direction, step, time, w.Wang, d);
  read_kora_scal_step(g, in.file, in.diss, step, time, l.wdiss, d);
  read_kora_vec_step(g, in.file, in.rstress, step, time, l.wavestrx, l.wavestry, d);
  return Read::done;
}

// The current fields from the two wave times at time t, and the grid-frame direction.
void blend(WaveFields& w, double t, bool interpolate, int n) {
  const double t1 = w.wave_time1, t2 = w.wave_time2;
  double f = 0.0;
  if (t <= t1) {
    f = 0.0;
  } else if (t >= t2) {
    f = 1.0;
  } else if (interpolate) {
    f = (t - t1) / (1e-15 - t1 + t2);
  }
  auto mix = [f](double a, double b) { return f == 0.0 ? a : f == 1.0 ? b : a + (b - a) * f; };
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      w.Whgt(i) = mix(w.Whgt1(i), w.Whgt2(i));
      w.Wper(i) = mix(w.Wper1(i), w.Wper2(i));
      w.wavestrx(i) = mix(w.wavestrx1(i), w.wavestrx2(i));
      w.wavestry(i) = mix(w.wavestry1(i), w.wavestry2(i));
      double ux = mix(w.wunitx1(i), w.wunitx2(i));
      double uy = mix(w.wunity1(i), w.wunity2(i));
      w.wdiss(i) = mix(w.wdiss1(i), w.wdiss2(i));
      w.wbrkind(i) = mix(w.wbrkind1(i), w.wbrkind2(i));
      const double len = std::max(std::sqrt(ux * ux + uy * uy), 1e-5);
      ux /= len;
      uy /= len;
      w.wunitx(i) = ux;
      w.wunity(i) = uy;
      w.Wang(i) = std::atan2(uy, ux);
    }
  });
}

void apply_ramp(WaveFields& w, double ramp, int ncells) {
  const double s = ramp >= 1e-10 ? std::sqrt(ramp) : 0.0;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      w.Wper(i) = std::max(w.Wper(i), 1.0);
      w.wavestrx(i) *= ramp;
      w.wavestry(i) *= ramp;
      w.Whgt(i) *= s;
    }
  });
}

}  // namespace

void wave_alloc(WaveFields& w, int ncellsD) {
  const int n = std::max(ncellsD, 0);
  for (Array1<double>* a :
       {&w.Whgt,      &w.Wper,      &w.Wang,     &w.wunitx,  &w.wunity,    &w.wavestrx,
        &w.wavestry,  &w.wdiss,     &w.wbrkind,  &w.Wlen,    &w.Worb,      &w.Worbrep,
        &w.wave_aux1, &w.Whgt1,     &w.Wper1,    &w.wdiss1,  &w.wavestrx1, &w.wavestry1,
        &w.wunitx1,   &w.wunity1,   &w.wbrkind1, &w.Whgt2,   &w.Wper2,     &w.wdiss2,
        &w.wavestrx2, &w.wavestry2, &w.wunitx2,  &w.wunity2, &w.wbrkind2})
    a->resize(n, 0.0);
  // A period and a length of 0 would be divided by before the first exchange sets them.
  for (Array1<double>* a : {&w.Wper, &w.Wper1, &w.Wper2, &w.Wlen}) a->fill(1.0);
  w.on = true;
  w.wave_time1 = w.wave_time2 = 0.0;
  w.steer_cycle = 0;
  w.datasets_ended = false;
}

void wave_const_orbital(WaveFields& w, const WaveSettings& s, double grid_angle, const FlowState& f,
                        int ncells, double grav, Diag& d) {
  const double a = (s.const_wave_direction - grid_angle) * kDeg;
  const double sigma = 2.0 * 3.141592653589793 / s.const_wave_period;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      w.Worb(i) = 0.0;
      w.Worbrep(i) = 0.0;
      w.Wlen(i) = kNoWaveLength;
      // The wave length is found against the current, which is in the grid frame: so is the
      // direction.
      if (s.const_wave_height > 0.0 && f.h(i) > 0.0) {
        w.Wlen(i) = wavelength(d, sigma, a, f.h(i), f.u(i), f.v(i), grav, 0.001);
        w.Worb(i) = wave_orbital_velocity(f.h(i), w.Whgt(i), w.Wper(i), w.Wlen(i));
        w.Worbrep(i) = wave_orbital_velocity_rep(grav, f.h(i), w.Whgt(i), w.Wper(i));
      }
    }
  });
}

void wave_init_constant(WaveFields& w, const WaveSettings& s, double grid_angle, const FlowState& f,
                        int ncells, int ncellsD, double grav, Diag& d) {
  wave_alloc(w, ncellsD);
  const double a = (s.const_wave_direction - grid_angle) * kDeg;
  const double ux = std::cos(a), uy = std::sin(a);
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncellsD; ++i) {
      w.Whgt(i) = s.const_wave_height;
      w.Wper(i) = s.const_wave_period;
      w.Wang(i) = s.const_wave_direction;
      w.wunitx(i) = ux;
      w.wunity(i) = uy;
      // Dummy cells keep the no-wave values, as a cell without depth does.
      w.Worb(i) = 0.0;
      w.Worbrep(i) = 0.0;
      w.Wlen(i) = kNoWaveLength;
    }
  });
  wave_const_orbital(w, s, grid_angle, f, ncells, grav, d);
}

void wave_init_datasets(WaveFields& w, const WaveDatasetInput& in, const GridGeometry& g,
                        const Array1<int>& iwet, double grid_angle, double rhow, double time_sec,
                        double ramp, Diag& d) {
  wave_alloc(w, g.ncellsD);
  const int n = g.ncellsD;
  w.steer_cycle = 1;
  Level l1 = level1(w);
  Level l2 = level2(w);
  read_kora_scal_step(g, in.file, in.height, 1, w.wave_time1, w.Whgt1, d);
  read_kora_scal_step(g, in.file, in.period, 1, w.wave_time1, w.Wper1, d);
  read_kora_scal_step(g, in.file, in.direction, 1, w.wave_time1, w.Wang, d);
  read_kora_scal_step(g, in.file, in.diss, 1, w.wave_time1, w.wdiss1, d);
  read_kora_vec_step(g, in.file, in.rstress, 1, w.wave_time1, w.wavestrx1, w.wavestry1, d);
  w.wave_time2 = std::max(w.wave_time1, time_sec);
  w.wave_time1 = std::min(w.wave_time1, time_sec);
  convert_level(l1, w.Wang, in, g, iwet, grid_angle, rhow);
  blend(w, w.wave_time1, false, n);
  apply_ramp(w, ramp, n);
  wave_ramp_dissipation(w, ramp, n);
  w.steer_cycle = 2;
  if (read_level(w, l2, w.wave_time2, in, g, 2, d) != Read::done) {
    // One step only, or the dataset cannot be opened: the first step holds.
    copy_level(l1, l2);
    w.datasets_ended = true;
    return;
  }
  convert_level(l2, w.Wang, in, g, iwet, grid_angle, rhow);
}

void wave_ramp_dissipation(WaveFields& w, double ramp, int ncellsD) {
  for (int i = 1; i <= ncellsD; ++i) w.wdiss(i) *= ramp;
}

void wave_shift_levels(WaveFields& w) {
  Level l1 = level1(w);
  copy_level(level2(w), l1);
}

void wave_eval(WaveFields& w, bool datasets, const WaveDatasetInput& in, const GridGeometry& g,
               const Array1<int>& iwet, double grid_angle, double rhow, double time_sec,
               double ramp, Diag& d, bool catch_up) {
  while (datasets && !w.datasets_ended && time_sec > w.wave_time2 - 1e-6) {
    Level l2 = level2(w);
    w.wave_time1 = w.wave_time2;
    wave_shift_levels(w);
    const int step = w.steer_cycle + 1;
    const Read r = read_level(w, l2, w.wave_time2, in, g, step, d);
    if (r == Read::done) {
      w.steer_cycle = step;
      convert_level(l2, w.Wang, in, g, iwet, grid_angle, rhow);
    } else if (r == Read::no_step) {
      // Past the last step its fields hold as converted when read: no step is read again, so no
      // conversion is applied twice.
      w.datasets_ended = true;
    }
    if (!catch_up || r == Read::no_dataset) break;
  }
  blend(w, time_sec, in.temporal_interpolation, g.ncellsD);
  apply_ramp(w, ramp, g.ncells);
}

void wave_wetdry(WaveFields& w, FlowState& f, int ncells, const WaveWetDrySettings& s, Diag&) {
  const double grav = s.grav;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      const double h = f.h(i);
      if (!(h > 0.0) || f.iwet(i) != 1) {
        // No waves where there is no water: nothing is divided by a depth of zero.
        w.Whgt(i) = 0.0;
        w.wavestrx(i) = 0.0;
        w.wavestry(i) = 0.0;
        w.Worb(i) = 0.0;
        w.Worbrep(i) = 0.0;
        if (h > 0.0) {
          const double omega = kTwoPi / w.Wper(i);
          w.Wlen(i) = kTwoPi / wave_dispersion_current(w.Wang(i), h, f.u(i), f.v(i), omega).k;
        } else {
          w.Wlen(i) = kNoWaveLength;
        }
        continue;
      }
      const double omega = kTwoPi / w.Wper(i);
      w.Whgt(i) = std::min(w.Whgt(i), 0.88 * h);
      const double k = wave_dispersion_current(w.Wang(i), h, f.u(i), f.v(i), omega).k;
      w.Wlen(i) = kTwoPi / k;
      w.Worb(i) = wave_orbital_velocity(h, w.Whgt(i), w.Wper(i), w.Wlen(i));
      w.Worbrep(i) = wave_orbital_velocity_rep(grav, h, w.Whgt(i), w.Wper(i));
    }
  });
  if (s.transport_velocity) {
    team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
      for (int i = 1; i <= ncells; ++i) {
        const double h = f.h(i);
        const bool wet = h > 0.0 && f.iwet(i) == 1;
        if (s.roller_flux && !wet) w.wave_aux1(i) = 0.0;
        double q = 0.0;
        if (wet) {
          // The volume flux of the waves, E / (rho c), and of the roller, 2 E_r / (rho c).
          const double c = w.Wlen(i) / w.Wper(i);
          double e = grav * 0.0625 * w.Whgt(i) * w.Whgt(i);
          if (s.roller_flux) e += w.wave_aux1(i) / s.rhow;
          q = e / h / c;
        }
        f.us(i) = w.wunitx(i) * q;
        f.vs(i) = w.wunity(i) * q;
      }
    });
  }
  if (s.record_wet) {
    const int n = std::min(ncells, w.iwet_max.size());
    team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i)
        if (f.iwet(i) == 1) w.iwet_max(i) = 1.0;
    });
  }
}

}  // namespace kav
