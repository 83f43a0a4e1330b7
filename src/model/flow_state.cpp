// The flow model's state between steps: the fields derived from the water level, the new time
// level made the old one, the forcing of the coming step, and the calls through which a program
// drives the model step by step.
#include <algorithm>
#include <cmath>

#include "model/flow_model.h"
#include "numerics/loop_threads.h"
#include "operators/interp.h"
#include "output/text_output.h"

namespace kav {

namespace {

// The levels that nested strings took in since the last step, appended to their series files.
void write_nest_rows(NestSeriesRows& rows, const std::string& file, double ref_julian, Diag& d) {
  if (rows.start) write_tsd_header(file, rows.title, "Unassigned", rows.nval, 0, ref_julian, d);
  for (size_t k = 0; k < rows.times.size(); ++k)
    write_tsd_record(file, rows.times[k], rows.rows[k], d);
  rows.start = false;
  rows.times.clear();
  rows.rows.clear();
}

void write_nest_series(Boundaries& b, double ref_julian, Diag& d) {
  for (NhStr& s : b.nh_str)
    if (s.wse_out) write_nest_rows(s.wse_rows, s.wse_outfile, ref_julian, d);
  for (NhvStr& s : b.nhv_str) {
    if (s.wse_out) write_nest_rows(s.wse_rows, s.wse_outfile, ref_julian, d);
    if (s.vel_out) write_nest_rows(s.vel_rows, s.vel_outfile, ref_julian, d);
  }
}

// The wave pass: with wave datasets the next records and the blending of the two wave times at
// the step's time, then the wave forcing (a stress per unit area over the density) as momentum
// sources. Dry cells' rows are replaced by the step, so the forcing the wet/dry pass of the waves
// later clears there never acts.
void flow_wave_forcing(FlowModel& m, Diag& d) {
  WaveFields& w = m.waves;
  if (w.datasets || w.steered)
    wave_eval(w, w.datasets, m.wave_input, m.grid, m.flow.iwet, m.grid_settings.grid_angle,
              m.hydro.rhow, m.clock.time_sec, m.clock.ramp, d);
  forcing_momentum_on(m.forcing, m.grid.ncellsD);
  for (int i = 1; i <= m.grid.ncells; ++i) {
    m.forcing.mom_x(i) += w.wavestrx(i);
    m.forcing.mom_y(i) += w.wavestry(i);
  }
  m.forcing.stokes_drag = m.hydro.wave_transport_velocity;
}

}  // namespace

void flow_forcing_eval(FlowModel& m, Diag& d) {
  // The components that give forcing clear it first, then add their parts in the order
  // boundaries, meteorology, waves, structures, so that the sums do not depend on who comes
  // first. With none of them on, the forcing stays as it is, so a caller may set it by hand.
  const bool bound = m.bound.nbndstr() > 0;
  const bool met = met_wind_on(m.met) || m.met.pressure_curve_on || m.met.pressure_file_on;
  const bool waves = m.waves.on;
  if (bound || met || waves) forcing_clear(m.forcing);
  if (bound) {
    bound_eval(m.bound, m.clock.timehrs, m.clock.ramp, m.flow.h, m.clock.bnd_time_ref, m.flow.iwet,
               d);
    write_nest_series(m.bound, m.clock.start_time_ref, d);
    for (size_t n = 0; n < m.bound.q_str.size(); ++n)
      m.links.flux_strings[n].qflux = m.bound.q_str[n].qflux;
  }
  if (met) {
    MetStep ms{m.clock.timehrs, m.clock.ramp,  m.hydro.grav,
               m.hydro.rhow,    m.grid.ncells, m.grid.ncellsD};
    ms.grid = &m.grid;
    ms.grid_angle = m.grid_settings.grid_angle;
    ms.iwet = &m.flow.iwet;
    ms.der_coef_a = &m.der_coef_a;
    met_eval(m.met, ms, m.forcing, d);
    // The inverse-barometer head raises the levels the boundaries have just set for the step.
    if (m.met.pressure_curve_on) bound_add_wse_head(m.bound, m.met.pressure_head);
  }
  if (waves) flow_wave_forcing(m, d);
  // The structures open and close their gates and tell the flow which cells to keep dry.
  if (m.structs.on()) struct_wetdry(m.structs, m.flow, m.grid, struct_inputs(m), m.links);
}

StructStepInputs struct_inputs(const FlowModel& m) {
  StructStepInputs in;
  in.grav = m.hydro.grav;
  in.hmin = m.hydro.hmin;
  in.time_hrs = m.clock.timehrs;
  const TimeScheme ts = flow_time_scheme(m.clock, m.hydro);
  in.dt = ts.dt;
  in.time_levels = ts.time_levels;
  in.a = ts.a;
  in.b = ts.b;
  in.c = ts.c;
  return in;
}

void flow_derive_state(FlowModel& m, Diag& d, DerivedGiven given) {
  GridGeometry& g = m.grid;
  FlowState& f = m.flow;
  HydroSettings& s = m.hydro;
  const Array1<int> iwet_der = f.iwet;  // the wet flags the gradient coefficients were built on
  // The gates open by their schedules at the state's time before the pass, which then keeps dry
  // only the structure cells that the step's own passes keep dry (the set-up built the links
  // with every gate closed, and the first record showed a wet METH-2 gate's cell as dry).
  if (m.structs.on()) struct_wetdry(m.structs, f, g, struct_inputs(m), m.links);
  // A pass that finds every cell dry only decides that ponding is on: the water it would have
  // set aside for dry cells and the fluxes it would have closed belong to the state (a hot start
  // brings both) and are put back before the pass that counts.
  if (given.flags) {
    FlowState probe = f;
    flow_wetdry(probe, s, g, m.links);
    int ndry = 0;
    for (int i = 1; i <= g.ncells; ++i) ndry += 1 - probe.iwet(i);
    if (g.ncells > 0 && ndry == g.ncells) s.water_ponding = true;
    // The file holds the active cells; the dummy cells take the flags the pass gives them (a
    // wall dry), as the step before had them.
    for (int i = g.ncells + 1; i <= g.ncellsD; ++i) f.iwet(i) = probe.iwet(i);
  } else {
    const Array1<double> hdry_before = f.hdry;
    const Array2<double> flux_before = f.flux;
    flow_wetdry(f, s, g, m.links);
    int ndry = 0;
    for (int i = 1; i <= g.ncells; ++i) ndry += 1 - f.iwet(i);
    if (g.ncells > 0 && ndry == g.ncells) {
      s.water_ponding = true;
      f.hdry = hdry_before;
      f.flux = flux_before;
      flow_wetdry(f, s, g, m.links);
    }
  }
  if (!given.dry_water) {
    for (int i = 1; i <= g.ncells; ++i)
      if (f.iwet(i) == 0) f.hdry(i) = std::max(f.p(i) * s.gravinv - g.zb(i), 0.0);
  }
  // A closed basin is all dry until ponding is switched on: the wet-only gradient coefficients
  // must follow the flags the state has, or every gradient taken with them stays zero.
  der_coef_update(m.der, g, m.c2f, f.iwet, iwet_der, m.der_coef_b, d);
  f.iwet1 = f.iwet;
  for (int i = 1; i <= g.ncellsD; ++i)
    f.eta(i) = f.p(i) * s.gravinv * f.iwet(i) - (1 - f.iwet(i)) * 999.0;
  if (s.water_balance) {
    f.hinit = f.h;
    for (double& h : f.hinit) h = std::max(h, s.hmin);
  }
  const Array2<double> zbk_given = given.face_bed ? g.zbk : Array2<double>{};
  flow_bed_slopes(m);
  if (given.face_bed) {
    // The active cells' faces as given, and a dummy cell's face as its cell's.
    for (int i = 1; i <= g.ncells; ++i)
      for (int k = 1; k <= g.ncface(i); ++k) {
        g.zbk(k, i) = zbk_given(k, i);
        const int nb = g.cell2cell(k, i);
        if (nb > g.ncells) g.zbk(g.kface_nb(k, i), nb) = zbk_given(k, i);
      }
  }
  if (given.gradients) {
    const Array1<double> dux = f.dux, duy = f.duy, dvx = f.dvx, dvy = f.dvy;
    const Array1<double> dpx = f.dpx, dpy = f.dpy;
    flow_grad_interp(f, g, m.c2f, m.der_coef_b, m.der.limiter, s.skewness_correction, s.gravinv,
                     s.hmin, &m.links);
    f.dux = dux;
    f.duy = duy;
    f.dvx = dvx;
    f.dvy = dvy;
    if (given.pressure_gradient) {
      f.dpx = dpx;
      f.dpy = dpy;
    }
  } else {
    flow_grad_interp(f, g, m.c2f, m.der_coef_b, m.der.limiter, s.skewness_correction, s.gravinv,
                     s.hmin, &m.links);
  }
  if (!given.fluxes) flow_convflux(f, g, m.c2f);
  // Fluxes read stand as the step left them: the boundaries' given fluxes are those of the
  // clock at the set-up, not of the step.
  const Array2<double> flux_given = given.fluxes ? f.flux : Array2<double>{};
  bound_flux_faces(m.bound, f, g, m.forcing.face_flux);
  flow_given_fluxes(f, g, m.forcing);
  if (given.fluxes) f.flux = flux_given;
  const Array1<double> vis = f.vis;
  const Array2<double> visk = f.visk;
  flow_friction_eddyvis(m);
  if (given.viscosity) {
    f.vis = vis;
    for (int i = 1; i <= g.ncells; ++i)
      for (int k = 1; k <= visk.dim1(); ++k) f.visk(k, i) = visk(k, i);
  }
}

void flow_bed_slopes(FlowModel& m) {
  GridGeometry& g = m.grid;
  if (g.dzbx.size() != g.ncellsD) g.dzbx.resize(g.ncellsD);
  if (g.dzby.size() != g.ncellsD) g.dzby.resize(g.ncellsD);
  // Reconstruction starts from the slopes held: from none, so that the slopes do not depend on
  // how often they were taken before.
  g.dzbx.fill(0.0);
  g.dzby.fill(0.0);
  der_grad_eval(g, m.der_coef_a, 0, g.zb, g.dzbx, g.dzby);
  if (g.zbk.dim1() != g.nmaxfaces || g.zbk.dim2() != g.ncellsD)
    g.zbk.resize(g.nmaxfaces, g.ncellsD);
  // The bed at a face is the ground's, whatever water lies on either side: every cell counts as
  // wet here. With the wet flags of the moment a mesh face between a wet and a dry cell added the
  // wet side's slope to the value already interpolated between the two beds, so that the faces
  // along the shoreline of the start (or of a sediment step) kept a sill or a pit, above or below
  // both their cells, for the rest of the run.
  const Array1<int> all_wet(g.ncellsD, 1);
  interp_scal_cell2face(g, m.c2f, all_wet, m.hydro.skewness_correction, g.zb, face_linear, g.zbk,
                        g.dzbx, g.dzby);
}

void flow_update(FlowModel& m) {
  m.clock.dt_prev = m.clock.dt;
  FlowState& f = m.flow;
  const int n = m.grid.ncellsD;
  if (f.u.size() < n || f.u1.size() < n) return;  // no flow state (a clock-only run)
  const bool three_levels = m.hydro.implicit_weighting_factor > 1e-4;
  const bool clear_correction = m.hydro.solution_scheme == 0;
  const int nf = f.flux.dim1();
  const GridGeometry& g = m.grid;
  const double grav = m.hydro.grav;
  team_region(loop_threads(n), [&] {
    if (three_levels) {
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        f.u2(i) = f.u1(i);
        f.v2(i) = f.v1(i);
        f.p2(i) = f.p1(i);
        f.h2(i) = f.h1(i);
        // A cell that was dry held the water it kept, at rest, not the level it followed: that
        // level lies anywhere below its bed, and a cell that wet since would take the rise from
        // it as the trend of its level and of the water it holds.
        if (i <= g.ncells && f.iwet1(i) == 0) {
          f.u2(i) = f.v2(i) = 0.0;
          f.p2(i) = grav * (g.zb(i) + f.hdry(i));
          f.h2(i) = f.hdry(i);
        }
      }
      // The implicit barrier of the loop: no level is overwritten before it has been saved.
    }
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      f.u1(i) = f.u(i);
      f.v1(i) = f.v(i);
      f.p1(i) = f.p(i);
      f.h1(i) = f.h(i);
      f.iwet1(i) = f.iwet(i);
      for (int k = 1; k <= nf; ++k) f.flux1(k, i) = f.flux(k, i);
      if (clear_correction) {
        f.pp(i) = 0.0;
        f.dppx(i) = 0.0;
        f.dppy(i) = 0.0;
      }
    }
  });
  if (m.sed.calc_sediment_transport) sed_update(m, three_levels);
  if (m.sal.calc_salinity && m.sal_state.sal.size() >= n) sal_update(m.sal_state, three_levels);
}

