#pragma once
// The linear solvers of the implicit cell equations.
//
// Every implicit equation (pressure correction, U and V momentum, sediment, salinity) comes as
// one equation per active cell i,
//
//   ap(i)*phi(i) = sum_k acoef(k,i)*phi(cell2cell(k,i)) + su(i),
//   ap(i) = sum_k acoef(k,i) - sp(i),
//
// with k over the faces 1..ncface(i). Neighbours above ncells are dummy cells whose phi values
// are known boundary values: no solver writes them. `solve` under-relaxes the equation, measures
// its residual, runs the solver chosen by the solver code and the equation number, checks the
// solution for NaN and sets the solver status.
//
// Loops over cells run on the OpenMP threads. The triangular passes (Gauss-Seidel sweeps, the
// factorisations and substitutions) run as a pipeline of row chunks that reproduces the
// sequential loop exactly, so results depend on the thread count only through the round-off of
// sums (and a stopping test that such round-off may tip).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"
#include "numerics/team_trial.h"

namespace kav {

// Solver codes, as the card MATRIX_SOLVER names them (solver_name below).
enum SolverCode : int {
  solver_adi = 0,
  solver_gauss_seidel = 1,
  solver_gauss_seidel_sor = 2,
  solver_bicgstab = 3,
  solver_gmres = 4,
  solver_hybrid = 5,
  solver_sip = 6,
  solver_iccg = 7,
  solver_iccgstab = 8,
};
inline constexpr std::array<std::string_view, 9> solver_name = {
    "ADI", "GAUSS-SEIDEL", "GAUSS-SEIDEL-SOR", "BICGSTAB", "GMRES", "HYBRID",
    "SIP", "ICCG",         "ICCGSTAB"};

// Equation numbers (`ieq`).
enum Equation : int {
  eq_pressure = 1,
  eq_u = 2,
  eq_v = 3,
  eq_sediment = 4,
  eq_salinity = 5,
};
inline constexpr int n_equations = 5;

// The status of the flow iteration: `solve` sets continue after a good solve and diverged when
// the solution holds a NaN; the flow step's convergence test sets the others.
enum SolverStatus : int {
  status_diverged = 0,
  status_continue = 1,
  status_converged = 2,
  status_reduce_dt = 3,
};

// Grid types, as the grid names them.
enum GridType : int { grid_cartesian = 0, grid_telescoping = 1, grid_unstructured = 2 };

// What the solvers read of the grid. The flow model fills it from its grid geometry:
//   SolverMesh m{g.grid_type, g.ncells, g.ncellsD, g.nmaxfaces, &g.ncface, &g.cell2cell};
// ncface has ncellsD entries; cell2cell is (nmaxfaces, ncellsD), face index fastest. On a
// Cartesian grid faces 1..4 are north, east, south, west and the cells are numbered row by row
// from the south-west, so south and west neighbours carry lower numbers.
struct SolverMesh {
  int grid_type = grid_cartesian;
  int ncells = 0;
  int ncellsD = 0;
  int nmaxfaces = 0;
  const Array1<int>* ncface = nullptr;
  const Array2<int>* cell2cell = nullptr;
};

// Solver settings. The hydrodynamic card reader fills them after solver_default; the
// iteration counts are completed at initialisation (solver_fill_counts).
struct SolverSettings {
  int solver_type = solver_gmres;
  // Iteration counts by equation (entry ieq-1): press_iter, vel_iter, vel_iter_v,
  // sediment_transport_iterations, sal_iter.
  std::array<int, n_equations> iter{};
  // The same counts as the cards give them (0: not given); after initialisation the base
  // counts that the hybrid solver scales.
  std::array<int, n_equations> iter_in{};
  // Under-relaxation factors; entry ieq-1 relaxes equation ieq, entry 8 is the pressure
  // relaxation of the flow step.
  std::array<double, 10> relax{1.0, 0.8, 0.8, 0.8, 0.8, 0.6, 0.6, 1.0, 0.6, 0.6};
  double sor_constant = 1.8;
  // The residual (as `solve` measures it before solving) below which an equation counts as
  // converged before it is solved, so that a solver which cannot reduce it further has not
  // stalled; by equation, 0 unless the equation's component sets its own tolerance.
  std::array<double, n_equations> converged_res{};
  // Incomplete LU with threshold and pivoting: at most ilu_fill entries of L and ilu_fill-1 of
  // U per row; multipliers at or below ilu_droptol are dropped; a column is exchanged with the
  // diagonal when its entry exceeds the pivot by more than 1/ilu_permtol.
  int ilu_fill = 8;
  double ilu_droptol = 0.001;
  double ilu_permtol = 0.5;
};

// Why a solver stopped.
enum class SolverStop {
  not_run,         // no solve yet
  converged,       // the residual fell below the solver's tolerance (or was zero at the start)
  max_iterations,  // the iteration budget was spent with the residual reduced
  stalled,         // the budget was spent without any reduction of the residual
  diverged,        // the solver's divergence test stopped it
  breakdown,       // a Krylov recurrence broke down; the iterate so far is kept
  sweeps,          // fixed point sweeps, no residual measured
  not_a_number,    // the solution holds a NaN or an infinity
};
std::string_view solver_stop_name(SolverStop s);

// What one solve did. Residuals are in the solver's own measure (root mean square, sum of
// absolute values or Euclidean norm); NaN where the solver measures none.
struct SolverOutcome {
  std::string_view routine;  // the solver routine that ran ("pgmres", "sip5", ...); empty: none
  int iterations = 0;
  double res_initial = 0;
  double res_final = 0;
  SolverStop stop = SolverStop::not_run;
  int bad_cell = 0;  // with not_a_number: the first cell whose solution is not finite
};

// Compressed-row copy of the equation's matrix over the active cells, from which the
// incomplete LU preconditioner is built. Row i: lower neighbours in ascending order, the
// diagonal, upper neighbours in ascending order (on a Cartesian grid: S, W, P, E, N). Faces to
// dummy cells have no entry. Positions are 0-based; rows and columns are cell numbers.
struct CsrMatrix {
  int n = 0;                 // rows (ncells)
  int nmf = 0;               // faces per cell slot
  std::vector<int> rowptr;   // n+2 entries, rowptr[i] the first position of row i (i >= 1)
  std::vector<int> col;      // column of each position
  std::vector<double> val;   // value of each position
  std::vector<int> diagpos;  // position of the diagonal of row i, entry i-1
  std::vector<int> facepos;  // position of face f of row i, entry (i-1)*nmf + f-1; -1: dummy
  // Per row (entry i-1): 1 where each entry of the row has exactly one source, the diagonal or
  // one face (no two faces to one neighbour, no face back to the cell itself).
  std::vector<char> plain;
};

// The chunks of rows and the waits with which a triangular pass runs in parallel and still
// gives the result of the sequential loop (row_pipeline.h).
struct RowPipeline {
  struct Direction {
    std::vector<int> start;     // first position of each chunk, then n+1
    std::vector<int> chunk_of;  // chunk of each row
    // The share of the threads, made for a thread count: thread t runs the ranges of positions
    // tptr[t]..tptr[t+1]-1 (first and last positions in rfirst and rlast), in that order.
    int threads = 0, min_piece = 0;
    std::vector<int> tptr, rfirst, rlast;
    std::vector<int> owner, range_of;  // per position: its thread and its range
    std::vector<char> publish_at;      // per position: whether another thread waits for it
    std::vector<int> wptr;             // waits of the row at position k: wptr[k]..wptr[k+1]-1
    // The thread waited for, the position needed of it and the position waited for (a few rows
    // beyond, within the range that holds the one needed).
    std::vector<int> wthread, wpos, wtarget;
    std::vector<std::uint64_t> progress;  // per chunk (or per thread): (pass, last position done)
    int sleepers = 0;                     // threads asleep on the counters
  };
  int n = 0;
  // Whether the waits are those of the rows as they are now: a factorisation on one thread makes
  // no waits for its factors, and keeps the chunks and the share for the next that does.
  bool built = false;
  Direction fwd, bwd;
  std::uint32_t epoch = 0;
  // Below this many rows per thread a pass runs as the plain sequential loop: the waits cost
  // more than the threads gain. When the threads shared a grid's rows in turn (every row then
  // read the row below from another core), solves of 40,000 and 250,000 cells ran faster on one
  // thread than on eight; with a strip of columns for each thread, the 250,000-row pressure
  // substitutions of a 500 by 500 basin take 3.7 ms on two threads and 2.4 to 3.0 ms on four
  // against 5.4 to 6.2 ms on one (bench_solvers_flow, BM_FlowIluSolveThreads).
  int min_rows_per_thread = 25000;
  // Nor below this many threads.
  int min_threads = 2;
  // The threads take the chunks in turn when the chunks are short; when the chunks hold at least
  // this many rows per thread each chunk is cut in as many pieces as there are threads, and
  // each thread takes the same piece of every chunk (on a grid, a strip of columns).
  int min_piece = 16;
  // The incomplete LU factorisation (ilutp) runs as a pipeline from this many rows per thread:
  // its rows cost a few hundred nanoseconds each, far more than a substitution's, so that its
  // waits pay sooner. The pressure-correction matrix of the 500 by 500 basin took 52 ms as the
  // sequential loop, 48 ms through the pipeline on four threads and 27 ms on eight, with the
  // grid rows taken in turn (each thread now keeps a strip of columns, as the substitutions do).
  int factor_min_rows_per_thread = 25000;
  // Nor when its chunks hold fewer rows than this on average: short chunks keep the threads
  // waiting on each other. The 199,692 rows of a triangle mesh, cut into chunks of 32 rows,
  // factorised more slowly on four threads than on one.
  int factor_min_mean_chunk = 128;
  // Whether the passes, and apart from them the factorisation, run faster through the pipeline
  // than as the loop on this machine, and on how many threads (team_trial.h: a team that loses
  // to one thread is halved and tried again).
  TeamTrial trial = halving_trial(), factor_trial = halving_trial();
};

struct IluParallelWork;  // the parallel factorisation's work arrays (ilutp.cpp)

// Work arrays of the factorisation of one row (ilutp.cpp), kept between calls.
struct IluRowWork {
  std::vector<double> w, uv, lv, uv_cut, lv_cut;
  std::vector<int> mark, uc, lc, uc_cut, lc_cut;
  std::vector<std::uint64_t> pending;
  double cut_l = 0.0, cut_u = 0.0;  // where the last rows' cuts lay (ilutp.cpp)
};

// An allocator whose vectors leave the new entries of resize() unset: the factor storage is cut to
// the entries written after each factorisation and taken back to its full room before the next,
// which would otherwise clear tens of megabytes that are all written again before they are read.
template <class T>
struct UnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Incomplete LU factors: L unit lower and U upper triangular, row by row; the inverse pivots
// apart. When the factorisation exchanged columns, perm holds the column order of the factors
// and ilu_solve maps its result back to cell order.
struct IluFactors {
  int n = 0;
  std::vector<double> dinv;  // 1/U(i,i), entry i-1
  // L and U apart, each row by row: L of row i at lptr[i]..lptr[i+1]-1 of lcol and lval, U of
  // row i at uptr[i]..uptr[i+1]-1 of ucol and uval (n+2 entries each, entry 0 unused). Each
  // substitution then streams its own factor alone: with the two parts of a row side by side,
  // each pass drew the other's entries through the caches too.
  std::vector<int> lptr, uptr;
  std::vector<int, UnsetAllocator<int>> lcol, ucol;
  std::vector<double, UnsetAllocator<double>> lval, uval;
  bool permuted = false;
  std::vector<int> perm;  // perm[c] = cell of factor column c (1-based, entry 0 unused)
  RowPipeline pipeline;   // of the two substitutions (built when several threads run)
  // Work arrays of the factorisation (the parallel one's shared by copies of these factors,
  // which must not factorise at the same time) and of the permuted solve, kept between calls.
  std::shared_ptr<IluParallelWork> par;
  IluRowWork row;
  std::vector<int> wperm;
  std::vector<double> tmp;
};

// The solver component: settings, the state that `solve` reports, and the storage of the
// Krylov solvers. `solver_default`, then the cards, then `solver_init` with the grid.
struct Solvers {
  SolverSettings settings;
  // Residual of each equation (entry ieq-1) as `solve` measured it before solving: the root
  // mean square of the per-cell residuals divided by ap (p_res, U_res, V_res, sediment,
  // salinity).
  std::array<double, n_equations> residual{};
  int solver_status = status_continue;
  // The last solve of each equation.
  std::array<SolverOutcome, n_equations> outcome{};
  // Whether a stall of each equation has been named in this time step (solve_new_step clears
  // them): an equation solved many times a step is named once.
  std::array<bool, n_equations> stall_named{};

