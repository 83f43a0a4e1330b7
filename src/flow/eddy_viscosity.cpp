// Horizontal eddy viscosity of the cells and at the faces.
#include <algorithm>
#include <cmath>
#include <vector>

#include "flow/hydro.h"
#include "numerics/loop_threads.h"
#include "operators/interp.h"

namespace kav {

namespace {

constexpr double kKarman = 0.41;
constexpr double kDryViscosity = 1e-6;  // m2/s, dry cells of the shear-dependent models

inline double at(const Array1<double>* a, int i) {
  return a ? (*a)(i) : 0.0;
}

// Wave bottom shear and wave breaking; no waves, no term. The exponent is the decimal 0.33333.
double wave_term(const HydroSettings& s, const FlowState& f, const EddyInputs& in, int i) {
  if (!in.waves) return 0.0;
  const double diss = std::max(at(in.wdiss, i), 1e-15);
  return s.eddy_coef_wave * at(in.whgt, i) * at(in.worb, i) +
         s.eddy_coef_breaking * f.h(i) * std::pow(diss / s.rhow, 0.33333);
}

double cell_viscosity(const HydroSettings& s, const FlowState& f, const EddyInputs& in, int i) {
  const double nu0 = s.eddy_visc_const;
  if (s.turb_model == turb_constant) return nu0;
  const double h = f.h(i);
  const double W = wave_term(s, f, in, i);
  const double B = s.eddy_coef_bottom * at(in.ustar, i) * h;
  double nu = 0.0;
  switch (s.turb_model) {
    case turb_falconer:
      nu = nu0 + s.eddy_coef_bottom * at(in.cfrict, i) * f.uv(i) * h + W;
      break;
    case turb_parabolic:
      nu = nu0 + B + W;
      break;
    default: {
      if (f.iwet(i) != 1) return kDryViscosity;
      const double dux = f.dux(i);
      const double dvy = f.dvy(i);
      const double shear = f.duy(i) + f.dvx(i);
      const double S2 = 2.0 * dux * dux + 2.0 * dvy * dvy + shear * shear;
      if (s.turb_model == turb_subgrid_wu) {
        nu = nu0 + std::sqrt(B * B + s.hmix_coef_sq * S2) + W;
      } else if (s.turb_model == turb_mixing_length) {
        const double lm = kKarman * std::min(f.dwall(i), s.eddy_coef_horiz * h);
        const double lm2 = lm * lm;
        nu = nu0 + std::sqrt(B * B + lm2 * lm2 * S2) + W;
      } else {
        nu = nu0 + B + s.hmix_coef * std::sqrt(S2) + W;
      }
    }
  }
  return std::min(nu, s.eddy_visc_max);
}

// The cells for which test(i) holds, in ascending order. The test reads only what the passes
// below leave unchanged (the wet flags), so the cells are found on all threads and the passes
// then visit only them, in the order of the loop over every cell.
template <class Test>
std::vector<int> cells_where(const GridGeometry& g, Test test) {
  const int n = g.ncells;
  std::vector<char> hit(static_cast<size_t>(n));
  team_region(loop_threads(n), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= n; ++i) hit[static_cast<size_t>(i - 1)] = test(i) ? 1 : 0;
  });
  std::vector<int> cells;
  for (int i = 1; i <= n; ++i) {
    if (hit[static_cast<size_t>(i - 1)] != 0) cells.push_back(i);
  }
  return cells;
}

