// Boundary terms of the momentum and pressure-correction equations: the strings of every type,
// dry cells, walls and the cross-shore strings.
#include <algorithm>
#include <cmath>

#include "boundary/boundary.h"
#include "flow/convection.h"
#include "flow/friction.h"
#include "numerics/loop_threads.h"

namespace kav {

namespace {

// Boundary faces take the upwind weighting whatever the run's convection scheme.
double face_coef(const FlowState& f, const GridGeometry& g, int k, int i) {
  return conv_upwind(f.visk(k, i) * f.hk(k, i) * g.dsxy(k, i), f.flux(k, i));
}

// The face-normal velocity that carries the face's flux; a face without area carries none.
double flux_velocity(const FlowState& f, const GridGeometry& g, int k, int i) {
  const double area = g.ds(k, i) * f.hk(k, i);
  return area > 1e-12 ? f.flux(k, i) / area : 0.0;
}

// The ghost keeps the boundary cell's unit discharge. A ghost without depth would make it
// unbounded, so its depth is taken at least hmin (the depth every wet cell has).
double carry_over(const FlowState& f, int i, int gh, double phi, double hmin) {
  return f.iwet(i) * phi * f.h(i) / std::max(f.h(gh), hmin);
}

enum class Facing { y_normal, x_normal, oblique };
Facing facing(const GridGeometry& g, int k, int i) {
  if (std::fabs(g.fny(k, i)) > 0.9999) return Facing::y_normal;
  if (std::fabs(g.fnx(k, i)) > 0.9999) return Facing::x_normal;
  return Facing::oblique;
}

// The ghost velocities and sources of a water-level face; un and ut are the ghost values for
// the normal component of an axis-aligned face and the flux velocity.
void wse_face(FlowState& f, const GridGeometry& g, int k, int i, double normal_ghost, double hmin) {
  const int gh = g.cell2cell(k, i);
  const double a = face_coef(f, g, k, i);
  const double un = flux_velocity(f, g, k, i);
  switch (facing(g, k, i)) {
    case Facing::y_normal:
      f.u(gh) = carry_over(f, i, gh, f.u(i), hmin);
      f.v(gh) = normal_ghost;
      f.sv(i) += f.v(gh) * a;
      break;
    case Facing::x_normal:
      f.u(gh) = normal_ghost;
      f.v(gh) = carry_over(f, i, gh, f.v(i), hmin);
      f.su(i) += f.u(gh) * a;
      break;
    case Facing::oblique:
      f.u(gh) = g.fnx(k, i) * un;
      f.v(gh) = g.fny(k, i) * un;
      f.su(i) += f.u(gh) * a;
      f.sv(i) += f.v(gh) * a;
      break;
  }
  f.sp(i) -= a;
  f.acoef(k, i) = 0.0;
}

// The dry-cell rows and wall friction of every active cell.
void cell_pass(FlowState& f, const GridGeometry& g, const BoundTermInputs& in) {
  const bool walls = in.wall.on;
  const Array1<double>* rough = in.norm_rough;
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncells; ++i) {
      if (f.iwet(i) == 0) {
        f.u(i) = f.v(i) = 0.0;
        f.su(i) = f.sv(i) = 0.0;
        f.sp(i) = f.spu(i) = f.spv(i) = -1.0;
        continue;
      }
      f.spu(i) = f.spv(i) = f.sp(i);
      if (!walls) continue;
      const double z0 = in.wall.factor * (rough == nullptr || rough->empty() ? 0.0 : (*rough)(i));
      for (int k = 1; k <= g.ncface(i); ++k) {
        if (f.iwet(g.cell2cell(k, i)) != 0) continue;
        const double fnx = g.fnx(k, i);
        const double fny = g.fny(k, i);
        const double area = f.hk(k, i) * g.ds(k, i);
        if (std::fabs(fny) > 0.999) {
          f.spu(i) -= fric_cd_loglaw(std::fabs(g.ry(k, i)), z0) * std::fabs(f.u(i)) * area;
        } else if (std::fabs(fnx) > 0.999) {
          f.spv(i) -= fric_cd_loglaw(std::fabs(g.rx(k, i)), z0) * std::fabs(f.v(i)) * area;
        } else {
          const double c = fric_cd_loglaw(std::hypot(g.rx(k, i), g.ry(k, i)), z0);
          const double un = fnx * f.u(i) + fny * f.v(i);
          const double ut = std::hypot(f.u(i) - fnx * un, f.v(i) - fny * un);
          f.spu(i) -= c * ut * area;
          f.spv(i) -= c * ut * area;
        }
      }
    }
  });
}