  // Set by solver_init.
  bool ready = false;
  int settled_type = -1;      // the solver code for which the storage below was made
  bool five_point = false;    // the grid suits SIP, ICCG and ICCGSTAB
  bool four_faces = false;    // every active cell has exactly four faces
  RowPipeline grid_pipeline;  // of the sweeps over the grid's neighbours
  CsrMatrix csr;
  bool csr_filled = false;  // csr holds the values of the equation being solved (solve's pass)
  IluFactors ilu;
  std::vector<std::vector<double>> work;  // scratch vectors, reused between calls
  // The residual history of the last GMRES call: per restart cycle the norm of the true
  // residual at its start and the rotated estimate at its end.
  std::vector<std::array<double, 2>> gmres_history;
  // The workspace of solve_pair's equations apart from the first solved side by side with it
  // (made at its first call), and whether the pair runs faster one after the other on the
  // step's team than side by side on a thread each (team_trial.h: "one thread" stands for side by
  // side).
  std::unique_ptr<Solvers> twin;
  TeamTrial pair_trial;
};

// Defaults of the settings and state (GMRES, status continue, zero residuals).
void solver_default(Solvers& s);

// The code of the solver named on a MATRIX_SOLVER or SOLVER_TYPE card (its first value, trailing
// blanks ignored, case as written). "ADI" is not available: a warning, and GMRES. A name that is
// in no table entry: a warning, and the current code stays.
int solver_code_from_card(Diag& d, const Card& c, int current);

// Completes the iteration counts that no card gave (iter_in 0) from the table by solver code,
// then copies the final counts to the base counts.
void solver_fill_counts(SolverSettings& st);

// Settles the solver code for the grid and creates the storage. SIP, ICCG and ICCGSTAB need a
// plain Cartesian grid of four-sided cells numbered row by row; on any other grid (and for a
// code with no solver, such as ADI) the code becomes GMRES with a warning, before any storage
// is made. BiCGSTAB, GMRES and HYBRID get the compressed-row matrix and the factor storage.
void solver_init(Solvers& s, const SolverMesh& m, Diag& d);

// Solves equation ieq (1..5) for phi, on the grid given to solver_init (or, at the first call,
// m). su is under-relaxed in place (and left so); rs receives the per-cell residual divided by
// ap before the solve (0 in dry cells). Sets the residual of the equation, the outcome and the
// solver status; writes a warning when the solver diverged, broke down or stalled, and when the
// solution holds a NaN (then the status is diverged; in debug mode also the console line
// " isnan(phi(i))"; the caller dumps the cell named in the outcome).
void solve(Solvers& s, const SolverMesh& m, const Array1<int>& iwet, const Array2<double>& acoef,
           Array1<double>& su, const Array1<double>& sp, Array1<double>& rs, Array1<double>& phi,
           int ieq, Diag& d);

// A new time step: a stall of any equation is named again.
void solve_new_step(Solvers& s);

// The arrays of one equation for solve_pair, as solve takes them.
struct EquationArrays {
  Array1<double>* su = nullptr;
  const Array1<double>* sp = nullptr;
  Array1<double>* rs = nullptr;
  Array1<double>* phi = nullptr;
  int ieq = 0;
};

// Two equations that share the grid and the face coefficients and nothing else (the U and V
// momentum equations), as two calls of solve one after the other would solve them: the same
// results to the bit, the same messages in the same order, and no second solve when the first
// leaves the status diverged. With several threads and a Krylov solver (BiCGSTAB or GMRES, out
// of debug mode) the two run either side by side, each on one thread, or one after the other,
// each on the whole team, whichever the run's first calls found faster (pair_trial): on two
// threads the solvers' many short loops gain less from the team than the two solves gain from
// each other; on eight quiet threads each solve's factorisation and substitutions gain more.
void solve_pair(Solvers& s, const SolverMesh& m, const Array1<int>& iwet,
                const Array2<double>& acoef, const EquationArrays& first,
                const EquationArrays& second, Diag& d);

// The name of equation ieq in messages ("pressure", "U-momentum", ...).
std::string_view equation_name(int ieq);

// ---- Vector and series utilities for the forcing and coupling code ----

// Rotates elements 1..n of (u, v) into axes turned counter-clockwise by angle (degrees):
// u' = cos*u + sin*v, v' = cos*v - sin*u. Angles below 1e-4 degrees leave them unchanged.
void rotate_vector(int n, double angle, Array1<double>& u, Array1<double>& v);
// npass passes of a centred moving average of odd width over x(1..n) (an even width is raised
// by one and written back); the window narrows symmetrically at both ends, so the end values
// stay. A width below 1 smooths nothing.
void smooth_moving_window(int npass, int& width, int n, Array1<double>& x);
// Smooths n (amplitude, phase) pairs (phases in radians) through their vector components with
// smooth_moving_window; phases come back in -pi..pi.
void harmonic_sum(int npass, int& width, int n, Array1<double>& amp, Array1<double>& phase);
// Magnitude and direction (radians, 0..2pi, measured from the y axis) of the mean vector of n
// pairs (amp, dir); no pairs give 0 and 0.
void vec_mag_dir(int n, const Array1<double>& amp, const Array1<double>& dir, double& mag,
                 double& angle);

}  // namespace kav
