#pragma once
// The propagation of one input spectrum across the local grid: the seaward start, the march with
// its column solve, the backward reflection pass and the forcing from the stresses.
//
// The propagation's names for the fields it shares with the rest of the wave model:
//   input spectrum (energy per bin)        wave_spec(f, d)
//   cell code                              wave_cell_flag
//   cell depth, corner depth               wave_depth_local, wave_depth_node
//   cell current                           wave_curr_u_local, wave_curr_v_local
//   widths along the march / the column    wave_dx_local, wave_dy_local
//   bin angle, cosine, sine                wave_dir_angle, wave_dir_cos, wave_dir_sin
//   boundary weight and bin offset per row wave_row_weight, wave_row_dir_shift
//   carried per-row height                 wave_hinc
//   incident height, period, direction     wave_hs, wave_tp, wave_incident_dir
//   height / sqrt(energy) factor           wave_height_factor
//   wind speed and direction of the record wave_in_value, wave_in_dir (rad after the bins)
//   wind-sea limit and directional weights wave_in_aux, wave_wind_weight
//   diffraction cap column                 wave_first_shallow
//   per-column diffraction cap flag        wave_col_vary2
//   height, period, mean direction (deg)   wave_height_pass, wave_period, wave_dir
//   first-view height, period, dir (rad)   wave_field_block2, wave_period2, wave_dir2
//   breaking index and dissipation         wave_break_flag, wave_dissip
//   forcing                                wave_rs_x, wave_rs_y
//   structure table (reflection)           refl_fwd_i, refl_fwd_j, refl_fwd_coef, refl_fwd_angle
//   backward-reflection cells              refl_bwd_i, refl_bwd_j, refl_bwd_coef, refl_bwd_angle
//   forward / backward reflection on       opt.iark > 0, opt.iarkr > 0
#include "core/diag.h"
#include "wave_model/wave_model.h"
#include "waves/wave_formulas.h"

namespace kav {

// The bins' cosines and sines (prop.dirs), made again if the bins have changed since.
const WaveDirTable& wave_dir_table(WaveModel& w);

// Intrinsic frequencies of the stretch j1..j2 of column i at frequency s (current and previous
// column) and the wave numbers of the current column; keeps each row's direction-free part of the
// relation in prop.row_point for the assembly.
void wave_sigma_rows(WaveModel& w, int i, int j1, int j2, int s);
// Corner speeds of the stretch and the representative wave of each of its rows.
void wave_face_celerity(WaveModel& w, int i, int j1, int j2, int s);
// The same row by row, for rows shared among threads: wave_sigma_row is row j's part of
// wave_sigma_rows; wave_face_prepare sizes the corner speeds of stretch j1..j2, and
// wave_face_row then forms corner row m (0..j2-j1+1; the corners above row j1 + m - 1) and,
// for m >= 1, the representative wave of that row. Each writes only its own row's items.
void wave_sigma_row(WaveModel& w, const WaveDirTable& t, int i, int j, int s);
void wave_face_prepare(WaveModel& w, int j1, int j2);
void wave_face_row(WaveModel& w, const WaveDirTable& t, int i, int j1, int m, int s);

// Breaking rate D_b (1/s) of row m (cell (i, j)) by the two breaking models; both record the
// cell's breaking index and dissipation.
double wave_brk_diss_a(WaveModel& w, int code, int i, int m, int j);
double wave_brk_diss_b(WaveModel& w, int code, int i, int m, int j);
// The breaking formulas that the driver never selects (they share the arguments of the two
// models; the slope formula also takes the cell's current). wave_brk_rayleigh is the rate
// at which waves whose heights lie between two limits lose their energy over a step of length
// ds at speed c, for Rayleigh heights of mean h/1.6; wave_brk_rayleigh_q the energy fraction of
// the waves above one limit.
double wave_brk_rayleigh_q(double x_limit, double h);
double wave_brk_rayleigh(double h_plus, double h_minus, double h, double c, double ds);
double wave_brk_slope(WaveModel& w, int code, int i, int m, int j, double u, double v);
double wave_brk_persist(WaveModel& w, int code, int i, int m, int j);
double wave_brk_rms(WaveModel& w, int code, int i, int m, int j);
// The depth-breaking formula of the option iwvbk: 1 wave_brk_persist, 2 wave_brk_diss_a,
// 3 wave_brk_rms, 4 wave_brk_diss_b, and wave_brk_slope (with the cell's current u, v) for 0 and
// any other value.
double wave_brk_select(WaveModel& w, int iwvbk, int code, int i, int m, int j, double u, double v);
// The structure table's angle (degrees) and reflection coefficient of cell (i, j); 0 when absent.
double wave_struc_angle(const WaveModel& w, int i, int j);
double wave_struc_refl(const WaveModel& w, int i, int j);

// Builds the column system of stretch j1..j2 of column i at frequency index s; returns the
// number of variables.
int wave_column_assemble(WaveModel& w, int i, int j1, int j2, double f, double df, int s,
                         int cap_column);
// The same row by row, for rows shared among threads: wave_assemble_prepare forms what every
// row of the call shares (into prop.assembly) and sizes the system; wave_assemble_row then
// writes row j's variables (each row only its own).
int wave_assemble_prepare(WaveModel& w, int i, int j1, int j2, double f, double df, int cap_column);
void wave_assemble_row(WaveModel& w, int i, int j1, int j, int s);

// The three solvers of a column system. They return 0 (solved, or nothing to solve), 1 (a slot 1
// that does not name its own variable) or 2 (no convergence); only on 0 is `col_spec` written.
int wave_solve_gsr(WaveModel& w, int i, int j1, int j2, int n, Diag& d);
int wave_solve_adi(WaveModel& w, int i, int j1, int j2, int n, Diag& d);
int wave_solve_gsm(WaveModel& w, int i, int j1, int j2, int n, Diag& d);

// Advances the column state by one column (the upstream spectrum in `prop.energy`).
void wave_column_solve(WaveModel& w, int i, int cap_column, Diag& d);

// The currents at the cell corners, from the cell currents of the local grid.
void wave_node_currents(WaveModel& w);
// Sizes the propagation's state for the local grid and sets the seaward column.
void wave_prepare(WaveModel& w);
// Marches the spectrum across the grid, with the backward reflection pass at its end.
void wave_propagate(WaveModel& w, int cap_column, Diag& d);
// The growth limiters of column c after its solve, for a step of `step` columns: the lateral
// limiter of a second view pass, and the cut of a height that outgrew the previous column's.
void wave_march_limiters(WaveModel& w, int c, int step);
// Forcing from the stresses (with the surface roller when asked for).
void wave_post_process(WaveModel& w);

// Per-cell results of one column.
void wave_col_radstress(WaveModel& w, int i);
void wave_col_eflux(WaveModel& w, int i);

// Local grid extents of the march: columns and rows.
inline int wave_march_cols(const WaveModel& w) {
  return w.wave_out_nj;
}
inline int wave_march_rows(const WaveModel& w) {
  return w.wave_out_ni;
}

}  // namespace kav