// The faces of the cross-shore strings whose conditions by the signs of this iteration's fluxes
// (the imposed velocity where water enters, the held level where it leaves) differ from the
// iteration before: the count the debug mode shows. Bit 4 marks a face counted in the iteration.
void cs_count_flip(CsStr& c, int j, bool by_sign, int bit) {
  if (c.cssign.size() != c.nbcells) c.cssign = Array1<int>(c.nbcells, 0);
  const int was = c.cssign(j);
  const int now = by_sign ? (was | bit) : (was & ~bit);
  c.cssign(j) = now;
  if ((now & bit) != (was & bit) && (was & 4) == 0) {
    c.csflips += 1;
    c.cssign(j) |= 4;
  }
}

// The cross-shore faces: the solved normal velocity at inflow, zero gradient otherwise.
void cs_terms(Boundaries& b, FlowState& f, const GridGeometry& g, double hmin, int flow_iter) {
  for (CsStr& c : b.cs_str) {
    c.csflips = 0;
    for (int j = 1; j <= c.nbcells; ++j) {
      const int i = c.cells(j);
      const int k = c.faces(j);
      const int gh = g.cell2cell(k, i);
      // Each face keeps through the step the condition that the sign of its flux gives in the
      // step's first outer iteration: a face whose flux is near zero or turns over while the
      // flow spins up would otherwise swap between the imposed velocity and the held level from
      // one iteration to the next, and the outer iteration would stop contracting.
      cs_count_flip(c, j, f.flux(k, i) < 0.0, 1);
      if (c.csinflow.size() != c.nbcells) c.csinflow = Array1<int>(c.nbcells, 0);
      if (flow_iter <= 1) c.csinflow(j) = f.flux(k, i) < 0.0 ? 1 : 0;
      const bool inflow = c.csinflow(j) != 0;
      if (f.iwet(i) == 0) continue;
      const double a = face_coef(f, g, k, i);
      const int dir = g.idirface(k, i);
      if (dir == 2 || dir == 4) {
        f.u(gh) = c.csu(j);
        if (inflow) {
          f.su(i) += a * c.csu(j);
          f.spu(i) -= a;
        } else {
          f.u(gh) = carry_over(f, i, gh, f.u(i), hmin);
        }
        f.v(gh) = carry_over(f, i, gh, f.v(i), hmin);
      } else {
        f.v(gh) = c.csv(j);
        if (inflow) {
          f.sv(i) += a * c.csv(j);
          f.spv(i) -= a;
        } else {
          f.v(gh) = carry_over(f, i, gh, f.v(i), hmin);
        }
        f.u(gh) = carry_over(f, i, gh, f.u(i), hmin);
      }
      f.acoef(k, i) = 0.0;
    }
  }
}

// The level a water-level string holds: corrected for the along-boundary set-up when on.
template <class R>
const Array1<double>& held_level(R& r, FlowState& f, const GridGeometry& g,
                                 const BoundTermInputs& in) {
  if (!r.wsecorr_on) return r.wsecell;
  if (r.wsecorr.size() != r.nbcells) r.wsecorr.resize(r.nbcells);
  bound_wse_correct(r.nbcells, r.cells, r.faces, r.wsecell, r.wsecorr, g, f.h, in);
  return r.wsecorr;
}

// The opposite interior faces of a cross-shore face: by face number on a four-face cell whose
// face numbers are its directions, else by direction code.
double opposite_coef(const FlowState& f, const GridGeometry& g, int k, int i) {
  const int want = idir_opposite[g.idirface(k, i)];
  double A = 0.0;
  for (int m = 1; m <= g.ncface(i); ++m) {
    if (g.idirface(m, i) == want) A += f.acoef(m, i);
  }
  return A;
}

}  // namespace

