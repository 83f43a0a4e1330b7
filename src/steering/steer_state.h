#pragma once
// What the flow model and the wave model exchange: the fields on the wave grid before they are
// handed over, the stencils between the two grids and their cache files, and the spacings of the
// wave grid. The wave fields on the flow grid belong to the flow model (WaveFields).
#include <cstdint>
#include <string>

#include "boundary/boundary.h"
#include "core/array.h"
#include "core/diag.h"
#include "core/run_control.h"
#include "grid/grid.h"
#include "operators/interp_wave.h"
#include "steering/steering.h"
#include "wave_model/wave_model.h"

namespace kav {

struct SteerState {
  // The wave fields on the flow grid are the flow model's (WaveFields); here only the current
  // handed to the wave model, one value per flow cell (ncellsD).
  Array1<double> flow_ucur, flow_vcur;

  // Wave to flow stencil (wav_ij, wav_wt), one per flow cell.
  WaveFlowStencil wavfl;

  // The wave grid.
  int nwavecells = 0, nwavecells_x = 0;
  int steer_aux_flag = 0;  // number of wave cells
  // Its placement and centres (steer_wave_x0, steer_wave_y0, steer_wave_azimuth; wav_dx, wav_dy;
  // the widths wav_dxw, wav_dyw).
  WaveGridFrame frame;
  // Wave fields taken from the wave model, and flow fields handed to it, (nwavecells,
  // nwavecells_x).
  Array2<double> wav_hgt, wav_per, wav_strx, wav_stry, wav_brkind, wav_diss, wav_unitx, wav_unity;
  Array2<double> wav_dep, wav_wse, wav_zb, wav_u, wav_v;
  Array2<double> wav_dep0;  // the depth grid at the start, kept while the bed moves
  // Flow to wave stencil (wav_flwidx, wav_flwwt), capacity nmaxcellnode.
  FlowWaveStencil flwav;

  // Distances between centres: spanned by a central difference (one-sided at the ends), and to
  // the next centre (the last repeats the one before).
  Array1<double> wav_dxc, wav_dyc, wav_dxf, wav_dyf;
  // The surface roller on the wave grid, with the roller on.
  Array2<double> roller_energy, roller_stress_x, roller_stress_y, roller_diss;

  std::string intpcoef_flwav_file, intpcoef_wavfl_file;
  double wave_time1 = 0.0, wave_time2 = 0.0;  // s
  double wave_time_aux_a = 0.0;               // boundary level at the last exchange, m
  double wave_time_aux_b = 0.0;               // boundary level at wave_time2, m
};

// The work arrays on the flow grid and the wave-to-flow stencil, for ncellsD cells.
void steer_alloc(SteerState& st, const GridGeometry& g);
// The wet indicator of the flow cells (ncellsD) at the start: 1 in the active cells whose bed
// lies deeper than drying_depth below the datum, 0 elsewhere.
void steer_wet_start(Array1<double>& iwet_max, const GridGeometry& g, double drying_depth);
// The wave-grid arrays, cleared, for the current nwavecells by nwavecells_x.
void steer_alloc_wavfl(SteerState& st);
void steer_alloc_flwav(SteerState& st, int nmaxcellnode);
// Frees the centres and widths once the stencils and spacings are built.
void steer_dealloc(SteerState& st);

// Centres of cells of the given widths, from 0 at the grid's edge: half the first width, then
// half of each pair of neighbours further on.
Array1<double> steer_cell_centres(const Array1<double>& widths);

// The whole set-up after the wave model has read its grid: cache file names, the arrays, the
// depth grid, the bed method (0 without sediment transport; wav_dep0 kept when above 0), the
// centres and the wave grid's placement. A wave grid may be a single cell wide along an axis (a
// cross-shore profile): along that axis nothing is interpolated.
void steer_init(SteerState& st, SteerSettings& s, const RunControl& run, const WaveModel& wm,
                const GridGeometry& g, bool calc_sediment_transport);

// The wave grid's spacings; the roller's arrays (cleared) with the roller on, and with it off
// the roller's flux velocity switched off.
void wave_grid_spacing(SteerState& st, bool roller, bool& roller_flux_velocity);

// ---- The stencils and their cache files ----

// What a cache file must match to be reused.
struct IntpcoefHeader {
  int format = 0;  // 7 flow to wave, 6 wave to flow
  int grid_modification_number = 0;
  int ncells = 0, ncellsD = 0, nwavecells = 0, nwavecells_x = 0;
  double distance = 0.0;
  double tolerance = 0.0;  // largest difference of distance reused (exclusive)
  int nmaxcellnode = 0;    // flow to wave only
  // A fingerprint of both grids' geometry, bit for bit: the flow grid's origin, angle and cell
  // centres, the wave grid's origin, azimuth and cell widths. A grid moved, turned or resized
  // with the same counts makes another fingerprint, and the stencil is built again.
  std::uint64_t geometry = 0;
};

// Readers of files that may be damaged or stale: true when the whole file matches `h` and every
// record reads and holds values in range; the stencil is then filled.
bool intpcoef_read_flwav(const std::string& path, const IntpcoefHeader& h, FlowWaveStencil& s);
bool intpcoef_read_wavfl(const std::string& path, const IntpcoefHeader& h, WaveFlowStencil& s);
// Writers: a temporary file beside `path`, renamed over it when complete; fatal when the file
// cannot be created or written.
void intpcoef_write_flwav(const std::string& path, const IntpcoefHeader& h,
                          const FlowWaveStencil& s, Diag& d);
void intpcoef_write_wavfl(const std::string& path, const IntpcoefHeader& h,
                          const WaveFlowStencil& s, Diag& d);

// The flow-to-wave stencil: read from intpcoef_flwav_file when it matches, else built (the
// automatic distance is twice the side of the mean cell) and saved. "Poly2cart.xyz" of a mesh
// goes to xyz_folder (the working directory when empty).
void steer_intpcoef_flwav(SteerState& st, SteerSettings& s, const GridGeometry& g,
                          const GridSettings& gs, const Boundaries& b, Diag& d,
                          const std::string& xyz_folder = {},
                          StencilSearch search = StencilSearch::indexed);
// The wave-to-flow stencil likewise (automatic distance: twice the widest wave cell).
void steer_intpcoef_wavfl(SteerState& st, SteerSettings& s, const GridGeometry& g,
                          const GridSettings& gs, Diag& d);

}  // namespace kav
