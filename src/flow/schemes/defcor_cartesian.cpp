// Deferred corrections of Cartesian grids: the far-upwind cell found by the faces' directions.
#include <cmath>

#include "flow/schemes/defcor_internal.h"
#include "numerics/loop_threads.h"

namespace kav {

using defcor::Scheme;

namespace {

struct CartesianForm {
  Scheme scheme;
  NvdFn weight;
  // Whether the far-upwind cell must be an active wet cell; otherwise any cell's value serves.
  bool far_upwind_active_wet;
};

// The cell across the face of cell c that looks in direction `dir` (1 to 4); 0 when c has no
// face that way, or more than one. On a Cartesian grid that face is face `dir` itself; looking
// it up by direction also serves telescoping grids without joint cells, whose face slots need
// not follow the directions, and never reads a cell the grid does not name.
int cell_across(const GridGeometry& g, int c, int dir) {
  int found = 0;
  for (int k = 1; k <= g.ncface(c); ++k) {
    if (g.idirface(k, c) != dir) continue;
    if (found != 0) return 0;
    found = g.cell2cell(k, c);
  }
  return found >= 1 && found <= g.ncellsD ? found : 0;
}

// The correction of face k of cell i towards its active wet neighbour nb; 0 when the face keeps
// its upwind value.
double face_correction(const DefcorEquation& e, const CartesianForm& form, CellValues phi, int k,
                       int i, int nb) {
  const GridGeometry& g = e.g;
  const double F = e.flux(k, i);
  const int dir = g.idirface(k, i);
  if (dir < 1 || dir > 4) return 0.0;
  // The flux comes from the neighbour when it is negative; the far-upwind cell lies behind the
  // upwind cell, on the side away from the face.
  const bool from_nb = F < 0.0;
  const int up = from_nb ? nb : i;
  const int down = from_nb ? i : nb;
  const int far = from_nb ? cell_across(g, nb, dir) : cell_across(g, i, idir_opposite[dir]);
  if (far == 0) return 0.0;
  if (form.far_upwind_active_wet && !defcor::active_wet(e, far)) return 0.0;
  const double den = phi(down) - phi(far);
  if (!(std::fabs(den) > defcor::kTinyDifference)) return 0.0;
  const double phin = (phi(up) - phi(far)) / den;
  if (!defcor::monotone(phin)) return 0.0;
  return defcor::scheme_part(form.scheme, form.weight, F, phin, phi(up), phi(down), phi(i), phi(nb),
                             e.c2f(k, i));
}

void cartesian(const DefcorEquation& e, const CartesianForm& form, CellValues phi,
               Array1<double>& su) {
  defcor::check_sizes(e, phi.size(), su);
  const GridGeometry& g = e.g;
  Array2<double> fcor = defcor::face_corrections(g);
  const int ncells = g.ncells;
  team_region(loop_threads(ncells), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      if (e.iwet(i) == 0) continue;
      for (int j = 1; j <= g.nface_sel(i); ++j) {
        const int k = g.kface_sel(j, i);
        const int nb = g.cell2cell(k, i);
        if (!defcor::active_wet(e, nb)) continue;
        const double c = face_correction(e, form, phi, k, i, nb);
        // Every face is owned by one cell only, so no other thread writes either slot.
        fcor(k, i) = c;
        fcor(g.kface_nb(k, i), nb) = -c;
      }
    }
    defcor::subtract_face_sums(g, fcor, su);
  });
}

}  // namespace

void defcorhlpa(const DefcorEquation& e, CellValues phi, Array1<double>& su) {
  cartesian(e, {Scheme::hlpa, nullptr, false}, phi, su);
}

void defcorgamma(const DefcorEquation& e, NvdFn weight, CellValues phi, Array1<double>& su) {
  KAV_CHECK(weight != nullptr);
  cartesian(e, {Scheme::gamma, weight, true}, phi, su);
}

void defcorhlpavec(const DefcorEquation& e, const Array1<double>& u, const Array1<double>& v,
                   Array1<double>& su, Array1<double>& sv) {
  const CartesianForm form{Scheme::hlpa, nullptr, true};
  cartesian(e, form, u, su);
  cartesian(e, form, v, sv);
}

void defcorgammavec(const DefcorEquation& e, NvdFn weight, const Array1<double>& u,
                    const Array1<double>& v, Array1<double>& su, Array1<double>& sv) {
  KAV_CHECK(weight != nullptr);
  const CartesianForm form{Scheme::gamma, weight, false};
  cartesian(e, form, u, su);
  cartesian(e, form, v, sv);
}

}  // namespace kav