namespace {

double pressure_force(const Array1<double>* p, const BoundTermInputs& in, int i) {
  if (p == nullptr || p->empty() || in.depth == nullptr || in.depth->empty()) return 0.0;
  return -(*p)(i) * (*in.depth)(i);
}

double at(const Array1<double>* a, int i) {
  return a == nullptr || a->empty() ? 0.0 : (*a)(i);
}

// The quasi-3D row of one component: minus ramp times d/dx of ddx plus d/dy of ddy.
double q3d_force(const BoundTermInputs& in, int i, const Array1<double>* ddx,
                 const Array1<double>* ddy) {
  if (!in.q3d || in.der_coef_b == nullptr) return 0.0;
  double div = 0.0;
  if (ddx != nullptr && !ddx->empty()) div += der_gradx_cell(*in.der_coef_b, i, *ddx);
  if (ddy != nullptr && !ddy->empty()) div += der_grady_cell(*in.der_coef_b, i, *ddy);
  return -in.ramp * div;
}

// One component of the forcing: mom the momentum source, cur and stokes the current and mass-flux
// velocity of the component, unit the wave direction's component, q3d_dx and q3d_dy the quasi-3D
// terms differentiated along x and y, pres the pressure gradient.
double force_component(const BoundTermInputs& in, int i, const Array1<double>* mom,
                       const Array1<double>* cur, const Array1<double>* stokes,
                       const Array1<double>* unit, const Array1<double>* q3d_dx,
                       const Array1<double>* q3d_dy, const Array1<double>* pres) {
  double f = at(mom, i);
  if (in.waves.waves) {
    if (in.streaming) {
      const double tau =
          fric_wave_term(in.rhow, at(in.waves.worbrep, i), at(in.waves.wper, i), at(in.wlen, i));
      f += tau * at(unit, i) / in.rhow;
    }
    f += q3d_force(in, i, q3d_dx, q3d_dy);
    const double area = at(in.areap, i);
    if (in.fric_area != nullptr && area > 0.0) f += at(in.fric_area, i) * at(stokes, i) / area;
  }
  // The momentum source holds the relative wind's (wind + us) c; the current's part is implicit.
  f -= at(in.wind_drag, i) * at(cur, i);
  return f + pressure_force(pres, in, i);
}

}  // namespace

double bound_force_x(const BoundTermInputs& in, int i) {
  return force_component(in, i, in.force_x, in.u, in.us, in.wunitx, in.q3d_c, in.q3d_b, in.pres_x);
}

double bound_force_y(const BoundTermInputs& in, int i) {
  return force_component(in, i, in.force_y, in.v, in.vs, in.wunity, in.q3d_b, in.q3d_a, in.pres_y);
}

void bound_uv_flux(int n, const Array1<int>& cells, const Array1<int>& faces, FlowState& f,
                   const GridGeometry& g) {
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j);
    const int k = faces(j);
    const int gh = g.cell2cell(k, i);
    const double a = face_coef(f, g, k, i);
    f.su(i) += f.u(gh) * a;
    f.sv(i) += f.v(gh) * a;
    f.sp(i) -= a;
    f.acoef(k, i) = 0.0;
  }
}

void bound_uv_wse(int n, const Array1<int>& cells, const Array1<int>& faces, FlowState& f,
                  const GridGeometry& g, double hmin) {
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j);
    const int k = faces(j);
    const double un = flux_velocity(f, g, k, i);
    const double normal = (facing(g, k, i) == Facing::y_normal ? g.fny(k, i) : g.fnx(k, i)) * un;
    wse_face(f, g, k, i, normal, hmin);
  }
}

