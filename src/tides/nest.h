#pragma once
// Nesting: a child run takes water levels and currents at its open boundaries from an earlier,
// larger run (a run of this program, or an ADCIRC solution).
//
// The parent run's control file and grid, the fetch of one stored time step of its results,
// the average of parent values over a point stencil, and the per-boundary buffers of parent
// levels already averaged onto the boundary cells, interpolated in time at every step.
//
// Times are hours of the child's clock; day counts are days since 1899-12-30, in double.
#include <string>
#include <vector>

#include "core/array.h"
#include "core/diag.h"
#include "grid/projection/projection.h"
#include "operators/interp.h"

namespace kav {

// ---- The parent's control file and grid ----

// What the parent's control file says of its grid, start, projection and results. The caller
// may set the result files and paths first; blank ones are derived from the control file.
struct ParentCards {
  double start_jday = -999.0;  // day count of the parent's start; kept when no card gives it
  std::string gridfile;
  ProjRecord proj;
  std::string celltypes_path;
  double x0 = 0.0, y0 = 0.0;
  double angle = 0.0;  // degrees, 360 minus GRID_ANGLE
  bool telescoping = false;
  std::string wse_file, wse_path;
  std::string vel_file, vel_path;
};

// Reads the cards of the parent's control file that locate its grid and results (to
// END_PARAMETERS or the end of the file), checks that its projection suits the child's (both
// local or neither) and derives the result files and dataset paths left blank: the files beside
// the control file as <base>_wse.h5 (<base>_vel.h5), else <base>_sol.h5, the paths
// <label>/Water_Elevation and <label>/Current_Velocity. The velocity file is derived only when
// `velocities` is set. Every fault is fatal, naming the file.
void nest_read_parent_cards(const std::string& ctlfile, const ProjRecord& child_proj,
                            ParentCards& p, Diag& d, bool velocities = true);

// A telescoping parent grid file (the program's own ".tel" format): the cells in file order,
// their non-zero neighbours appended in slot order with their side codes, active unless the depth
// is -999. Up to six neighbours per cell; more is fatal.
CellGrid nest_find_parent_grid(const std::string& file, Diag& d);

// A Cartesian parent grid in a model data file: "CellTypes" of the group of the cell-types path,
// "CoordsI" and "CoordsJ" (the far edges of the columns and rows) of its top group. Cells are
// numbered row by row, i fastest; the neighbours north, east, south, west stay inside the grid
// (none across the ends of a row). Any unreadable array is fatal and named.
CellGrid nest_read_parent_grid(const std::string& file, const std::string& celltypes_path, Diag& d);

// ---- Parent time steps and the stencil average ----

// Time step k (1-based) of a scalar (vector) time-step dataset of n values (pairs): its time in
// the dataset's unit and its values. Returns 0 or more on success, the library's negative status
// when a call fails, -999 when the dataset holds fewer than k steps.
int nest_read_times_wse(const std::string& file, const std::string& path, int n, int k,
                        double& time, Array1<double>& values);
int nest_read_times_vel(const std::string& file, const std::string& path, int k, int n,
                        double& time, Array1<double>& u, Array1<double>& v);

// Parent values at or below this carry no value (dry or inactive cells hold -999).
inline constexpr double nest_no_value = -90.0;

// The average of column `col` of the source values (sources, columns) over point i's stencil:
// the weights renormalised over the sources that hold a value; `fill` when their weights sum to
// less than 1e-4. A point extrapolated from its nearest source uses that one source.
double nest_stencil_value(const PointStencil& s, int i, const Array2<double>& src, int col,
                          double fill);
// Whether point i lies outside the parent: its one entry is the nearest parent point, under a
// weight below 1.
bool nest_extrapolated(const PointStencil& s, int i);
// The same for every point of the stencil, into out(1..npts).
void nest_stencil_average(const PointStencil& s, const Array2<double>& src, int col, double fill,
                          Array1<double>& out);

// ---- Nested boundary values ----

// Rows of a nested boundary's time series waiting to be written (the writer stands above this
// component): when `start` is set the file is begun anew with the title and nval columns.
struct NestSeriesRows {
  bool start = false;
  std::string title;
  int nval = 0;
  std::vector<double> times;  // s after the run's start
  std::vector<std::vector<double>> rows;
};

// A parent's buffered levels: nt + 1 times (h) and the values (parent points, nt + 1).
struct NestParentLevels {
  int nt = 1;
  const Array1<double>* times = nullptr;
  const Array2<double>* vals = nullptr;
};

// One boundary's own buffer of the parent levels averaged onto its cells: nt + 1 times (zero until
// the first call) and values (cells, nt + 1).
struct NestBoundLevels {
  bool filled = false;  // the first call fills the buffer, whatever times the parent has
  Array1<double> times;
  Array2<double> vals;
  void resize(int ncells, int nt) {
    times.resize(nt + 1, 0.0);
    vals.resize(ncells, nt + 1, 0.0);
  }
};

// Fills the gaps (gap(i) = 1) of values(1..n) along a string: from the nearest positions on
// either side that are no gap and hold a value (not -999), linearly by position, or from the one side that has
// one; a gap with none keeps -999 and is warned about (when `warn` is set).
void nest_fill_gaps(const Array1<int>& gap, int n, Array1<double>& values, Diag& d,
                    bool warn = true);

// Water levels of one nested boundary at time t (h): the buffer filled on the first call and
// moved on as t passes its levels, interpolated in time, then gaps (wet cells without a value,
// and wet cells outside the parent when the string has cells inside it) filled along the string
// from the nearest good cells on either side. iwet: the child's wet
// flags; cells: the string's child cells. New levels go to `rows` when out is set.
void nest_bound_wse(const NestParentLevels& parent, const PointStencil& s, const Array1<int>& cells,
                    const Array1<int>& iwet, double t, NestBoundLevels& buf, Array1<double>& wse,
                    bool out, NestSeriesRows& rows, Diag& d);
// The two velocity components in the parent's axes, with a warning for every cell with a
// component beyond 3 m/s. A level without a parent value (-999 in the buffer) is left out of the
// time interpolation; a wet cell without a current is filled along the string as the levels are,
// and a cell that still has none gets NaN: the boundary imposes no current there.
void nest_bound_vel(const NestParentLevels& pu, const Array2<double>& pv, const PointStencil& s,
                    const Array1<int>& cells, const Array1<int>& iwet, double t,
                    NestBoundLevels& bu, NestBoundLevels& bv, Array1<double>& u,
                    Array1<double>& v, bool out, NestSeriesRows& rows, Diag& d);

// ---- Set-ups ----

// A parent cell grid and the stencils from its active cells to a set of points given in the
// child's projection.
struct NestParentSetup {
  ParentCards cards;
  CellGrid grid;
  PointStencil stencil;
  double angle_rad = 0.0;  // child grid angle less the parent's, radians
};
// Reads the parent's control file and grid and builds the stencils to the points (x, y).
// velocities: derive and keep the velocity file too. child_angle in degrees.
NestParentSetup nest_parent_setup(const std::string& ctlfile, const ProjRecord& child_proj,
                                  double child_angle, const Array1<double>& x,
                                  const Array1<double>& y, ParentCards preset, bool velocities,
                                  Diag& d);

// The stencils from a parent grid to points in the child's projection: the points are taken into
// the parent's projection and frame, where the grid lies.
PointStencil nest_grid_stencil(const CellGrid& g, const ProjRecord& parent_proj,
                               const ProjRecord& child_proj, const Array1<double>& x,
                               const Array1<double>& y, Diag& d);

// An ADCIRC parent: its mesh (nodes brought into the child's projection) and the triangle
// stencils to the points, the solution files checked. A parent without a projection (LOCAL
// datum) is taken as geographic NAD83 degrees, with a warning.
struct NestAdcircSetup {
  int nnodes = 0;
  Array1<double> xnode, ynode;
  Array2<int> elem;
  ProjRecord proj;
  PointStencil stencil;
  std::string wse_path, vel_path;
};
// Reads the mesh and converts it; the parent's projection becomes the default when local.
void nest_adcirc_mesh(const std::string& gridfile, ProjRecord& parent_proj,
                      const ProjRecord& child_proj, Array1<double>& xnode, Array1<double>& ynode,
                      Array2<int>& elem, Diag& d);
// The solution files must exist; a model data file without a dataset path takes the default
// path, with a warning. The velocity file is checked only when `velocities` is set.
void nest_adcirc_files(const std::string& wse_file, std::string& wse_path,
                       const std::string& vel_file, std::string& vel_path, bool velocities,
                       Diag& d);
NestAdcircSetup nest_adcirc_parent_init(const std::string& gridfile, const ProjRecord& parent_proj,
                                        const ProjRecord& child_proj, const Array1<double>& x,
                                        const Array1<double>& y, const std::string& wse_file,
                                        const std::string& wse_path, const std::string& vel_file,
                                        const std::string& vel_path, Diag& d);

}  // namespace kav
