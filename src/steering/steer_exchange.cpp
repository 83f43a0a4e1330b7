// The transfers of a steering exchange between the flow grid and the wave grid.
#include "steering/steer_exchange.h"

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/fatal_error.h"
#include "core/fortran_format.h"
#include "numerics/loop_threads.h"
#include "operators/smoothing.h"
#include "solvers/solve.h"

namespace kav {

namespace {

constexpr double kFill = -999.0;
constexpr double kDeg = 0.017453292519943295;

// Whether the flow-to-wave interpolation writes wave point (i, j): every point but those beyond
// the flow grid's reach (count -1).
bool reached(const FlowWaveStencil& s, int i, int j) {
  return s.count(s.point(i, j)) != -1;
}

// Steering loops share their cells by size (loop_threads): the exchanges of a small wave grid,
// one of them before the run's first step, enter no parallel region.
template <class F>
void each_wave_cell(int ni, int nj, F f) {
  team_region(loop_threads(ni * nj), [&] {
#pragma omp for schedule(static)
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) f(i, j);
  });
}

void bed_to_wave(SteerState& st, const SteerSettings& s, const SteerFlowFields& f) {
  const int bed = s.flow_to_wave_bed_elevation;
  if (bed != 1 && bed != 2) return;
  KAV_CHECK(st.wav_dep0.dim1() == st.nwavecells && st.wav_dep0.dim2() == st.nwavecells_x);
  const int n = f.zb->size();
  Array1<double> work(n, 0.0);
  if (bed == 1) {
    st.wav_zb = st.wav_dep0;
    for (int c = 1; c <= n; ++c) work(c) = -(*f.zb)(c);
    interp_scal_tel2cart(st.flwav, work, *f.iwet, st.wav_zb, kFill, 2);
    return;
  }
  st.wav_zb.fill(0.0);
  for (int c = 1; c <= n; ++c) work(c) = (*f.zbinit)(c) - (*f.zb)(c);
  interp_scal_tel2cart(st.flwav, work, *f.iwet, st.wav_zb, kFill, 1);
  each_wave_cell(st.nwavecells, st.nwavecells_x,
                 [&](int i, int j) { st.wav_zb(i, j) += st.wav_dep0(i, j); });
}

// The water level handed over. The flow level is formed on the flow grid before it is
// interpolated, and the boundary's change applied only where the interpolation wrote, so that a
// wave cell beyond the flow grid keeps the level it was last given, neither rescaled nor shifted
// again.
void level_to_wave(SteerState& st, const SteerSettings& s, const SteerFlowFields& f, Diag& d) {
  const int ni = st.nwavecells, nj = st.nwavecells_x;
  const int method = s.flow_to_wave_water_elevation;
  if (method == 0) {
    diag_print(d, {"   wse(wave_time,wave_grid) = 0.0 m"});
    st.wav_wse.fill(0.0);
    return;
  }
  if (method == 2) {
    diag_print(d, {"   wse(wave_time,wave_grid) = tide(wave_time) = " +
                   list_real(st.wave_time_aux_b) + " m"});
    st.wav_wse.fill(st.wave_time_aux_b);
    return;
  }
  const double shift = method == 1 ? 0.0 : st.wave_time_aux_b - st.wave_time_aux_a;
  if (method == 1) {
    diag_print(d, {"   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)"});
  } else {
    diag_print(d, {"   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)",
                   "            + tide(wave_time) - tide(flow_time)",
                   "   tide(flow_time) = " + list_real(st.wave_time_aux_a) +
                       " tide(wave_time) = " + list_real(st.wave_time_aux_b) + " m"});
  }
  const int n = f.p->size();
  Array1<double> eta(n, 0.0);
  for (int c = 1; c <= n; ++c) eta(c) = (*f.p)(c)*f.gravinv;
  interp_scal_tel2cart(st.flwav, eta, *f.iwet, st.wav_wse, kFill, 3);
  if (shift != 0.0)
    each_wave_cell(ni, nj, [&](int i, int j) {
      if (reached(st.flwav, i, j) && st.wav_wse(i, j) != kFill) st.wav_wse(i, j) += shift;
    });
}

// The current without the wave flux velocity, turned into the wave grid's frame where the
// interpolation wrote it (a cell beyond the flow grid keeps the vector it was last given, already
// turned).
void current_to_wave(SteerState& st, const SteerSettings& s, const SteerFlowFields& f,
                     double wave_azimuth, Diag& d) {
  const int method = s.flow_to_wave_current_velocity;
  if (method == 0) {
    diag_print(d, {"   vel(wave_time,wave_grid)=0.0"});
    st.wav_u.fill(0.0);
    st.wav_v.fill(0.0);
    return;
  }
  if (method != 1) return;
  diag_print(d, {"   vel(wave_time,wave_grid)=vel(flow_time,flow_grid)"});
  const int n = f.u->size();
  st.flow_ucur.resize(n, 0.0);
  st.flow_vcur.resize(n, 0.0);
  const bool stokes = f.us != nullptr && f.us->size() >= n && f.vs->size() >= n;
  for (int c = 1; c <= n; ++c) {
    st.flow_ucur(c) = (*f.u)(c) - (stokes ? (*f.us)(c) : 0.0);
    st.flow_vcur(c) = (*f.v)(c) - (stokes ? (*f.vs)(c) : 0.0);
  }
  interp_vec_tel2cart(st.flwav, st.flow_ucur, st.flow_vcur, *f.iwet, st.wav_u, st.wav_v, kFill, 1);
  const double th = (f.grid_angle - wave_azimuth) * kDeg;
  const double cs = std::cos(th), sn = std::sin(th);
  each_wave_cell(st.nwavecells, st.nwavecells_x, [&](int i, int j) {
    if (!reached(st.flwav, i, j)) return;
    const double u = st.wav_u(i, j), v = st.wav_v(i, j);
    st.wav_u(i, j) = u * cs - v * sn;
    st.wav_v(i, j) = u * sn + v * cs;
  });
}

void wave_date_lines(long long index, Diag& d) {
  diag_screen(d, "  Wave index = " + fort_i(index, 10));
  if (index <= 10000000) return;
  const DateCode t = parse_date_string(index);
  diag_screen(d, "  Wave date = " + fort_i(t.year, 4) + " " + fort_i(t.month, 2) + " " +
                     fort_i(t.day, 2) + " " + fort_i(t.hour, 2) + " " + fort_i(t.minute, 2) + " " +
                     fort_i(t.second, 2));
}

}  // namespace