void bound_uv_wse_single(int n, const Array1<int>& cells, const Array1<int>& faces, FlowState& f,
                         const GridGeometry& g, double damping, const BoundTermInputs& in) {
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j);
    const int k = faces(j);
    const int gh = g.cell2cell(k, i);
    const double un = flux_velocity(f, g, k, i);
    if (in.mesh) {
      const double a = face_coef(f, g, k, i);
      f.u(gh) = g.fnx(k, i) * un;
      f.v(gh) = g.fny(k, i) * un;
      f.su(i) += f.u(gh) * a;
      f.sv(i) += f.v(gh) * a;
      f.sp(i) -= a;
      f.acoef(k, i) = 0.0;
      continue;
    }
    const Facing fc = facing(g, k, i);
    double normal = (fc == Facing::y_normal ? g.fny(k, i) : g.fnx(k, i)) * un;
    if (damping >= 1e-6 && f.flux(k, i) <= 0.0 && fc != Facing::oblique) {
      const double cf = in.cfrict == nullptr || in.cfrict->empty() ? 0.0 : (*in.cfrict)(i);
      const double den = cf * f.uv(i) + damping;
      const double cor = f.fc.empty() ? 0.0 : f.fc(i);
      const double wsx = f.us.empty() ? 0.0 : f.us(i);
      const double wsy = f.vs.empty() ? 0.0 : f.vs(i);
      const double vis = f.vis.empty() ? 0.0 : f.vis(i);
      if (fc == Facing::y_normal) {
        const double dvisc = in.der_coef_b ? der_gradx_cell(*in.der_coef_b, i, f.dvx) : 0.0;
        normal =
            (bound_force_y(in, i) + f.h(i) * (-cor * f.u(i) - f.dpy(i) - vis * dvisc)) / den + wsy;
      } else {
        const double dvisc = in.der_coef_b ? der_grady_cell(*in.der_coef_b, i, f.dux) : 0.0;
        normal =
            (bound_force_x(in, i) + f.h(i) * (cor * f.v(i) - f.dpx(i) - vis * dvisc)) / den + wsx;
      }
    }
    wse_face(f, g, k, i, normal, in.hmin);
  }
}

void bound_uv_vel(int n, const Array1<int>& cells, const Array1<int>& faces,
                  const Array1<double>& ubnd, const Array1<double>& vbnd, FlowState& f,
                  const GridGeometry& g, double hmin) {
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j);
    const int k = faces(j);
    const int gh = g.cell2cell(k, i);
    // A cell without a current to impose (NaN: a nested parent with none there) lets the water
    // in with the cell's own current, as it lets it out.
    if (f.flux(k, i) < 0.0 && !std::isnan(ubnd(j))) {
      const double a = face_coef(f, g, k, i);
      f.u(gh) = ubnd(j) * f.iwet(i);
      f.v(gh) = vbnd(j) * f.iwet(i);
      f.su(i) += f.u(gh) * a;
      f.sv(i) += f.v(gh) * a;
      f.sp(i) -= a;
    } else {
      f.u(gh) = carry_over(f, i, gh, f.u(i), hmin);
      f.v(gh) = carry_over(f, i, gh, f.v(i), hmin);
    }
    f.acoef(k, i) = 0.0;
  }
}

void bound_uv(Boundaries& b, FlowState& f, const GridGeometry& g, const BoundTermInputs& in) {
  for (const QStr& q : b.q_str) bound_uv_flux(q.nbcells, q.cells, q.faces, f, g);
  for (const TidStr& t : b.tid_str) bound_uv_wse(t.nbcells, t.cells, t.faces, f, g, in.hmin);
  for (const HStr& h : b.h_str)
    bound_uv_wse_single(h.nbcells, h.cells, h.faces, f, g, b.boundary_velocity_damping, in);
  for (const MhStr& m : b.mh_str) bound_uv_wse(m.nbcells, m.cells, m.faces, f, g, in.hmin);
  for (const MhvStr& m : b.mhv_str)
    bound_uv_vel(m.nbcells, m.cells, m.faces, m.ucell, m.vcell, f, g, in.hmin);
  for (const NhStr& m : b.nh_str) bound_uv_wse(m.nbcells, m.cells, m.faces, f, g, in.hmin);
  for (const NhvStr& m : b.nhv_str)
    bound_uv_vel(m.nbcells, m.cells, m.faces, m.ucell, m.vcell, f, g, in.hmin);
  for (const TdbhStr& m : b.tdbh_str) bound_uv_wse(m.nbcells, m.cells, m.faces, f, g, in.hmin);
  for (const TdbhvStr& m : b.tdbhv_str)
    bound_uv_vel(m.nbcells, m.cells, m.faces, m.ucell, m.vcell, f, g, in.hmin);
  cell_pass(f, g, in);
  if (!b.cs_str.empty()) {
    bound_cs_velocity(b, f, g, in);
    cs_terms(b, f, g, in.hmin, in.flow_iter);
  }
}