// Wet cells with a dry or dummy neighbour. They depend on the grid and the wet flags of the
// cells alone (a dummy neighbour counts whatever its flag), which change far less often than
// the outer iterations come: the list is kept with them and found again only when they change.
const std::vector<int>& cells_beside_dry(FlowState& f, const GridGeometry& g) {
  FlowState::BesideDry& kept = f.beside_dry;
  const int* wet = f.iwet.data();
  const size_t n = static_cast<size_t>(g.ncells);
  if (kept.grid == &g && kept.iwet.size() == n && std::equal(wet, wet + n, kept.iwet.begin()))
    return kept.cells;
  kept.cells = cells_where(g, [&](int i) {
    if (f.iwet(i) != 1) return false;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (f.iwet(nb) == 0 || nb > g.ncells) return true;
    }
    return false;
  });
  kept.iwet.assign(wet, wet + n);
  kept.grid = &g;
  return kept.cells;
}

// A wet cell next to a dry or dummy cell takes nu0 plus the mean excess viscosity of the wet
// cells on its far side (nu0 when there are none), and gives the same value to that neighbour.
// Dry and closed-boundary cells on the far side hold no viscosity of this call (a dummy cell
// holds 0 until some pass writes it), so they do not count: a cell between a wall and dry land
// keeps nu0 rather than dropping towards zero. Serial, in cell order: each cell sees what the
// cells before it wrote.
void dry_neighbours_cartesian(FlowState& f, const HydroSettings& s, const GridGeometry& g) {
  const double nu0 = s.eddy_visc_const;
  for (const int i : cells_beside_dry(f, g)) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int n = g.cell2cell(k, i);
      if (f.iwet(n) != 0 && n <= g.ncells) continue;
      const int code = g.idirface(k, i);
      const int opposite = code >= 1 && code <= 4 ? idir_opposite[code] : 0;
      double sum = 0.0;
      int count = 0;
      for (int j = 1; j <= g.ncface(i); ++j) {
        const int m = g.cell2cell(j, i);
        if (g.idirface(j, i) != opposite || f.iwet(m) != 1) continue;
        sum += f.vis(m) - nu0;
        ++count;
      }
      const double v = sum / (count + 1e-15) + nu0;
      f.vis(i) = v;
      f.vis(n) = v;
    }
  }
}

void dry_neighbours_mesh(FlowState& f, const GridGeometry& g) {
  for (const int i : cells_beside_dry(f, g)) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int n = g.cell2cell(k, i);
      if (f.iwet(n) == 0 || n > g.ncells) f.vis(n) = f.vis(i);
    }
  }
}

// Wall cells (wet, with two or more dry neighbours) take nu0 plus the mean excess viscosity of
// their wet neighbours. Serial, in cell order, like the pass before it.
void wall_cells(FlowState& f, const HydroSettings& s, const GridGeometry& g) {
  const double nu0 = s.eddy_visc_const;
  for (const int i : cells_where(g, [&](int i) { return f.iwall(i) == 1; })) {
    double sum = 0.0;
    int nwet = 0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int n = g.cell2cell(k, i);
      sum += f.iwet(n) * (f.vis(n) - nu0);
      nwet += f.iwet(n);
    }
    f.vis(i) = sum / (nwet + 1e-15) + nu0;
  }
}

}  // namespace

void flow_eddyvis_cells(FlowState& f, const HydroSettings& s, const GridGeometry& g,
                        const EddyInputs& in) {
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= g.ncells; ++i) f.vis(i) = cell_viscosity(s, f, in, i);
  });
}

void flow_eddyvis_adjust(FlowState& f, const HydroSettings& s, const GridGeometry& g,
                         const Array2<double>& c2f, const FlowLinks& links) {
  if (g.nfaces == 0) {
    dry_neighbours_cartesian(f, s, g);
  } else {
    dry_neighbours_mesh(f, g);
  }
  wall_cells(f, s, g);

  interp_scal_cell2face(g, c2f, f.iwet, s.skewness_correction, f.vis, face_wet_only, f.visk);
  for (const CellFace& cf : links.no_viscosity_faces) {
    f.visk(cf.face, cf.cell) = 0.0;
    f.visk(g.kface_nb(cf.face, cf.cell), g.cell2cell(cf.face, cf.cell)) = 0.0;
  }
}

}  // namespace kav