void setwave(SteerState& st, const SteerSettings& s, const SteerFlowFields& f, WaveModel& wm,
             Diag& d) {
  const int ni = st.nwavecells, nj = st.nwavecells_x;
  diag_screen(d, "");
  diag_screen(d, " Starting flow-to-wave interpolation");
  // Wet indicator: 1 beyond the flow grid, the mean of the wet stencil cells' indicators inside.
  Array2<double> W(ni, nj, 1.0);
  interp_scal_tel2cart(st.flwav, *f.iwet_max, *f.iwet, W, kFill, 0);
  bed_to_wave(st, s, f);
  level_to_wave(st, s, f, d);
  current_to_wave(st, s, f, wm.wave_azimuth, d);
  const bool take_bed = s.flow_to_wave_bed_elevation > 0;
  each_wave_cell(ni, nj, [&](int i, int j) {
    const double S = st.wav_zb(i, j), U = st.wav_wse(i, j);
    if (f.drying_depth > S + U || W(i, j) < 0.001) {
      W(i, j) = 0.0;
      st.wav_wse(i, j) = 0.0;
      st.wav_dep(i, j) = 1e-5;
      st.wav_u(i, j) = st.wav_v(i, j) = 0.0;
      wm.wave_eta(i, j) = wm.wave_curr_u(i, j) = wm.wave_curr_v(i, j) = 0.0;
    } else {
      st.wav_dep(i, j) = S + U;
      wm.wave_eta(i, j) = U;
      wm.wave_curr_u(i, j) = st.wav_u(i, j);
      wm.wave_curr_v(i, j) = st.wav_v(i, j);
    }
    // The bed is taken over only where the flow model has been wet.
    if (take_bed && W(i, j) > 0.95) wm.wave_grid_aux(i, j) = S;
  });
  diag_screen(d, " Flow-to-wave interpolation complete");
  diag_screen(d, "");
}

