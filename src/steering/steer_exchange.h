#pragma once
// The two transfers of a steering exchange: the flow model's state handed to the wave grid before
// a wave run (setwave), and the wave run's fields brought back onto the flow grid as the later
// wave time's fields (getwave). Both work on plain fields handed in: neither model knows the
// other.
#include "core/array.h"
#include "core/diag.h"
#include "steering/steer_roller.h"
#include "steering/steer_state.h"
#include "steering/steering.h"
#include "wave_model/wave_model.h"
#include "waves/waves.h"

namespace kav {

// What setwave reads of the flow model, per flow cell (1..ncellsD).
struct SteerFlowFields {
  const Array1<int>* iwet = nullptr;
  const Array1<double>* zb = nullptr;      // bed elevation now, m, positive up
  const Array1<double>* zbinit = nullptr;  // at the start (bed method 2 only)
  const Array1<double>* p = nullptr;       // pressure, gravity times the water level
  const Array1<double>* u = nullptr;
  const Array1<double>* v = nullptr;
  const Array1<double>* us = nullptr;  // wave flux velocity (absent: none)
  const Array1<double>* vs = nullptr;
  // 1 where the cell has been wet since the last exchange (or, before the first, could be)
  const Array1<double>* iwet_max = nullptr;
  double gravinv = 1.0 / 9.806;
  double drying_depth = 0.05;
  double grid_angle = 0.0;  // degrees
};

// The flow fields onto the wave grid and into the wave model (its depth where the bed method asks
// for it and the flow model has been wet, water level and current), by the steering's methods; a
// wave cell that is dry, or that no wet flow cell reaches, gets no water level, no current and a
// depth of 1e-5 m in wav_dep. st.wave_time_aux_a and _b are the boundary levels at the flow time
// and at the wave time. Wave cells beyond the flow grid's reach keep the level and current of the
// last exchange as they were handed over.
void setwave(SteerState& st, const SteerSettings& s, const SteerFlowFields& f, WaveModel& wm,
             Diag& d);

// What getwave reads of the flow model's settings.
struct SteerWaveSettings {
  double rhow = 1025.0;
  double grav = 9.806;
  double drying_depth = 0.05;
  double grid_angle = 0.0;  // degrees
  int ncells = 0;           // active flow cells, whose fields are kept within their ranges
  bool wave_transport_velocity = false;
  bool roller = false;
  RollerSettings roller_settings;
  RollerOutput roller_out;  // where the roller's datasets go
};

// The wave model's last fields (in the frame of corner wm.result_imod) onto the wave grid in its
// own orientation; the forcing less the mass flux's momentum (with the wave transport velocity),
// the dissipation from the energy flux, the breaking masks, the smoothing and the roller; then
// onto the flow grid as the later wave time's fields of `wf` (level 2), the vectors turned into
// the flow grid's frame.
void getwave(SteerState& st, const SteerSettings& s, const SteerWaveSettings& ws,
             const WaveModel& wm, WaveFields& wf, Diag& d);

// The working-frame cell (a, b) that holds wave-grid cell (i, j) of an ni by nj grid for corner
// imod, and the angle (degrees) that turns the working frame's vectors into the flow grid's.
void steer_local_cell(int imod, int ni, int nj, int i, int j, int& a, int& b);
double steer_turn_angle(int imod, double grid_angle, double wave_azimuth);

// A wave-grid field onto the flow grid (1..ncellsD) through the wave-to-flow stencil, every wave
// cell valid, fill -999 and the taper beyond the wave grid.
void interp_scal_cart2tel_wrap(const SteerState& st, const Array2<double>& src,
                               Array1<double>& out);
void interp_vec_cart2tel_wrap(const SteerState& st, const Array2<double>& sx,
                              const Array2<double>& sy, Array1<double>& ox, Array1<double>& oy);
// A flow field (or a pair) onto the wave grid through the flow-to-wave stencil, over the wet
// flow cells (iwet 1), fill -999 where none is wet, wave points beyond the flow grid by
// extrap_mode (0 leaves them as they are).
void interp_scal_tel2cart_wrap(const SteerState& st, const Array1<double>& src,
                               const Array1<int>& iwet, Array2<double>& out, int extrap_mode);
void interp_vec_tel2cart_wrap(const SteerState& st, const Array1<double>& sx,
                              const Array1<double>& sy, const Array1<int>& iwet, Array2<double>& ox,
                              Array2<double>& oy, int extrap_mode);

}  // namespace kav
