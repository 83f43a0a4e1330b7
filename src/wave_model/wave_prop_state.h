#pragma once
// The propagation's own state: the column being marched, the column system and the fields that
// only the march and its forcing step write. Part of `WaveModel` (member `prop`).
#include <array>
#include <cstring>
#include <vector>

#include "core/array.h"
#include "numerics/team_barrier.h"
#include "numerics/team_trial.h"
#include "numerics/thread_share.h"
#include "waves/wave_formulas.h"

namespace kav {

// A field over the rows of a column, the frequencies and the direction bins, all 1-based.
class WaveColumnField {
 public:
  void resize(int rows, int nf, int nd) {
    rows_ = rows;
    nf_ = nf;
    nd_ = nd;
    v_.assign(
        static_cast<size_t>(rows + 1) * static_cast<size_t>(nf + 1) * static_cast<size_t>(nd + 1),
        0.0);
  }
  double& operator()(int j, int f, int d) { return v_[idx(j, f, d)]; }
  double operator()(int j, int f, int d) const { return v_[idx(j, f, d)]; }
  void fill(double x) { std::fill(v_.begin(), v_.end(), x); }
  int rows() const { return rows_; }
  std::vector<double>& vec() { return v_; }
  const std::vector<double>& vec() const { return v_; }

 private:
  size_t idx(int j, int f, int d) const {
    return (static_cast<size_t>(f) * static_cast<size_t>(rows_ + 1) + static_cast<size_t>(j)) *
               static_cast<size_t>(nd_ + 1) +
           static_cast<size_t>(d);
  }
  int rows_ = 0, nf_ = 0, nd_ = 0;
  std::vector<double> v_;
};

// The linear system of one wet stretch and one frequency: five slots per variable, slot 1 the
// diagonal, slots 2 to 5 the neighbours named in `nbr` (0: none).
struct WaveSystem {
  int n = 0;
  std::vector<double> coef, rhs, sol;
  std::vector<int> nbr;
  // The point sweeps' list of each row's neighbours (row r: slots 4r to 4r + link_n[r] - 1,
  // so that every row's list can be made on its own).
  std::vector<int> link_n, link_q;
  std::vector<double> link_c;
  void reserve(int nmax) {
    const auto m = static_cast<size_t>(nmax + 1);
    if (rhs.size() >= m) return;
    coef.resize(5 * m);
    nbr.resize(5 * m);
    rhs.resize(m);
    sol.resize(m);
  }
  double& a(int slot, int r) {
    return coef[5 * static_cast<size_t>(r) + static_cast<size_t>(slot - 1)];
  }
  double a(int slot, int r) const {
    return coef[5 * static_cast<size_t>(r) + static_cast<size_t>(slot - 1)];
  }
  int& q(int slot, int r) {
    return nbr[5 * static_cast<size_t>(r) + static_cast<size_t>(slot - 1)];
  }
  int q(int slot, int r) const {
    return nbr[5 * static_cast<size_t>(r) + static_cast<size_t>(slot - 1)];
  }
};

// Cosines and sines of each bin's centre angle and of its lower and upper edges (half a bin
// width below and above), index d - first bin; made again only when the bins change.
struct WaveDirTable {
  std::vector<double> key;  // the width and the centre angles the table was made for
  std::vector<double> cos_c, sin_c, cos_lo, sin_lo, cos_hi, sin_hi;
  // Whether a bin's upper edge is, to the bit, the next bin's lower edge (whose wave is then the
  // same and need not be solved again).
  std::vector<char> hi_is_next_lo;
};

// What the dispersion relation gave at every bin for one point's inputs (depth, current, angular
// frequency), kept per row and frequency: the march meets each cell again as the next column's
// upstream cell, and each corner again as the next column's left corner. A point is reused only
// when its inputs are those of the kept answer to the bit, so the answer is the same bits.
class WaveDispersionMemo {
 public:
  using Key = std::array<double, 4>;
  void resize(int rows, int nf, int nd) {
    first.resize(rows, nf, nd);
    second.resize(rows, nf, nd);
    nf_ = nf;
    keys_.assign(static_cast<size_t>(rows + 1) * static_cast<size_t>(nf + 1), Key{});
    set_.assign(keys_.size(), 0);
  }
  // Equal to the bit (a -0.0 is not a 0.0 to atan2).
  static bool same(const Key& a, const Key& b) {
    return std::memcmp(a.data(), b.data(), sizeof(Key)) == 0;
  }
  bool holds(int j, int s, const Key& k) const {
    const size_t i = slot(j, s);
    return set_[i] != 0 && same(keys_[i], k);
  }
  void keep(int j, int s, const Key& k) {
    const size_t i = slot(j, s);
    keys_[i] = k;
    set_[i] = 1;
  }
  WaveColumnField first, second;  // per bin: what the caller keeps (sigma; or c and cg)

