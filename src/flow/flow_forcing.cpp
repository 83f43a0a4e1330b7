/*
 * Keeps the per-cell forcing arrays sized and zeroed, switches each part on or off, writes the
 * prescribed face fluxes into the flow state, and totals the mass sources. Call forcing_init once
 * per grid, forcing_clear before each step's components fill it, then the *_on calls as the
 * forcing is filled.
 */
#include "flow/flow_forcing.h"

#include "core/fatal_error.h"

namespace kav {

namespace {

void size_zero(Array1<double>& a, int n) {
  if (a.size() != n) a.resize(n);
  a.fill(0.0);
}

}  // namespace

void forcing_init(FlowForcing& fo, int ncellsD) {
  size_zero(fo.mom_x, ncellsD);
  size_zero(fo.mom_y, ncellsD);
  size_zero(fo.mom_imp, ncellsD);
  size_zero(fo.mass_src, ncellsD);
  forcing_clear(fo);
}

void forcing_clear(FlowForcing& fo) {
  // Only the parts that were on are zeroed, because an off part's arrays may be unsized.
  if (fo.momentum) {
    fo.mom_x.fill(0.0);
    fo.mom_y.fill(0.0);
    fo.mom_imp.fill(0.0);
  }
  if (fo.mass) fo.mass_src.fill(0.0);
  if (fo.pressure) {
    fo.pres_x.fill(0.0);
    fo.pres_y.fill(0.0);
  }
  fo.pressure = false;
  fo.momentum = false;
  fo.mass = false;
  fo.face_flux.clear();
  fo.stokes_drag = false;
}

void forcing_momentum_on(FlowForcing& fo, int ncellsD) {
  // Resizes only on a size mismatch, so turning a part on again keeps values already set this
  // step.
  if (fo.mom_x.size() != ncellsD) size_zero(fo.mom_x, ncellsD);
  if (fo.mom_y.size() != ncellsD) size_zero(fo.mom_y, ncellsD);
  if (fo.mom_imp.size() != ncellsD) size_zero(fo.mom_imp, ncellsD);
  fo.momentum = true;
}

void forcing_mass_on(FlowForcing& fo, int ncellsD) {
  if (fo.mass_src.size() != ncellsD) size_zero(fo.mass_src, ncellsD);
  fo.mass = true;
}

void forcing_pressure_on(FlowForcing& fo, int ncellsD) {
  if (fo.pres_x.size() != ncellsD) size_zero(fo.pres_x, ncellsD);
  if (fo.pres_y.size() != ncellsD) size_zero(fo.pres_y, ncellsD);
  fo.pressure = true;
}

void flow_given_fluxes(FlowState& f, const GridGeometry& g, const FlowForcing& fo) {
  for (const FaceFlux& q : fo.face_flux) {
    KAV_CHECK(q.cell >= 1 && q.cell <= g.ncells && q.face >= 1 && q.face <= g.ncface(q.cell));
    f.flux(q.face, q.cell) = q.flux;
    // The mirror face gets the negated flux: 2 m3/s leaving the cell is -2 m3/s for its neighbour.
    f.flux(g.kface_nb(q.face, q.cell), g.cell2cell(q.face, q.cell)) = -q.flux;
  }
}

double forcing_mass_total(const FlowForcing& fo, int ncells) {
  // An off part's array may be empty, so it is not read.
  if (!fo.mass) return 0.0;
  double q = 0.0;
  for (int i = 1; i <= ncells; ++i) q += fo.mass_src(i);
  return q;
}

}  // namespace kav