void bound_cs_outflow_ghosts(Boundaries& b, FlowState& f, const GridGeometry& g, double hmin) {
  for (const CsStr& c : b.cs_str) {
    for (int j = 1; j <= c.nbcells; ++j) {
      const int i = c.cells(j);
      const int k = c.faces(j);
      const bool inflow = c.csinflow.size() == c.nbcells ? c.csinflow(j) != 0 : f.flux(k, i) < 0.0;
      if (f.iwet(i) == 0 || inflow) continue;
      const int gh = g.cell2cell(k, i);
      f.u(gh) = carry_over(f, i, gh, f.u(i), hmin);
      f.v(gh) = carry_over(f, i, gh, f.v(i), hmin);
    }
  }
}

namespace {

// The correction of a face flux by the jump of the pressure correction across it, on both sides.
void correct_face(FlowState& f, const GridGeometry& g, int i, int k, double coef) {
  const int gh = g.cell2cell(k, i);
  f.flux(k, i) -= (f.pp(gh) - f.pp(i)) * coef;
  f.flux(g.kface_nb(k, i), gh) = -f.flux(k, i);
}

}  // namespace

void bound_cs_correct_fluxes(const Boundaries& b, FlowState& f, const GridGeometry& g) {
  for (const CsStr& c : b.cs_str) {
    if (c.cscoef.size() != c.nbcells) continue;
    for (int j = 1; j <= c.nbcells; ++j) {
      if (c.cscoef(j) != 0.0) correct_face(f, g, c.cells(j), c.faces(j), c.cscoef(j));
    }
  }
}

void bound_wse_correct_fluxes(const Boundaries& b, FlowState& f, const GridGeometry& g) {
  // A dry cell's row ties its level to its neighbours' and moves no water.
  for (const Boundaries::HeldFace& h : b.wse_held) {
    if (h.coef != 0.0 && f.iwet(h.cell) == 1) correct_face(f, g, h.cell, h.face, h.coef);
  }
}

bool bound_cs_unit_sources(const CsStr& c, Array1<double>& su) {
  su.fill(0.0);
  bool any = false;
  if (c.cscoef.size() != c.nbcells) return false;
  for (int j = 1; j <= c.nbcells; ++j) {
    if (c.cscoef(j) == 0.0) continue;
    su(c.cells(j)) += c.cscoef(j);
    any = true;
  }
  return any;
}

void bound_cs_follow_first_cell(const Boundaries& b, FlowState& f, const GridGeometry& g,
                                const std::vector<int>& strings,
                                const std::vector<Array1<double>>& response) {
  const size_t n = strings.size();
  if (n == 0) return;
  // (I - R) d = pp at the first cells, R(s, t) the response of string s's first cell to a
  // unit rise of string t's levels; a handful of strings, by elimination with pivoting.
  std::vector<double> M(n * n), d(n);
  for (size_t s = 0; s < n; ++s) {
    const int c1 = b.cs_str[static_cast<size_t>(strings[s])].cells(1);
    d[s] = f.pp(c1);
    for (size_t t = 0; t < n; ++t) M[s * n + t] = (s == t ? 1.0 : 0.0) - response[t](c1);
  }
  for (size_t k = 0; k < n; ++k) {
    size_t piv = k;
    for (size_t r = k + 1; r < n; ++r)
      if (std::fabs(M[r * n + k]) > std::fabs(M[piv * n + k])) piv = r;
    // A string whose first cell answers its own rise in full has no level of its own to find:
    // it keeps the level of the iteration before.
    if (!(std::fabs(M[piv * n + k]) > 1e-6)) return;
    if (piv != k) {
      for (size_t t = 0; t < n; ++t) std::swap(M[k * n + t], M[piv * n + t]);
      std::swap(d[k], d[piv]);
    }
    for (size_t r = k + 1; r < n; ++r) {
      const double q = M[r * n + k] / M[k * n + k];
      for (size_t t = k; t < n; ++t) M[r * n + t] -= q * M[k * n + t];
      d[r] -= q * d[k];
    }
  }
  for (size_t k = n; k-- > 0;) {
    for (size_t t = k + 1; t < n; ++t) d[k] -= M[k * n + t] * d[t];
    d[k] /= M[k * n + k];
  }
  for (size_t t = 0; t < n; ++t) {
    for (int i = 1; i <= g.ncells; ++i) f.pp(i) += d[t] * response[t](i);
    const CsStr& c = b.cs_str[static_cast<size_t>(strings[t])];
    for (int j = 1; j <= c.nbcells; ++j) {
      if (c.cscoef(j) == 0.0) continue;
      f.pp(g.cell2cell(c.faces(j), c.cells(j))) += d[t];
    }
  }
}

