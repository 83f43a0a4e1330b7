#pragma once
// The forcing of the flow step: what the other components give the hydrodynamic equations each
// step, as plain data. The components fill it in a fixed order before the step (see
// docs/architecture.md); the momentum and pressure-correction assembly read it. Nothing in it
// points into another component.
//
// Momentum sources are kinematic forces per unit area (m2/s2: a surface stress divided by the
// water density, the depth times a pressure or radiation-stress gradient divided by the
// density, ...), positive along x or y; the assembly multiplies them by the cell area. The
// implicit part mom_imp (m/s, at least 0) makes a source -mom_imp * velocity, solved with the new
// velocity as the bottom friction is. Mass sources are volumes per time (m3/s) entering a cell
// (negative: leaving), such as precipitation less evaporation.
#include <vector>

#include "core/array.h"
#include "flow/hydro.h"
#include "grid/grid.h"

namespace kav {

// A flux given through one face of an active cell (m3/s, positive out of the cell).
struct FaceFlux {
  int cell = 0;
  int face = 0;
  double flux = 0.0;
};

struct FlowForcing {
  // Per cell, ncellsD entries when on; off, the arrays may be empty and are not read.
  bool momentum = false;
  Array1<double> mom_x, mom_y;  // explicit momentum sources (m2/s2)
  Array1<double> mom_imp;       // implicit momentum coefficient (m/s)
  bool mass = false;
  Array1<double> mass_src;  // volume sources (m3/s)
  // Per cell, a kinematic surface pressure gradient (1/rho dp/dx, m/s2): the assembly takes
  // -pres_x * h with the depth of the current iterate, as it does the water level's gradient.
  bool pressure = false;
  Array1<double> pres_x, pres_y;
  // Per face: fluxes that the boundaries and structures prescribe. They are set on the face and
  // its mirror whenever the step forms its face fluxes.
  std::vector<FaceFlux> face_flux;
  // Bottom friction acts on the current less the wave mass-flux velocity (us, vs of the state).
  bool stokes_drag = false;
};

// Sizes the per-cell arrays for the grid and clears everything.
void forcing_init(FlowForcing& fo, int ncellsD);
// Zero sources, switches off, no given fluxes: the state before the components fill it.
void forcing_clear(FlowForcing& fo);
// Turns the momentum (mass) part on, sizing its arrays with zeros when they are not yet sized.
void forcing_momentum_on(FlowForcing& fo, int ncellsD);
void forcing_mass_on(FlowForcing& fo, int ncellsD);
void forcing_pressure_on(FlowForcing& fo, int ncellsD);

// Sets the given face fluxes on their faces and the mirrored faces of the neighbours.
void flow_given_fluxes(FlowState& f, const GridGeometry& g, const FlowForcing& fo);

// The total of the mass sources over the active cells (m3/s); 0 when the mass part is off.
double forcing_mass_total(const FlowForcing& fo, int ncells);

}  // namespace kav
