#pragma once
// Salinity transport: the settings and cards, the salinity state (the field at three time levels
// and the equation's fixed part), one salinity boundary per open boundary of the flow with its
// series from the boundary's own model data file, the initial field (a constant, a dataset or
// scattered measurements smoothed over the grid), and the implicit transport step that follows
// every flow step. Salinity is in ppt; series times are hours of simulation time.
//
// The component works on the flow state it is handed: the step reads the new depths, face
// fluxes and face eddy viscosity the flow step left, and uses the flow's equation arrays
// (acoef, su, sp) and solver for its own equation (number 5).
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"
#include "flow/flow_step.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "operators/derivatives.h"
#include "solvers/solve.h"

namespace kav {

// One salinity boundary: the cells of an open boundary with the face of each on the boundary,
// and the boundary's salinity series.
struct SalBoundRec {
  int ncell = 0;
  Array1<int> cells;
  Array1<int> faces;
  int ntimes = 0;        // 0: salbc keeps its value
  int itime = 1;         // interval of the series where the last search ended; never decreases
  double salbc = 0.0;    // ppt, the boundary salinity now
  Array1<double> times;  // hours
  Array1<double> sals;   // ppt
  // Each boundary cell's salinity after the initial condition (again after a hot start). Kept
  // for those who read it; the inflow salinity is the series value alone.
  Array1<double> salcell;
  std::string curve_file, curve_path;  // SALINITY_CURVE of a card block
  std::string source;                  // the boundary ID file and string, for messages
};

// Initial condition kinds.
enum SalIcType : int { sal_ic_constant = 1, sal_ic_dataset = 2, sal_ic_scatter = 3 };

struct SalSettings {
  bool calc_salinity = false;
  int sal_maxit = 30;     // iterations of the salinity equation per step
  double sal_tol = 1e-5;  // residual below which the iterations may end
  int sal_ic_type = sal_ic_constant;
  double sal_ic_const = 35.0;  // ppt
  DatasetRef sal_ic_dataset;
  std::string sal_ic_file;   // scatter set: a header line, then x, y, salinity per line
  double sal_schmidt = 1.0;  // the diffusivity of salt is the eddy viscosity divided by it
  // Records of SALINITY_BOUNDARY_BEGIN blocks and names of SALINITY_CELLSTRING cards. The
  // salinity boundaries are the flow's open boundaries with their series in their own boundary
  // ID files; these are kept only so that the set-up can say they are not used.
  std::vector<SalBoundRec> block_str;
  std::vector<std::string> sal_cellstr_names;
};

// Where the salinity card values are taken relative to: the control file's folder, and the file
// of a dataset value given without a file (the grid file).
struct SalCardPaths {
  std::string flow_path;
  std::string default_file;
};

inline void sal_default(SalSettings& s) {
  s = SalSettings{};
}

// Takes the salinity cards. WATER_SALINITY also sets the water salinity of the density, sal_ref.
// A SALINITY_BOUNDARY_BEGIN block is read to its end card; the end of the file or another block's
// BEGIN first is fatal.
bool sal_cards(SalSettings& s, double& sal_ref, Diag& d, const Card& c, ControlFile& cf,
               const SalCardPaths& paths);

// Appends an empty record (itime 1, no cells, no series).
void sal_str_add(std::vector<SalBoundRec>& recs);

// The salinity block of the run summary, the same on the screen and in the diagnostic file.
void sal_print(const SalSettings& s, Diag& d);

// ---- State ----

// What the last step reported of the wet cells.
struct SalStepStats {
  double avg = 0.0, max = -1e6, min = 1e6;
  int max_cell = 1, min_cell = 1;  // active cell numbers
};

struct SalState {
  Array1<double> sal;   // ppt, now (every cell, dummy cells too)
  Array1<double> sal1;  // one time level back
  Array1<double> sal2;  // two time levels back
  Array1<double> dsalx, dsaly;
  Array1<double> sal_aux;  // the part of the equation's source fixed for a step
  // What the trends handed on at the start of a three-level step add to each cell's older salt
  // (ppt m, pass_on_older).
  Array1<double> older_taken;
  Array1<double> rssal;  // per-cell normalised residual of the last solve
  std::vector<SalBoundRec> sal_str;
  double sal_residual = 0.0;
  int iterations = 0;  // of the last step
  SalStepStats stats;
};

// ---- Boundaries ----

// An open boundary of the flow, in the order the salinity boundaries take: its boundary ID file
// and string name, and its cells with their boundary faces.
struct SalBoundSource {
  std::string file;
  std::string path;
  Array1<int> cells;
  Array1<int> faces;
  std::string name;  // the boundary as messages name it: kind, number and cellstring
};

// Builds the salinity boundaries anew, one per source in order, each with the series
// "Sal_Times" (hours) and "Salinity" (ppt) of the string's group in its boundary ID file.
// A series that does not cover [t_start, t_end] hours gives one warning naming the file and its
// span; the end values are then held. Card blocks and cell strings get a warning that they are
// not used. Missing, unequal, empty or unordered series are fatal.
void bound_sal_init(const SalSettings& s, SalState& st, const std::vector<SalBoundSource>& src,
                    double t_start, double t_end, Diag& d);

// Reads one source's series into a new record appended to recs.
void bound_sal_read(const SalBoundSource& src, std::vector<SalBoundRec>& recs, Diag& d);

// The boundary salinity of every record with a series at t hours: linear in the series'
// interval, the end values held outside it.
void bound_sal_update(std::vector<SalBoundRec>& recs, double t);

// The boundary terms of the assembled equation: faces to dry cells cut, a dry cell keeping the
// salinity of the water it holds (its old one), and at each boundary face the boundary salinity
// where water flows in (into the ghost cell and the cell's sources) or the cell's own where it
// flows out.
void bound_sal(const GridGeometry& g, const Array1<int>& iwet, const Array2<double>& flux,
               Array2<double>& acoef, Array1<double>& sp, SalState& st);

// ---- Set-up ----

struct SalInitInputs {
  const GridGeometry& g;
  FlowState& f;  // acoef, su, sp as scratch of the scatter-set smoothing
  Solvers& solvers;
  const Boundaries* bound = nullptr;  // the flow's boundaries, whose ghosts continue their cells
  double grid_origin_x = 0.0, grid_origin_y = 0.0, grid_angle = 0.0;  // degrees
  double timehrs = 0.0;                                               // the run's start
};

// Allocates the salinity arrays (the boundaries already built) and sets the initial field by the
// settings' kind, then the older levels and every boundary cell's salcell. A scatter set is
// interpolated by inverse squared distance and smoothed by a Laplace equation with the boundary
// cells at their boundary salinity and the points' cells at their values; the ghost cells of the
// boundaries then take their cells' values.
void sal_init(const SalSettings& s, SalState& st, const SalInitInputs& in, Diag& d);

// Every boundary cell's salcell becomes its salinity now (after the initial condition, and again
// at a hot start).
void sal_keep_cells(SalState& st);

// A scatter point: coordinates in the grid's local frame, its salinity and the active cell that
// holds it.
struct SalPoint {
  double x = 0.0, y = 0.0, sal = 0.0;
  int cell = -1;
};
// The points of a scatter-set file: one header line, then x y salinity per line to the end of the
// file. A record that is not three numbers is fatal, naming the file and the line.
std::vector<SalPoint> sal_read_scatter(const std::string& file, Diag& d);
// The active cell that holds a local point: on Cartesian and telescoping grids the first cell
// whose extent holds it (edges included); on a mesh the first cell whose polygon of nodes holds
// it. 0 when none.
int sal_locate_point(const GridGeometry& g, double x, double y);

// ---- The step ----

// The step-constant equation for every active cell: the time term on the water the cells held
// at the old levels (two or three levels by ts; transport_water, with st.older_taken) into sp and
// sal_aux, and one face coefficient by the weighting function from the conductance
// facevel / Schmidt * hk * dsxy and the flux.
void sal_coefficients(const GridGeometry& g, const FlowState& f, double sal_schmidt,
                      const TimeScheme& ts, const WaterDepth& water, ConvFn weight,
                      Array2<double>& acoef, Array1<double>& sp, SalState& st);

struct SalStepInputs {
  const GridGeometry& g;
  FlowState& f;
  Solvers& solvers;
  const Array2<double>& c2f;
  const DerCoef& der_coef_b;
  int der_limiter = 0;
  int advection_scheme = 0;
  bool skewness_correction = false;
  TimeScheme ts;
  double timehrs = 0.0;
  WaterDepth water;  // how the storage reads the water a cell holds
};

// Steps 1 to 3 of the salinity step: the boundary salinity at the step's time, the coefficients
// by the flow's convection scheme, the boundary terms.
void sal_assemble(const SalSettings& s, SalState& st, const SalStepInputs& in);

// The iterations of the assembled equation with the deferred corrections of the higher-order
// schemes, the iteration lines and the statistics line. Returns 0, or the active cell whose
// solution is not a number (the iterations stop there).
int sal_iterate(const SalSettings& s, SalState& st, const SalStepInputs& in, Diag& d);

// Mean, largest and smallest salinity of the wet active cells (the first cell wins a tie).
SalStepStats sal_stats(const GridGeometry& g, const Array1<int>& iwet, const Array1<double>& sal);
// The statistics line: "   salavg=" ... with the cells named by their input-grid number.
std::string sal_stats_line(const GridGeometry& g, const SalStepStats& s);
// An iteration line: the iteration and the residual.
std::string sal_iter_line(int iter, double residual);

// Moves the new time level to the old ones (three levels: sal1 to sal2 first).
void sal_update(SalState& st, bool three_levels);

// Total salt of the active cells, sum of area * depth * salinity (ppt m3).
double sal_mass(const GridGeometry& g, const FlowState& f, const Array1<double>& sal);

}  // namespace kav