void steer_local_cell(int imod, int ni, int nj, int i, int j, int& a, int& b) {
  wave_grid_to_local(imod, ni, nj, i, j, a, b);
}

double steer_turn_angle(int imod, double grid_angle, double wave_azimuth) {
  double th = grid_angle - wave_azimuth;
  if (imod == 1) th -= 90.0;
  if (imod == 2) th -= 180.0;
  if (imod == 3) th += 90.0;
  return th;
}

void interp_scal_cart2tel_wrap(const SteerState& st, const Array2<double>& src,
                               Array1<double>& out) {
  const Array2<int> valid(st.nwavecells, st.nwavecells_x, 1);
  interp_scal_cart2tel(st.wavfl, src, valid, out, kFill, 1);
}

void interp_vec_cart2tel_wrap(const SteerState& st, const Array2<double>& sx,
                              const Array2<double>& sy, Array1<double>& ox, Array1<double>& oy) {
  const Array2<int> valid(st.nwavecells, st.nwavecells_x, 1);
  interp_vec_cart2tel(st.wavfl, sx, sy, valid, ox, oy, kFill, 1);
}

void interp_scal_tel2cart_wrap(const SteerState& st, const Array1<double>& src,
                               const Array1<int>& iwet, Array2<double>& out, int extrap_mode) {
  interp_scal_tel2cart(st.flwav, src, iwet, out, kFill, extrap_mode);
}

void interp_vec_tel2cart_wrap(const SteerState& st, const Array1<double>& sx,
                              const Array1<double>& sy, const Array1<int>& iwet, Array2<double>& ox,
                              Array2<double>& oy, int extrap_mode) {
  interp_vec_tel2cart(st.flwav, sx, sy, iwet, ox, oy, kFill, extrap_mode);
}