 private:
  size_t slot(int j, int s) const {
    return static_cast<size_t>(j) * static_cast<size_t>(nf_ + 1) + static_cast<size_t>(s);
  }
  int nf_ = 0;
  std::vector<Key> keys_;
  std::vector<char> set_;
};

// What every row of one column system shares: the call's coefficients, made once before its
// rows are formed (on one thread or shared among several).
struct WaveAssembly {
  double f = 0.0, df = 0.0, om = 0.0, kp = 0.0, aw = 0.0, pw = 0.0, fb = 0.0, kv = 0.0;
  double n1 = 0.0, n2 = 0.0, gd = 0.0, omw = 0.0;
  bool grav = false;
  std::vector<double> cos_to_wind;  // per bin, with one wind direction for every cell
  std::vector<char> strong_wind;    // per row of the stretch: a row at or before it has strong wind
};

// What the threads of a column's team share while they solve a system together.
struct WaveTeamState {
  bool active = false;  // a column's team of more than one thread is at work
  int status = 0;       // the solver's answer
  TeamBarrier barrier;  // between the stages of a column
  // Each thread's largest change of the sweeps of odd and even number (thread number order).
  std::vector<std::array<double, 2>> change_of;
  // The rows in two colours, made for `groups_n` variables of `groups_nb` bins.
  std::vector<std::vector<int>> groups;
  int groups_n = -1, groups_nb = -1;
  // Each thread's findings over its rows of a system's preparation (thread number order).
  struct Findings {
    double xmax = 0.0;
    bool any = false, bad = false, conflict = false;
  };
  std::vector<Findings> found;
};

struct WaveProp {
  // The column being marched and the last solved column (energy per bin, m^2).
  WaveColumnField energy, energy_prev, k;
  Array1<double> etot, etot_prev, row_fp, row_pdir, col_dir, col_height;
  // Work plane of the frequency being solved (row, bin) and the intrinsic frequencies.
  Array2<double> col_spec, sigma_cur, sigma_prev;
  // Corner speeds of a stretch: (corner row 0..n, side 1..2, bin) flattened.
  std::vector<double> node_c, node_cg;
  WaveDirTable dirs;
  // The cells' intrinsic frequencies (first) and the corners' speeds (first c, second cg), and
  // the direction-free part of each row's cell of the stretch being assembled.
  WaveDispersionMemo cell_memo, node_memo;
  std::vector<WaveDispersionPoint> row_point;
  // The representative wave of each row of a stretch.
  Array1<double> row_depth, row_slope, row_len, row_c, row_sigma;
  WaveSystem sys;
  WaveAssembly assembly;
  WaveTeamState team;
  double step_dx = 0.0;
  int step_cols = 1;  // columns of the step that reaches the column being solved
  int step_lock = 0;
  int brk_switch = 0;
  int peak_index = 1;
  int threads = 1;           // of the point solver's sweep
  ThreadShare share;         // other work on the machine, seen at the last spectra
  int par_min = 4096;        // systems smaller than this are swept on one thread
  int team_cores = 0;        // the cores a column's team may fill (0: those of the process)
  TeamTrial column_team;     // whether a column's team is faster than one thread
  TeamTrial sweep_team;      // the same for a sweep that runs outside a column's team
  long long sweep_rows = 0;  // variables times sweeps of every solve (a measure of the work)
  // Corner currents of the local frame (built from the cell currents).
  Array2<double> node_u, node_v;
  // Radiation stresses, energy flux, set-up, stress derivatives and roller phase speed.
  Array2<double> sxx, syy, sxy, flux_x, flux_y, setup;
  Array2<double> dsxx_dx, dsxy_dx, dsxy_dy, dsyy_dy, celerity;
  // Spectra at the output points (point, frequency, bin) and incident spectra at the
  // backward-reflection cells (cell, frequency, bin).
  WaveColumnField station_spec, refl_spec;
  // Summary of the last column: largest height, count of heights above 0.005 m, their sum.
  double col_hmax = 0.0, col_hsum = 0.0;
  int col_hcount = 0;
  // Run-up bookkeeping per row, carried along the march: the height of the row's wet cells
  // smoothed over the columns, the height of the swash that climbs the run-up slope from the
  // row's last wet cell, and the levels of the column's run-up cells before they are smoothed
  // across the rows.
  Array1<double> runup_height, runup_reach, runup_level;
};

}  // namespace kav
