#pragma once
// What the exchange derives on the wave grid from the wave model's fields before they go to the
// flow grid: the forcing less the divergence of the wave mass flux's momentum, the dissipation
// from the change of the wave energy flux, and the surface roller, whose steady energy balance
// adds its stresses to the forcing and its dissipation to the wave dissipation.
#include <string>

#include "core/diag.h"
#include "steering/steer_state.h"
#include "waves/waves.h"

namespace kav {

// With the wave transport velocity on: wav_strx, wav_stry less the divergence of the momentum
// flux the wave-induced mass flux carries (interior cells of a grid of at least 3 cells, or of a
// single one, along each axis).
void wave_mass_flux(SteerState& st, double rhow, double grav);
// The forcing of the wave fields on the wave grid from their radiation stresses, -div S / rhow,
// written into wav_strx, wav_stry at every cell: energy rhow g H^2/16 where the depth is at least
// 0.01 m (none elsewhere), the wave number with the current, the group factor with kh at most 10;
// central differences over wav_dxc, wav_dyc, one-sided at the edges.
void wave_rad_stress(SteerState& st, double rhow, double grav);
// wav_diss becomes the larger of itself and the magnitude of the change of the wave energy flux,
// times the breaking index.
void wave_dissipation(SteerState& st, double rhow, double grav);

// Where the roller's datasets go: the wave model's model data file when ikora is 1.
struct RollerOutput {
  int ikora = 0;
  std::string file;
  double time_hours = 0.0;  // the steering cycle's time
  double time_ref_out = 0.0;
};

// The roller's steady energy balance on the wave grid, from the state of the last solve; its
// force over the density added to wav_strx, wav_stry and its dissipation to wav_diss, and its
// datasets written. A divergent solve warns and adds nothing. True when the solve completed.
bool rol_solve(SteerState& st, const RollerSettings& r, double grav, double rhow,
               double drying_depth, const RollerOutput& out, Diag& d);

// One time step of "Roller_Energy", "Roller_Stress_Mag", "Dissipation" and "Roller_Stress" in
// the wave model's model data file (nothing unless ikora is 1).
void rol_write(const SteerState& st, const RollerOutput& out, Diag& d);

}  // namespace kav