void flow_make_1d(FlowModel& m) {
  const GridGeometry& g = m.grid;
  FlowState& f = m.flow;
  if (!m.hydro.make_flow_1d || g.grid_type != 0 || g.idfull2active.size() < g.ncellx * g.ncelly) {
    return;
  }
  for (int i = 1; i <= g.ncellx; ++i) {
    double su = 0.0, sv = 0.0, sp = 0.0;
    int n = 0;
    for (int j = 1; j <= g.ncelly; ++j) {
      const int c = g.idfull2active((j - 1) * g.ncellx + i);
      if (c < 1) continue;
      su += f.u(c);
      sv += f.v(c);
      sp += f.p(c);
      ++n;
    }
    // A column with inactive cells is averaged over its active ones, so that cells outside
    // the grid do not count as still water.
    if (n == 0) continue;
    const double um = su / n, vm = sv / n, pm = sp / n;
    const double speed = std::sqrt(um * um + vm * vm);
    for (int j = 1; j <= g.ncelly; ++j) {
      const int c = g.idfull2active((j - 1) * g.ncellx + i);
      if (c < 1) continue;
      f.u(c) = um;
      f.v(c) = vm;
      f.p(c) = pm;
      f.uv(c) = speed;
    }
  }
}

void flow_dealloc(FlowModel& m) {
  hydro_dealloc(m.flow);
}

