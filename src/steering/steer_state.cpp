// The steering's arrays and their set-up.
#include "steering/steer_state.h"

#include <algorithm>

#include "core/fortran_format.h"

namespace kav {

// A negative ncellsD is taken as 0, which leaves the flow-grid arrays empty.
void steer_alloc(SteerState& st, const GridGeometry& g) {
  const int n = std::max(g.ncellsD, 0);
  for (Array1<double>* a : {&st.flow_ucur, &st.flow_vcur}) a->resize(n, 0.0);
  st.wavfl.resize(n);
}

void steer_wet_start(Array1<double>& iwet_max, const GridGeometry& g, double drying_depth) {
  const int n = std::max(g.ncellsD, 0);
  iwet_max.resize(n, 0.0);
  // The fill clears every entry, including marks kept from an earlier call, so only the loop below
  // sets cells to 1. Cells numbered above ncells stay 0.
  iwet_max.fill(0.0);
  // Each cell deep enough to hold water is marked wet itself.
  for (int c = 1; c <= std::min(g.ncells, n); ++c)
    if (-g.zb(c) > drying_depth) iwet_max(c) = 1.0;
}

void steer_alloc_wavfl(SteerState& st) {
  const int ni = st.nwavecells, nj = st.nwavecells_x;
  for (Array2<double>* a : {&st.wav_hgt, &st.wav_per, &st.wav_strx, &st.wav_stry, &st.wav_brkind,
                            &st.wav_diss, &st.wav_unitx, &st.wav_unity})
    a->resize(ni, nj, 0.0);
  st.frame.ni = ni;
  st.frame.nj = nj;
  for (Array1<double>* a : {&st.frame.xc, &st.frame.wx}) a->resize(ni, 0.0);
  for (Array1<double>* a : {&st.frame.yc, &st.frame.wy}) a->resize(nj, 0.0);
}

void steer_alloc_flwav(SteerState& st, int nmaxcellnode) {
  const int ni = st.nwavecells, nj = st.nwavecells_x;
  for (Array2<double>* a : {&st.wav_dep, &st.wav_wse, &st.wav_zb, &st.wav_u, &st.wav_v})
    a->resize(ni, nj, 0.0);
  st.flwav.resize(nmaxcellnode, ni, nj);
}

void steer_dealloc(SteerState& st) {
  for (Array1<double>* a : {&st.frame.xc, &st.frame.yc, &st.frame.wx, &st.frame.wy}) a->clear();
}

// Each centre adds half of its own width and half of the previous one. For example, widths 2, 4, 6
// give centres 1, 1+3=4 and 4+5=9. Empty widths give an empty result.
Array1<double> steer_cell_centres(const Array1<double>& widths) {
  Array1<double> c(widths.size(), 0.0);
  for (int i = 1; i <= widths.size(); ++i)
    c(i) = i == 1 ? 0.5 * widths(1) : c(i - 1) + 0.5 * (widths(i - 1) + widths(i));
  return c;
}

void steer_init(SteerState& st, SteerSettings& s, const RunControl& run, const WaveModel& wm,
                const GridGeometry& g, bool calc_sediment_transport) {
  st.intpcoef_wavfl_file = trim(run.wave_path) + "Intpcoef_wavfl.bin";
  st.intpcoef_flwav_file = trim(run.flow_path) + "Intpcoef_flwav.bin";
  steer_alloc(st, g);
  // Both allocators below size their arrays from nwavecells and nwavecells_x, so these must be set
  // before they are called.
  st.nwavecells = wm.wave_ni;
  st.nwavecells_x = wm.wave_nj;
  st.steer_aux_flag = wm.wave_ni * wm.wave_nj;
  steer_alloc_wavfl(st);
  steer_alloc_flwav(st, g.nmaxcellnode);
  const int ni = st.nwavecells, nj = st.nwavecells_x;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) st.wav_zb(i, j) = st.wav_dep(i, j) = wm.wave_grid_aux(i, j);

  // A negative bed method becomes 1. Without sediment transport it is then forced to 0, so
  // wav_dep0 is only filled when the bed can move.
  if (s.flow_to_wave_bed_elevation < 0) s.flow_to_wave_bed_elevation = 1;
  if (!calc_sediment_transport) {
    s.flow_to_wave_bed_elevation = 0;
  } else if (s.flow_to_wave_bed_elevation > 0) {
    st.wav_dep0.resize(ni, nj);
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) st.wav_dep0(i, j) = wm.wave_grid_aux(i, j);
  }

  // The widths are copied first because the centres below are built from them.
  for (int i = 1; i <= ni; ++i) st.frame.wx(i) = wm.wave_dx(i);
  for (int j = 1; j <= nj; ++j) st.frame.wy(j) = wm.wave_dy(j);
  st.frame.xc = steer_cell_centres(st.frame.wx);
  st.frame.yc = steer_cell_centres(st.frame.wy);
  st.frame.azimuth = wm.wave_azimuth;
  st.frame.x0 = wm.wave_x0;
  st.frame.y0 = wm.wave_y0;
}

void wave_grid_spacing(SteerState& st, bool roller, bool& roller_flux_velocity) {
  // With centres 1, 4, 9 this gives dc = 3, 8, 5 (one-sided, central, one-sided) and df = 3, 5, 5.
  // A single cell's centre lies at half its width, so 2*c(1) is its width. With no cells both
  // arrays are left empty.
  auto spacing = [](const Array1<double>& c, Array1<double>& dc, Array1<double>& df) {
    const int n = c.size();
    dc.resize(n, 0.0);
    df.resize(n, 0.0);
    // A single cell spans its own width, over which nothing changes along the axis.
    if (n == 1) dc(1) = df(1) = 2.0 * c(1);
    if (n < 2) return;
    dc(1) = c(2) - c(1);
    dc(n) = c(n) - c(n - 1);
    for (int i = 2; i <= n - 1; ++i) dc(i) = c(i + 1) - c(i - 1);
    for (int i = 1; i <= n - 1; ++i) df(i) = c(i + 1) - c(i);
    df(n) = df(n - 1);
  };
  spacing(st.frame.xc, st.wav_dxc, st.wav_dxf);
  spacing(st.frame.yc, st.wav_dyc, st.wav_dyf);
  // With the roller off, its arrays keep whatever size they already had.
  if (!roller) {
    roller_flux_velocity = false;
    return;
  }
  for (Array2<double>* a :
       {&st.roller_energy, &st.roller_stress_x, &st.roller_stress_y, &st.roller_diss})
    a->resize(st.nwavecells, st.nwavecells_x, 0.0);
}

}  // namespace kav
