// The forcing of every boundary at the step's time: fluxes, water levels and velocities from
// constants, series, constituents and tidal databases, carried in from the initial state by the
// ramp.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <sstream>

#include "boundary/boundary.h"
#include "core/fatal_error.h"
#include "numerics/time_series_interp.h"
#include "solvers/solve.h"

namespace kav {

namespace {

constexpr int kWeights = 4;

// The window of a series at time t: its weights and degree, the window start kept in `index`.
struct Window {
  std::array<double, kWeights> w{};
  int nfit = -1;
};

Window fit(const Array1<double>& times, int n, double t, int order, int& index) {
  Window win;
  if (n < 1) return win;
  win.nfit =
      plagr_fit(std::span<const double>(&times(1), static_cast<size_t>(n)), t, win.w, order, index);
  return win;
}

// The interpolated value of column j of a (time, cell) table.
double column_sum(const Array2<double>& vals, int j, const Window& win, int index) {
  double s = 0.0;
  for (int k = 0; k <= win.nfit; ++k) s += win.w[static_cast<size_t>(k)] * vals(index + k, j);
  return s;
}

double series_sum(const Array1<double>& vals, const Window& win, int index) {
  double s = 0.0;
  for (int k = 0; k <= win.nfit; ++k) s += win.w[static_cast<size_t>(k)] * vals(index + k);
  return s;
}

double blend(double r, double forcing, double initial) {
  return r * forcing + (1.0 - r) * initial;
}

double at(const Array1<double>& a, int j) {
  return a.size() >= j ? a(j) : 0.0;
}

double flux_now(QStr& q, double t, const Array1<double>& h) {
  switch (q.fluxtype) {
    case 1:
      return q.fluxconst;
    case 3: {
      if (q.nbcells < 1 || q.nrating < 1) return 0.0;
      double d = 0.0;
      for (int j = 1; j <= q.nbcells; ++j) d += h(q.cells(j));
      d /= q.nbcells;
      int index = 0;  // searched afresh: the depth moves both ways
      const Window win = fit(q.rating_wse, q.nrating, d, 1, index);
      return series_sum(q.rating_flux, win, index);
    }
    default: {
      if (q.ntimes < 1) return 0.0;
      const Window win = fit(q.times, q.ntimes, t, q.iorder, q.itime);
      return series_sum(q.fluxes, win, q.itime);
    }
  }
}

// The level a single water-level string prescribes at time t (h) before the ramp, without the
// cells' own adjustment; `itime` is the series' window start.
double h_level(const HStr& s, double t, int& itime) {
  double z = s.wseconst;
  if (s.ntimes >= 1) {
    const Window win = fit(s.times, s.ntimes, t, s.iorder, itime);
    z = series_sum(s.wsevals, win, itime);
  }
  return z + s.wseoffset;
}

// The level of cell j of a string with a level series per cell, before the ramp.
double column_level(const Array2<double>& vals, const Array1<double>& times, int ntimes, int order,
                    double offset, int j, double t, int& itime) {
  const Window win = fit(times, ntimes, t, order, itime);
  return column_sum(vals, j, win, itime) + offset;
}

// The harmonic sum of a tidal-database string at cell j, tn hours from 1 January of the start
// year, before the ramp.
template <class R>
double tdb_level(const R& s, int j, double tn) {
  double z = s.wseoffset;
  for (int k = 1; k <= s.ncon; ++k)
    z += s.wse_amp(j, k) * s.con_nodal(k) *
         std::cos(s.con_speed(k) * tn + s.con_eqarg(k) - s.wse_phase(j, k));
  return z;
}

// The cell that stands for a string: the middle one, the only one of a one-cell string.
int middle_cell(int n) {
  return std::max(1, n / 2);
}

}  // namespace

double bound_tidal_level(const TidStr& t, int j, double timehrs, double time_ref) {
  double s = t.wseoffset;
  for (int k = 1; k <= t.nconst; ++k) {
    const double lag = t.cellphase.dim1() >= j && t.cellphase.dim2() >= k ? t.cellphase(j, k) : 0.0;
    if (t.tidal) {
      const double f = t.nodal.size() >= k ? t.nodal(k) : 1.0;
      const double eq = t.eqarg.size() >= k ? t.eqarg(k) : 0.0;
      s += t.amp(k) * f * std::cos(t.speed(k) * (timehrs + time_ref) + eq - t.phase(k) + lag);
    } else {
      s += t.amp(k) * std::cos(t.speed(k) * timehrs - t.phase(k) + lag);
    }
  }
  return s;
}

void bound_add_wse_head(Boundaries& b, double head) {
  for (TidStr& t : b.tid_str) {
    for (int j = 1; j <= t.wsecell.size(); ++j) t.wsecell(j) += head;
  }
  for (HStr& s : b.h_str) {
    for (int j = 1; j <= s.wsecell.size(); ++j) s.wsecell(j) += head;
  }
}

void bound_eval(Boundaries& b, double timehrs, double ramp, const Array1<double>& h,
                double time_ref) {
  // Nested strings need the wet flags and report through the messages.
  KAV_CHECK(b.nh_str.empty() && b.nhv_str.empty());
  std::ostringstream quiet;
  Diag d;
  d.out = &quiet;
  bound_eval(b, timehrs, ramp, h, time_ref, Array1<int>{}, d);
}

void bound_eval(Boundaries& b, double timehrs, double ramp, const Array1<double>& h,
                double time_ref, const Array1<int>& iwet, Diag& d) {
  const double r = ramp;
  for (QStr& q : b.q_str) q.qflux = r * flux_now(q, timehrs, h);

  for (TidStr& t : b.tid_str) {
    if (t.nbcells < 1) continue;
    if (t.wsecell.size() != t.nbcells) t.wsecell.resize(t.nbcells);
    for (int j = 1; j <= t.nbcells; ++j) {
      const double s = bound_tidal_level(t, j, timehrs, time_ref) + at(t.wseadj, j);
      t.wsecell(j) = blend(r, s, at(t.wseinit, j));
    }
  }

  for (HStr& s : b.h_str) {
    const double z = h_level(s, timehrs, s.itime);
    if (s.wsecell.size() != s.nbcells) s.wsecell.resize(s.nbcells);
    for (int j = 1; j <= s.nbcells; ++j)
      s.wsecell(j) = blend(r, z + at(s.wseadj, j), at(s.wseinit, j));
  }

  for (MhStr& s : b.mh_str) {
    if (s.wsecell.size() != s.nbcells) s.wsecell.resize(s.nbcells);
    for (int j = 1; j <= s.nbcells; ++j) {
      const double z =
          column_level(s.wsevals, s.times, s.ntimes, s.iorder, s.wseoffset, j, timehrs, s.itime);
      s.wsecell(j) = blend(r, z, at(s.wseinit, j));
    }
  }

  for (MhvStr& s : b.mhv_str) {
    for (Array1<double>* a : {&s.wsecell, &s.ucell, &s.vcell})
      if (a->size() != s.nbcells) a->resize(s.nbcells);
    const Window w1 = fit(s.wse_times, s.wse_ntimes, timehrs, s.wse_iorder, s.wse_itime);
    const Window w2 = fit(s.vel_times, s.vel_ntimes, timehrs, s.wse_iorder, s.vel_itime);
    for (int j = 1; j <= s.nbcells; ++j) {
      const double z = column_sum(s.wsevals, j, w1, s.wse_itime) + s.wseoffset;
      s.wsecell(j) = blend(r, z, at(s.wseinit, j));
      s.ucell(j) = blend(r, column_sum(s.uvals, j, w2, s.vel_itime), at(s.uinit, j));
      s.vcell(j) = blend(r, column_sum(s.vvals, j, w2, s.vel_itime), at(s.vinit, j));
    }
  }

  for (NestParent& p : b.nest_parent) {
    nest_read_parent_wse(p, timehrs, d);
    if (p.vel_needed) nest_read_parent_vel(p, timehrs, d);
  }

  for (NhStr& s : b.nh_str) {
    const NestParent& p = b.nest_parent[static_cast<size_t>(s.iparent - 1)];
    nest_bound_wse({p.wse_iorder, &p.wse_ptimes, &p.wse_pvals}, s.stencil, s.cells, iwet, timehrs,
                   s.wse_buf, s.wsecell, s.wse_out, s.wse_rows, d);
    for (int j = 1; j <= s.nbcells; ++j)
      s.wsecell(j) = blend(r, s.wsecell(j) + s.wseoffset, at(s.wseinit, j));
  }

  // The parent's currents are turned from its axes into this grid's.
  for (NhvStr& s : b.nhv_str) {
    const NestParent& p = b.nest_parent[static_cast<size_t>(s.iparent - 1)];
    nest_bound_wse({p.wse_iorder, &p.wse_ptimes, &p.wse_pvals}, s.stencil, s.cells, iwet, timehrs,
                   s.wse_buf, s.wsecell, s.wse_out, s.wse_rows, d);
    for (int j = 1; j <= s.nbcells; ++j)
      s.wsecell(j) = blend(r, s.wsecell(j) + s.wseoffset, at(s.wseinit, j));
    nest_bound_vel({p.vel_iorder, &p.vel_ptimes, &p.u_pvals}, p.v_pvals, s.stencil, s.cells,
                   iwet, timehrs, s.u_buf, s.v_buf, s.ucell, s.vcell, s.vel_out, s.vel_rows, d);
    rotate_vector(s.nbcells, p.vel_rot_angle, s.ucell, s.vcell);
    for (int j = 1; j <= s.nbcells; ++j) {
      s.ucell(j) = blend(r, s.ucell(j), at(s.uinit, j));
      s.vcell(j) = blend(r, s.vcell(j), at(s.vinit, j));
    }
  }

  // Tidal databases always take their nodal corrections.
  const double tn = timehrs + time_ref;
  for (TdbhStr& s : b.tdbh_str) {
    s.wsecell.resize(s.nbcells, s.wseoffset);
    s.wsecell.fill(s.wseoffset);
    for (int j = 1; j <= s.nbcells; ++j)
      s.wsecell(j) = blend(r, tdb_level(s, j, tn), at(s.wseinit, j));
  }

  for (TdbhvStr& s : b.tdbhv_str) {
    s.wsecell.resize(s.nbcells);
    s.ucell.resize(s.nbcells);
    s.vcell.resize(s.nbcells);
    s.wsecell.fill(s.wseoffset);
    s.ucell.fill(0.0);
    s.vcell.fill(0.0);
    for (int j = 1; j <= s.nbcells; ++j) {
      for (int k = 1; k <= s.ncon; ++k) {
        const double a = s.con_speed(k) * tn + s.con_eqarg(k);
        const double f = s.con_nodal(k);
        s.vcell(j) += f * s.v_amp(j, k) * std::cos(a - s.v_phase(j, k));
        s.ucell(j) += f * s.u_amp(j, k) * std::cos(a - s.u_phase(j, k));
      }
      s.wsecell(j) = tdb_level(s, j, tn);
    }
    rotate_vector(s.nbcells, s.vel_rot_angle, s.ucell, s.vcell);
    for (int j = 1; j <= s.nbcells; ++j) {
      s.wsecell(j) = blend(r, s.wsecell(j), at(s.wseinit, j));
      s.ucell(j) = blend(r, s.ucell(j), at(s.uinit, j));
      s.vcell(j) = blend(r, s.vcell(j), at(s.vinit, j));
    }
  }
}

double bound_wse_eval(const Boundaries& b, double time_sec, double ramp, double time_ref) {
  const double t = time_sec / 3600.0;
  const double tn = t + time_ref;
  double sum = 0.0;
  int count = 0;
  // Each string's level at its middle cell, carried in from its initial level by the ramp as the
  // forcing carries it.
  auto add = [&](double f, const Array1<double>& init, int j) {
    sum += blend(ramp, f, at(init, j));
    ++count;
  };
  for (const TidStr& s : b.tid_str) {
    if (s.nbcells < 1) continue;
    const int j = middle_cell(s.nbcells);
    add(bound_tidal_level(s, j, t, time_ref) + at(s.wseadj, j), s.wseinit, j);
  }
  for (const HStr& s : b.h_str) {
    if (s.nbcells < 1) continue;
    const int j = middle_cell(s.nbcells);
    int itime = s.itime;
    add(h_level(s, t, itime) + at(s.wseadj, j), s.wseinit, j);
  }
  for (const MhStr& s : b.mh_str) {
    if (s.nbcells < 1) continue;
    const int j = middle_cell(s.nbcells);
    int itime = s.itime;
    add(column_level(s.wsevals, s.times, s.ntimes, s.iorder, s.wseoffset, j, t, itime), s.wseinit,
        j);
  }
  for (const MhvStr& s : b.mhv_str) {
    if (s.nbcells < 1) continue;
    const int j = middle_cell(s.nbcells);
    int itime = s.wse_itime;
    add(column_level(s.wsevals, s.wse_times, s.wse_ntimes, s.wse_iorder, s.wseoffset, j, t, itime),
        s.wseinit, j);
  }
  // A nested string's level is the one the forcing last gave it, ramp included: it does not
  // depend on the time asked for.
  auto nested = [&](const Array1<double>& cell, const Array1<double>& init, int n) {
    if (n < 1) return;
    const int j = middle_cell(n);
    sum += cell.size() >= j ? cell(j) : at(init, j);
    ++count;
  };
  for (const NhStr& s : b.nh_str) nested(s.wsecell, s.wseinit, s.nbcells);
  for (const NhvStr& s : b.nhv_str) nested(s.wsecell, s.wseinit, s.nbcells);
  for (const TdbhStr& s : b.tdbh_str) {
    if (s.nbcells < 1) continue;
    const int j = middle_cell(s.nbcells);
    add(tdb_level(s, j, tn), s.wseinit, j);
  }
  for (const TdbhvStr& s : b.tdbhv_str) {
    if (s.nbcells < 1) continue;
    const int j = middle_cell(s.nbcells);
    add(tdb_level(s, j, tn), s.wseinit, j);
  }
  return count > 0 ? sum / count : 0.0;
}

}  // namespace kav