void flow_set_level(FlowModel& m, Diag& d, const std::function<double(double, double)>& eta) {
  FlowState& f = m.flow;
  const GridGeometry& g = m.grid;
  for (int i = 1; i <= g.ncells; ++i) {
    f.p(i) = m.hydro.grav * eta(g.x(i), g.y(i));
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb > g.ncells) f.p(nb) = f.p(i);
    }
  }
  flow_derive_state(m, d);
  flow_update(m);
}

void flow_advance(FlowModel& m, Diag& d) {
  flow_timestep(m.clock, d, m.solvers.solver_status, m.solvers.residual[0], m.hydro.pres_target_res,
                m.hydro.implicit_weighting_factor);
  solve_new_step(m.solvers);
  flow_forcing_eval(m, d);
  flow_imp(m, d);
  if (m.sed.calc_sediment_transport) sed_imp(m, d);
  if (m.sal.calc_salinity) sal_imp(m, d);
  flow_update(m);
}

double flow_volume(const FlowModel& m) {
  const FlowState& f = m.flow;
  const GridGeometry& g = m.grid;
  double v = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    const double depth = f.iwet(i) == 1 ? f.p(i) * m.hydro.gravinv - g.zb(i) : f.hdry(i);
    v += depth * g.areap(i);
  }
  return v;
}

}  // namespace kav