void bound_pp_wse(int n, const Array1<int>& cells, const Array1<int>& faces,
                  const Array1<double>& wse, FlowState& f, const GridGeometry& g, double grav) {
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j);
    const int k = faces(j);
    const int gh = g.cell2cell(k, i);
    const double a = f.acoef(k, i);
    f.pp(gh) = grav * wse(j) - f.p(gh);
    f.su(i) += a * f.pp(gh);
    f.sp(i) -= a;
    f.acoef(k, i) = 0.0;
  }
}

void bound_pp(Boundaries& b, FlowState& f, const GridGeometry& g, const BoundTermInputs& in) {
  const int ncells = g.ncells;
  team_region(loop_threads(ncells), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      if (f.iwet(i) != 0) continue;
      int nwet = 0;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        if (nb <= ncells) nwet += f.iwet(nb);
      }
      double wsum = 0.0;
      double su = 0.0;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        double w = 0.0;
        if (nwet >= 1) {
          w = f.iwet(nb);
        } else if (nb <= ncells) {
          w = g.dsxy(k, i);
        }
        f.acoef(k, i) = w;
        wsum += w;
        su += w * f.p(nb);
      }
      if (wsum > 0.0) {
        f.su(i) = su - wsum * f.p(i);
        f.sp(i) = 0.0;
      } else {
        // Nothing to follow: the cell keeps its level instead of a row without a diagonal.
        f.su(i) = 0.0;
        f.sp(i) = -1.0;
      }
    }
  });

  for (const QStr& q : b.q_str) {
    for (int j = 1; j <= q.nbcells; ++j) f.acoef(q.faces(j), q.cells(j)) = 0.0;
  }
  const double grav = in.grav;
  b.wse_held.clear();
  auto level = [&](auto& r, const Array1<double>& wse) {
    for (int j = 1; j <= r.nbcells; ++j)
      b.wse_held.push_back({r.cells(j), r.faces(j), f.acoef(r.faces(j), r.cells(j))});
    bound_pp_wse(r.nbcells, r.cells, r.faces, wse, f, g, grav);
  };
  for (TidStr& t : b.tid_str) level(t, held_level(t, f, g, in));
  for (HStr& h : b.h_str) level(h, held_level(h, f, g, in));
  for (MhStr& m : b.mh_str) level(m, m.wsecell);
  for (MhvStr& m : b.mhv_str) level(m, m.wsecell);
  if (!b.cs_str.empty()) bound_cs_wse(b, f, g, in);
  for (CsStr& c : b.cs_str) {
    if (c.cscoef.size() != c.nbcells) c.cscoef.resize(c.nbcells);
    for (int j = 1; j <= c.nbcells; ++j) {
      const int i = c.cells(j);
      const int k = c.faces(j);
      c.cscoef(j) = 0.0;
      cs_count_flip(c, j, f.flux(k, i) > 0.0, 2);
      c.cssign(j) &= 3;
      // A face that takes no imposed velocity this step holds the string's level, whatever the
      // sign of its flux in this iteration: with no flux yet (the run's first step) too, so that
      // the string is open from the start. A dry cell's face stays closed.
      const bool outflow = c.csinflow.size() == c.nbcells ? c.csinflow(j) == 0 && f.iwet(i) != 0
                                                          : f.flux(k, i) > 0.0;
      if (outflow) {
        const int gh = g.cell2cell(k, i);
        f.pp(gh) = grav * c.cswse(j) - f.p(gh);
        const double A = opposite_coef(f, g, k, i);
        f.su(i) += f.pp(gh) * A;
        f.sp(i) -= A;
        c.cscoef(j) = A;
      }
      f.acoef(k, i) = 0.0;
    }
  }
  for (NhStr& m : b.nh_str) level(m, m.wsecell);
  for (NhvStr& m : b.nhv_str) level(m, m.wsecell);
  for (TdbhStr& t : b.tdbh_str) level(t, held_level(t, f, g, in));
  for (TdbhvStr& t : b.tdbhv_str) level(t, held_level(t, f, g, in));
}

}  // namespace kav