void getwave(SteerState& st, const SteerSettings& s, const SteerWaveSettings& ws,
             const WaveModel& wm, WaveFields& wf, Diag& d) {
  const int ni = st.nwavecells, nj = st.nwavecells_x;
  const int imod = wm.result_imod;
  diag_screen(d, " Starting wave-to-flow interpolation");
  diag_screen(d, "  imod=" + fort_i(imod, 3));
  wave_date_lines(wm.wave_spec_date, d);

  // The wave model's fields, read from its working frame in the wave grid's order. They must
  // cover every cell read below before the loop starts: nothing may be thrown from inside a
  // parallel loop, and a wave run that gave no fields (a spectrum file without a whole first
  // record) stops the run here with its reason.
  int amin = 1, bmin = 1, amax = 0, bmax = 0;
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      int a = 0, b = 0;
      steer_local_cell(imod, ni, nj, i, j, a, b);
      amin = std::min(amin, a);
      bmin = std::min(bmin, b);
      amax = std::max(amax, a);
      bmax = std::max(bmax, b);
    }
  auto covers = [&](const auto& f) { return f.dim1() >= amax && f.dim2() >= bmax; };
  auto fits = [&](const Array2<double>& f) { return f.dim1() >= ni && f.dim2() >= nj; };
  const bool given = amin >= 1 && bmin >= 1 && covers(wm.wave_break_flag) && covers(wm.wave_rs_x) &&
                     covers(wm.wave_rs_y) && covers(wm.wave_height) && covers(wm.wave_period) &&
                     covers(wm.wave_dir) && covers(wm.wave_dissip);
  const bool room = fits(st.wav_strx) && fits(st.wav_stry) && fits(st.wav_hgt) &&
                    fits(st.wav_per) && fits(st.wav_unitx) && fits(st.wav_unity) &&
                    fits(st.wav_brkind) && fits(st.wav_diss);
  if (!given || !room)
    diag_error(d, {"The wave model gave no wave fields to the flow model",
                   "  Spectrum file: " + wm.file(kWaveSpec),
                   "  The wave run needs a whole first record in the spectrum file"});
  team_region(loop_threads(ni * nj), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        int a = 0, b = 0;
        steer_local_cell(imod, ni, nj, i, j, a, b);
        const double flag = wm.wave_break_flag(a, b);
        st.wav_strx(i, j) = wm.wave_rs_x(a, b);
        st.wav_stry(i, j) = wm.wave_rs_y(a, b);
        st.wav_hgt(i, j) = wm.wave_height(a, b);
        st.wav_per(i, j) = std::max(wm.wave_period(a, b), 1.0);
        const double dir = wm.wave_dir(a, b) * kDeg;
        st.wav_unitx(i, j) = std::cos(dir);
        st.wav_unity(i, j) = std::sin(dir);
        st.wav_brkind(i, j) = std::max(flag, 0.0);
        st.wav_diss(i, j) = -(wm.wave_dissip(a, b) * ws.rhow * flag);
      }
  });

  if (ws.wave_transport_velocity) wave_mass_flux(st, ws.rhow, ws.grav);
  wave_dissipation(st, ws.rhow, ws.grav);
  each_wave_cell(ni, nj, [&](int i, int j) {
    if (st.wav_diss(i, j) <= s.steer_tol) st.wav_brkind(i, j) = 0.0;
  });
  for (int k = 0; k < s.wave_breaking_smooth_iter; ++k) {
    each_wave_cell(ni, nj, [&](int i, int j) {
      if (st.wav_dep(i, j) <= ws.drying_depth) st.wav_brkind(i, j) = 1.0;
    });
    smooth_wavegrid_scal(st.wav_brkind, 1);
  }
  smooth_wavegrid_scal(st.wav_diss, s.wave_dissipation_smooth_iter);
  smooth_wavegrid_vec(st.wav_strx, st.wav_stry, s.wave_stress_smooth_iter);
  // The forcing acts where the smoothed breaking index reaches, scaled by it.
  each_wave_cell(ni, nj, [&](int i, int j) {
    st.wav_strx(i, j) *= st.wav_brkind(i, j);
    st.wav_stry(i, j) *= st.wav_brkind(i, j);
  });
  smooth_wavegrid_scal(st.wav_per, s.wave_period_smooth_iter);
  if (ws.roller)
    rol_solve(st, ws.roller_settings, ws.grav, ws.rhow, ws.drying_depth, ws.roller_out, d);

  interp_vec_cart2tel_wrap(st, st.wav_strx, st.wav_stry, wf.wavestrx2, wf.wavestry2);
  interp_scal_cart2tel_wrap(st, st.wav_hgt, wf.Whgt2);
  interp_scal_cart2tel_wrap(st, st.wav_per, wf.Wper2);
  interp_vec_cart2tel_wrap(st, st.wav_unitx, st.wav_unity, wf.wunitx2, wf.wunity2);
  interp_scal_cart2tel_wrap(st, st.wav_brkind, wf.wbrkind2);
  interp_scal_cart2tel_wrap(st, st.wav_diss, wf.wdiss2);
  team_region(loop_threads(ws.ncells), [&] {
#pragma omp for schedule(static)
    for (int c = 1; c <= ws.ncells; ++c) {
      wf.Whgt2(c) = std::max(wf.Whgt2(c), 0.0);
      wf.wbrkind2(c) = std::max(wf.wbrkind2(c), 0.0);
      wf.Wper2(c) = std::max(wf.Wper2(c), 1.0);
    }
  });
  const double th = steer_turn_angle(imod, ws.grid_angle, st.frame.azimuth);
  const int n = wf.wavestrx2.size();
  rotate_vector(n, th, wf.wavestrx2, wf.wavestry2);
  rotate_vector(n, th, wf.wunitx2, wf.wunity2);
  diag_screen(d, " Wave-to-flow interpolation complete");
}

}  // namespace kav
