#pragma once
// Boundary conditions: the records of the boundaries that the control file defines, the
// type-independent list of boundary strings, the closed (wall) faces, and the boundary terms of
// the momentum and pressure-correction equations.
//
// A boundary string is a list of (cell, face) pairs: an active cell and the position, in that
// cell's face list, of its side on the boundary. A cell stands once per boundary side, so a
// corner cell can stand twice. Across each boundary face lies the cell's ghost cell, the dummy
// cell that the grid adds beyond every open face.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"
#include "core/once_per_step.h"
#include "core/run_clock.h"
#include "flow/flow_forcing.h"
#include "flow/friction.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "grid/projection/projection.h"
#include "input/input.h"
#include "operators/derivatives.h"
#include "operators/interp.h"
#include "tides/nest.h"

namespace kav {

// The largest boundary flow (ten million m^3/s, fifty Amazons) and water level (10 km) that can
// be meant: beyond them a value is a slip of the pen, which the run would only report later as a
// divergence naming nothing.
inline constexpr double kMaxBoundaryFlow = 1e7;
inline constexpr double kMaxBoundaryLevel = 1e4;

// ---- Records of the boundary types ----

// What every boundary record begins with: where its string comes from and the string itself.
struct BoundHead {
  int idnum = 0;            // ID of the string in its boundary ID file
  int idtype = 0;           // 1 cell string, 2 node string
  std::string bidfile;      // boundary ID file
  std::string bidpath;      // name or path of the string in that file
  std::string series_card;  // "CURVE, line N of file" where the block names its series
  int nbcells = 0;          // boundary cells of the string
  Array1<int> cells;        // active cell of each, in string order
  Array1<int> faces;        // the face of that cell on the boundary
};

// Flux boundary: a given total flux enters or leaves through the string.
struct QStr : BoundHead {
  int fluxtype = 2;  // 1 constant, 2 time series, 3 rating curve
  int ntimes = 0;
  int itime = 1;              // interval in which the last time search ended
  double conveyance = 0.667;  // 0.5 to 1
  double qangle = -999.0;     // inflow direction, degrees; below -900: from the string's side
  // The INFLOW_DIRECTION card's value, degrees in the map's frame. It becomes qangle once the
  // grid's angle is known.
  std::optional<double> qangle_card;
  double qflux = 0.0;  // total flux now, m3/s
  double fluxconst = 0.0;
  Array1<double> times;
  int nrating = 0;
  Array1<double> rating_wse;
  Array1<double> fluxes;
  Array1<double> rating_flux;
  int fluxunits = 0;  // of fluxconst: 0 m3/s per cell, 1 m3/s, 2 ft3/s, 3 ft3/s per cell
  int iorder = 1;
  int tsmooth_width = 0;
  int tsmooth_iter = 0;
  std::string datfile;
  std::string datpath;
};

// Tidal, harmonic and tidal-station boundary: a water level summed from constituents.
struct TidStr : BoundHead {
  bool tidal = true;  // nodal factors and equilibrium arguments apply (false: harmonic)
  std::string station;
  int nconst = 0;
  Array1<double> amp;    // m
  Array1<double> speed;  // rad/h
  Array1<double> phase;  // rad
  Array1<double> nodal;
  Array1<double> eqarg;  // rad
  std::vector<std::string> conname;
  double wangle = -999.0;             // incident direction, rad; -999 when not given
  std::optional<double> wangle_card;  // INCIDENT_DIRECTION, degrees in the map's frame
  Array2<double> cellphase;           // (nbcells, nconst), rad
  double wsegradx = 0.0;
  double wsegrady = 0.0;
  double wseoffset = 0.0;
  Array1<double> wseinit, wsecell, wseadj, wsecorr;
  bool wsecorr_on = true;
};

// Single water level: one level (constant or series) for the whole string.
struct HStr : BoundHead {
  int ntimes = 0;
  int itime = 1;
  double wseconst = 0.0;
  double wseoffset = 0.0;
  double wsegradx = 0.0;
  double wsegrady = 0.0;
  double wsegradx_card = 0.0;  // WSE_GRADIENTS in the map's axes; turned into wsegradx, wsegrady
  double wsegrady_card = 0.0;
  Array1<double> wseinit, wsecell, wseadj, wsecorr;
  Array1<double> times;
  Array1<double> wsevals;
  int iorder = 2;
  int tsmooth_width = 0;
  int tsmooth_iter = 0;
  std::string datfile;
  std::string datpath;
  bool wsecorr_on = true;
};

// Multiple water level: a level series for every cell of the string.
struct MhStr : BoundHead {
  int ntimes = 0;
  int itime = 1;
  double wseoffset = 0.0;
  Array1<double> wsecell, wseinit;
  Array1<double> times;
  Array2<double> wsevals;  // (ntimes, nbcells)
  int iorder = 2;
  int tsmooth_iter = 0;
  int tsmooth_width = 0;
  int ssmooth_iter = 0;
  int ssmooth_width = 0;
  std::string datfile;
  std::string datpath;
};

// Multiple water level and velocity: level and velocity series for every cell of the string.
struct MhvStr : BoundHead {
  int wse_ntimes = 0;
  int wse_itime = 1;
  double wseoffset = 0.0;
  Array1<double> wsecell, wseinit;
  int vel_ntimes = 0;
  int vel_itime = 1;
  Array1<double> ucell, uinit, vcell, vinit;
  Array1<double> wse_times;
  Array2<double> wsevals;  // (wse_ntimes, nbcells)
  Array1<double> vel_times;
  Array2<double> uvals, vvals;  // (vel_ntimes, nbcells)
  int wse_iorder = 2;
  int vel_iorder = 2;
  int wse_tsmooth_width = 0;
  int wse_tsmooth_iter = 0;
  int vel_tsmooth_width = 0;
  int vel_tsmooth_iter = 0;
  int wse_ssmooth_iter = 0;
  int wse_ssmooth_width = 0;
  int vel_ssmooth_iter = 0;
  int vel_ssmooth_width = 0;
  std::string wse_datfile, wse_datpath;
  std::string vel_datfile, vel_datpath;
};

// Cross-shore boundary: values from a one-dimensional cross-shore solution.
struct CsStr : BoundHead {
  Array1<double> cswse, csu, csv;
  // The pressure-correction coefficient each face's outflow row took in the iteration (0 where
  // the face was closed to the correction): the face's flux takes the same correction.
  Array1<double> cscoef;
  // The condition each face keeps through the step, decided in its first outer iteration from
  // the sign of its flux: 1 where the momentum equations impose the solved velocity (water
  // entering), 0 where the pressure correction holds the string's level. A face whose flux
  // changes sign within the step keeps its condition, so that the outer iteration is one map.
  Array1<int> csinflow;
  // The conditions the flux signs of the last outer iteration gave each face (1 inflow, 2
  // outflow), and the number of faces whose conditions by sign changed in that iteration.
  Array1<int> cssign;
  int csflips = 0;
};

// ---- Nested and tidal-database records ----

// The head of the nested and tidal-database records: the string and its cells' global
// coordinates.
struct NestHead : BoundHead {
  Array1<double> xcell, ycell;
};

// Nested water level: the parent's water levels at the string's cells.
struct NhStr : NestHead {
  int iorder = 1;
  double wseoffset = 0.0;
  Array1<double> wseinit, wsecell;
  NestBoundLevels wse_buf;  // the parent's levels on the string's cells
  PointStencil stencil;     // from the parent's points to the string's cells
  bool wse_out = false;
  std::string wse_outfile;
  NestSeriesRows wse_rows;  // levels waiting for the output series
  int iparent = 0;          // 1-based index into nest_parent; 0 none
};

// Nested water level and velocity.
struct NhvStr : NestHead {
  int wse_iorder = 1;
  int vel_iorder = 1;
  double wseoffset = 0.0;
  Array1<double> wseinit, wsecell;
  Array1<double> uinit, ucell;
  Array1<double> vinit, vcell;
  NestBoundLevels wse_buf, u_buf, v_buf;
  PointStencil stencil;
  bool wse_out = false;
  bool vel_out = false;
  std::string wse_outfile;
  std::string vel_outfile;
  NestSeriesRows wse_rows, vel_rows;
  int iparent = 0;
};

// Tidal-database water level.
struct TdbhStr : NestHead {
  double wseoffset = 0.0;
  Array1<double> wsecell, wsework, wseinit, wsecorr;
  int nconreq = 0;  // 0: every constituent of the database
  std::vector<std::string> conreq;
  int ncon = 0;
  Array2<double> wse_amp, wse_phase;  // (nbcells, ncon), m and rad
  Array1<double> con_nodal, con_eqarg, con_speed;
  std::vector<std::string> con_name;
  std::string dbname;
  std::string dbpath;  // ends in a separator unless blank
  ProjRecord dbproj;
  bool wse_out = false;
  int ssmooth_iter = 0;
  int ssmooth_width = 0;
  bool wsecorr_on = true;
};

// Tidal-database water level and velocity.
struct TdbhvStr : NestHead {
  double wseoffset = 0.0;
  Array1<double> wsecell, wsework, wseinit, wsecorr, ucell, uinit, vcell, vinit;
  int nconreq = 0;
  std::vector<std::string> conreq;
  int ncon = 0;
  Array2<double> wse_amp, u_amp, v_amp, wse_phase, u_phase, v_phase;
  Array1<double> con_nodal, con_eqarg, con_speed;
  std::vector<std::string> con_name;
  std::string dbname;
  std::string dbpath;
  ProjRecord dbproj;
  bool wse_out = false;
  bool vel_out = false;
  int ssmooth_iter = 0;
  int ssmooth_width = 0;
  int nsetup = 0;              // filled by the tidal-database set-up
  double vel_rot_angle = 0.0;  // degrees the database velocities are turned into the grid's axes
  bool wsecorr_on = false;
};

// How a parent's start was given: not at all, as a date, or in hours after this run's start.
enum ParentStart : int { parent_start_none = 0, parent_start_date = 1, parent_start_relative = 2 };

// A parent simulation whose solution drives nested boundaries; boundaries naming the same grid
// file share one.
struct NestParent {
  int ptype = 0;  // 1 a run of this model, 2 an ADCIRC run
  bool vel_needed = false;
  int wse_iorder = 1;
  int vel_iorder = 1;
  int wse_nread = 0;  // records read so far
  int vel_nread = 0;
  double time_scale = 0.0;      // parent record times to hours
  double start_jday = -999.0;   // day count; -999 not given
  double start_hours = -999.0;  // h after this run's start; -999 not given
  int start_kind = parent_start_none;
  // The window of consecutive parent records around the run's time, at every parent point.
  Array1<double> wse_ptimes, vel_ptimes;       // (order + 1), h of this run's clock
  Array2<double> wse_pvals, u_pvals, v_pvals;  // (nparcells, order + 1)
  int nparcells = 0;                           // parent points: cells of a grid, mesh nodes
  std::string ctlfile;
  std::string gridfile;
  std::string wse_solfile, wse_solpath;
  std::string vel_solfile, vel_solpath;
  ProjRecord parproj;
  // Degrees the parent's currents are turned into this grid's axes: this grid's angle less the
  // parent grid's (an ADCIRC parent's currents run east and north), within -180 to 180.
  double vel_rot_angle = 0.0;
  int nmaxnb = 0;  // 4 Cartesian, 6 telescoping, 3 mesh triangles
  // What the stencils are built from, released once they are: the parent grid, or the mesh's
  // nodes (in this grid's projection) and triangles.
  CellGrid grid;
  Array1<double> xnode, ynode;
  Array2<int> elem;
  // An ADCIRC parent's solution files, open from the first record to the end of the run.
  std::shared_ptr<AdcircFile> wse_stream, vel_stream;
};

// Boundary type codes: the order of the strings in bnd_str.
enum BoundType : int {
  bnd_flux = 1,
  bnd_tidal = 2,
  bnd_wse = 3,
  bnd_multi_wse = 4,
  bnd_multi_wse_vel = 5,
  bnd_cross_shore = 6,
  bnd_nest_wse = 7,
  bnd_nest_wse_vel = 8,
  bnd_tdb_wse = 9,
  bnd_tdb_wse_vel = 10,
};

// The name of a boundary type in messages: "Flux", "Cross-shore", ...
std::string bound_kind_name(int bndtype);
// The first record of bnd_str's first type, named for messages ("  Boundary: Flux 1, string
// <name> in <file>"); empty when there is no boundary string.
struct Boundaries;
// bndtype > 0: the first record of that type instead.
std::string bound_first_record(const Boundaries& b, int bndtype = 0);

// One boundary string of any type: its own copy of the string's cells and faces.
struct BndStr {
  int bndtype = 0;
  int ncells = 0;
  Array1<int> cells;
  Array1<int> faces;
};

// The boundary component: settings, the record arrays in control-file order, the strings of
// all types and the wall faces. Records are appended during the card pass only; bound_init
// builds bnd_str and bnd_list once, after the grid exists.
struct Boundaries {
  double boundary_velocity_damping = 0.0;
  std::vector<QStr> q_str;
  std::vector<TidStr> tid_str;
  std::vector<HStr> h_str;
  std::vector<MhStr> mh_str;
  std::vector<MhvStr> mhv_str;
  std::vector<CsStr> cs_str;
  std::vector<NestParent> nest_parent;
  std::vector<NhStr> nh_str;
  std::vector<NhvStr> nhv_str;
  std::vector<TdbhStr> tdbh_str;
  std::vector<TdbhvStr> tdbhv_str;
  bool tidal_block_open = false;
  bool tidal_cellstring_open = false;

  std::vector<BndStr> bnd_str;
  // Faces of active cells onto dummy cells that no boundary string claims, in cell and then
  // face order.
  std::vector<CellFace> bnd_list;
  // The faces whose rows held a water level in the last pressure-correction equation, each with
  // the coefficient moved into its row's sources (bound_pp fills it; see bound_wse_correct_fluxes).
  struct HeldFace {
    int cell = 0;
    int face = 0;
    double coef = 0.0;
  };
  std::vector<HeldFace> wse_held;
  // "Problem distributing flow at flux boundary": once per flux string (by its place in q_str)
  // and time step.
  OncePerStep flux_warned;

  int nbndstr() const { return static_cast<int>(bnd_str.size()); }
};

// ---- Set-up ----

void bound_default(Boundaries& b);

// Where the boundary cards look for files: the control file's directory (for relative names)
// and the dataset file that a dataset name without extension is a path in.
struct BoundCardFiles {
  std::string flow_path;
  std::string default_dataset;
};

// The boundary cards of the card pass: BOUNDARY_VELOCITY_DAMPING, the one-line cell-string cards,
// the standalone constituent blocks and the BOUNDARY_BEGIN blocks. Values that depend on the
// grid's angle or the run's start date are kept as the cards give them and resolved by
// bound_init. True when the card was taken.
bool bound_cards(Boundaries& b, Diag& d, const Card& c, ControlFile& cf,
                 const BoundCardFiles& files);

// Completes a parent's grid file from its control file or the other way round, and checks that
// both exist (fatal otherwise).
void bound_parent_files(Diag& d, std::string& gridfile, std::string& ctlfile);

// The boundary part of the run summary, on the screen and in the diagnostic file: every record of
// every type as bound_init leaves it, with each string's first and last cell and the side of the
// grid it lies on. grid_angle in degrees, as GridSettings keeps it.
void bound_print(const Boundaries& b, const GridGeometry& g, double grid_angle, Diag& d);

// A boundary string with the kind and number the summary gives it.
struct NamedString {
  const char* kind = "";  // "Flux Boundary", "Tidal Boundary", ...
  int number = 0;         // 1, 2, ... within its kind
  const BoundHead* head = nullptr;
};
// Every string of b, kind by kind in the summary's order.
std::vector<NamedString> bound_strings(const Boundaries& b);
// "Flux Boundary 1 (cellstring "path" of file)": the string as messages name it.
std::string bound_string_name(const NamedString& s);
// The summary's lines of a string's place: its first and last cell (id and centre in the grid's
// axes) and the side of the grid its boundary faces look out of (several, each with its count).
Lines bound_string_extent(const BoundHead& h, const GridGeometry& g);
// A warning for each string whose cells are all dry.
void bound_warn_dry(const Boundaries& b, const GridGeometry& g, const Array1<int>& iwet, Diag& d);
// At the end of the run: the count of flux-boundary warnings not written (beyond one per string
// and time step).
void bound_flux_warnings_end(const Boundaries& b, Diag& d);

// Appends one record with its new-record values and returns it (valid until the next append to
// the same array).
QStr& bound_add_flux(Boundaries& b);
TidStr& bound_add_tidal(Boundaries& b);
HStr& bound_add_wse(Boundaries& b);
MhStr& bound_add_multi_wse(Boundaries& b);
MhvStr& bound_add_multi_wse_vel(Boundaries& b);
CsStr& bound_add_cross_shore(Boundaries& b);
NestParent& bound_add_parent(Boundaries& b);
NhStr& bound_add_nest_wse(Boundaries& b);
NhvStr& bound_add_nest_wse_vel(Boundaries& b);
TdbhStr& bound_add_tdb_wse(Boundaries& b);
TdbhvStr& bound_add_tdb_wse_vel(Boundaries& b);

// Appends one string to the list of all strings: its type and a copy of the first ncells
// cells and faces.
void bound_add_string(std::vector<BndStr>& bnd_str, int bndtype, int ncells,
                      const Array1<int>& cells, const Array1<int>& faces);

// What the card values of the boundaries are resolved against once the card pass and the grid
// are read: the grid's angle (degrees, as GridSettings keeps it) and the run's start.
struct BoundStart {
  double grid_angle = 0.0;
  int start_year = 0;
  double start_time_ref = 0.0;  // day count of the run's start
  double duration_hours = 0.0;  // the run's length; a series should cover 0 to this
  double grav = 9.81;           // m/s2, for the celerity of a tide running along a string
  ProjRecord grid_proj{};       // the flow grid's projection, for tidal databases
  std::optional<double> latitude_average{};  // degrees, when the grid's cards give one
  std::string tdb_check_dir{};  // where regular-grid tidal databases write their check files
};
BoundStart bound_start(const GridSettings& gs, const RunClock& clock);

// Turns the card values that depend on the grid's angle or the start date into what the
// records keep: inflow and incident directions, water-level gradients in the grid's axes, the
// nodal factors and equilibrium arguments of the start year, and the parents' start times.
// Tidal corrections over constituents without names (harmonic ones) are dropped with a warning.
void bound_resolve_cards(Boundaries& b, const BoundStart& start, Diag& d);

// After the card pass, with the grid: the card values resolved (bound_resolve_cards), the strings
// of all records in type order, the check that every boundary face has a cell behind it (fatal
// otherwise), and the wall faces.
void bound_init(Boundaries& b, const GridGeometry& g, Diag& d, const BoundStart& start = {});

// ---- Nested boundaries ----

// Hours from this run's start to a parent's start (day counts), to the whole second.
double bound_parent_offset(double parent_jday, double start_time_ref);
// Every parent run: its control file and grid (or ADCIRC mesh, converted to this grid's
// projection), its start on this run's clock (fatal when nothing gives it) and empty windows.
void bound_nest_parents(Boundaries& b, const BoundStart& start, Diag& d);
// Every nested string: its cells, their global coordinates, buffers and stencils.
void bound_nest_strings(Boundaries& b, const GridGeometry& g, const BoundStart& start, Diag& d);
// Frees what only the stencils needed (parent grids, mesh triangles).
void bound_nest_release(Boundaries& b);
// Keeps a parent's window of order + 1 records around timehrs: the first call reads the first
// records ("h5" model data files by record number, ADCIRC "63"/"64" files in order on a stream
// the parent keeps open), later calls move it on while timehrs reaches its slot max(order, 2).
// Running out of records, or a file of another kind, is fatal.
void nest_read_parent_wse(NestParent& p, double timehrs, Diag& d);
void nest_read_parent_vel(NestParent& p, double timehrs, Diag& d);

// ---- Boundary ID files ----

// Reads the record's string from its boundary ID file (".bid" text, ".h5" group "Cells" or a
// ".2dm" mesh's node string; the extension in any case) and fills nbcells, cells and faces. Every
// fault of the file or the string is fatal, naming the file and the string.
void bound_read_id(BoundHead& h, const GridGeometry& g, Diag& d);
// String `id` of a text boundary ID file, its entries as written.
std::vector<int> bound_read_bid(const std::string& file, int id, Diag& d);
// The integer dataset "Cells" of the group `path`: at most max_cells input-grid cell ids.
std::vector<int> bound_read_kora_cells(const std::string& file, const std::string& path,
                                       int max_cells, Diag& d);
// (cell, face) pairs of a string of active cells: every open face of the middle cells (a convex
// corner twice; a cell without one is left out with a warning), and on each end cell the faces
// pointing the way its neighbour's open faces do.
void bound_cells_to_faces(const GridGeometry& g, const std::vector<int>& cells, BoundHead& h,
                          Diag& d);
// One pair per segment of a mesh node string: the first active cell around its first node with
// a side joining its two nodes.
void bound_nodes_to_cells(const GridGeometry& g, const std::vector<int>& nodes, BoundHead& h,
                          Diag& d);

// ---- Boundary time series ----

// A series file and the path in it, the record it belongs to (a message line) and the run's
// start day count, against which TSD times are placed.
struct BoundSeriesFile {
  std::string file;
  std::string path;
  std::string who;
  double start_time_ref = 0.0;
};
// One series (XYS, TSD first column, or ".h5" "Times" and "Flow"/"WaterLevel"), times in hours
// after the run's start. A rating curve's first column is a depth and is kept as written.
void bound_read_flow_series(const BoundSeriesFile& sf, int& n, Array1<double>& times,
                            Array1<double>& values, Diag& d, bool rating = false);
void bound_read_wse_series(const BoundSeriesFile& sf, int& n, Array1<double>& times,
                           Array1<double>& values, Diag& d);
// A water-level series per cell of the string (TSD column l, or ".h5" "WSE/WaterLevel_<id>").
void bound_read_multi_wse(const BoundSeriesFile& sf, const GridGeometry& g, const BoundHead& h,
                          int& n, Array1<double>& times, Array2<double>& wsevals, Diag& d);
// Velocity series per cell (TSD columns 2l-1 and 2l, or ".h5" the means of "Left"/"Right" and
// "Top"/"Bottom" "Velocity_<id>").
void bound_read_multi_wse_vel(const BoundSeriesFile& sf, const GridGeometry& g, const BoundHead& h,
                              int& n, Array1<double>& times, Array2<double>& uvals,
                              Array2<double>& vvals, Diag& d);
// The fatal stop for a dataset of a series file that cannot be read.
[[noreturn]] void dataset_not_found(Diag& d, const std::string& file, const std::string& path,
                                    const std::string& name);

// The ghost cell behind every boundary face takes its cell's value (a zero-gradient
// continuation); a ghost reached twice keeps the later string's value.
void bound_copy_ghost(const Boundaries& b, const GridGeometry& g, Array1<double>& field);

// The ghost cells of one string (n cells with their boundary faces), each from its boundary cell
// c across face k. Nothing in the step calls them; they stand beside bound_copy_ghost.
// bound_ghost_flux: the face flux from the ghost's velocity, iwet(c) ds hk (fnx u(g) + fny v(g)),
//   stored on both sides of the face (0 behind a dry cell).
// bound_ghost_wse: the ghost takes the cell's pressure and its own bed: h(g) = max(hmin,
//   p(c) gravinv - zb(g)).
// bound_ghost_vel: the ghost carries the cell's unit discharge, u(g) = u(c) h(c) / h(g) iwet(c)
//   (and v alike); a ghost without depth gets no velocity.
void bound_ghost_flux(int n, const Array1<int>& cells, const Array1<int>& faces, FlowState& f,
                      const GridGeometry& g);
void bound_ghost_wse(int n, const Array1<int>& cells, const Array1<int>& faces, FlowState& f,
                     const GridGeometry& g, double gravinv, double hmin);
void bound_ghost_vel(int n, const Array1<int>& cells, const Array1<int>& faces, FlowState& f,
                     const GridGeometry& g);

// What the flow routines need of the boundaries: the faces of every string, the walls, and the
// flux and cross-shore strings with the flux given now.
FlowLinks bound_flow_links(const Boundaries& b);

// ---- Forcing of the boundaries at each step ----

// Every boundary's forcing at the clock's time under the ramp: the flux of each flux string, the
// water level (and velocity) of each cell of the water-level strings. Series ends are held; a
// ramp r blends the forcing with the cell's initial value as r * forcing + (1 - r) * initial.
// h: the depth of the cells, for the stage-flux curves. time_ref: hours from 00:00 on 1 January
// of the start year to the run's start, for nodal phases.
void bound_eval(Boundaries& b, double timehrs, double ramp, const Array1<double>& h,
                double time_ref = 0.0);
// The same with nested strings: their parents' windows moved on to timehrs, their levels (gaps
// at wet cells, iwet = 1, filled along the string) and currents; warnings and fatal errors of
// the parent files through d.
void bound_eval(Boundaries& b, double timehrs, double ramp, const Array1<double>& h,
                double time_ref, const Array1<int>& iwet, Diag& d);

// Adds a head (m) to the water level of every cell of the tidal, harmonic, tidal-station and
// single water-level strings, as bound_eval set them for the step: the inverse-barometer rise of
// a uniform atmospheric pressure. bound_eval sets the levels anew, so the head never accumulates.
void bound_add_wse_head(Boundaries& b, double head);

// The boundary water level ("tide") at time_sec seconds of the run under the ramp factor `ramp`:
// the mean over the water-level strings (tidal, single, multiple, nested, tidal-database) of the
// level each imposes at its middle cell (the only cell of a one-cell string), computed as the
// forcing computes it; nested strings give the level the forcing last set. 0 without such a string.
// time_ref: hours from 1 January of the start year to the run's start. Changes nothing.
double bound_wse_eval(const Boundaries& b, double time_sec, double ramp, double time_ref);

// The harmonic sum of a tidal string at one cell; nodal terms use timehrs + time_ref.
double bound_tidal_level(const TidStr& t, int j, double timehrs, double time_ref);

// Distributes each flux string's flux over its faces by conveyance (face depth to the power of
// the conveyance coefficient over Manning's n): ghost velocities along the inflow direction and
// the face fluxes they carry. With d given, a total that misses the flux by more than 0.1 % is
// reported. coefman: Manning's n of the cells (empty: every cell the same).
void bound_flux_distrib(Boundaries& b, FlowState& f, const GridGeometry& g,
                        const Array1<double>& coefman, Diag* d);

// The face fluxes of the flux strings from the ghost velocities as they stand, set on the faces
// and given to the flow step's given fluxes (which the step re-applies whenever it forms its
// face fluxes). A cross-shore face's flux is the one the pressure correction left: it is kept,
// its ghost takes the normal velocity that carries it, and it is given as it stands; with
// cs_from_ghosts (after the momentum solve) it is taken from the ghost velocity instead.
void bound_flux_faces(const Boundaries& b, FlowState& f, const GridGeometry& g,
                      std::vector<FaceFlux>& given, bool cs_from_ghosts = false);

// After the momentum solve: the ghosts of the cross-shore faces that are not inflow faces carry
// on the solved velocity of their cell (the zero gradient of the outflow face), so that the
// flux the pressure correction starts from follows the momentum of the iteration.
void bound_cs_outflow_ghosts(Boundaries& b, FlowState& f, const GridGeometry& g, double hmin);

// After the pressure-correction solve: the outflow faces of the cross-shore strings take the
// correction their rows assumed, the coefficient of the row times the jump of the correction
// across the face, so that the face fluxes keep the water the equation balanced.
void bound_cs_correct_fluxes(const Boundaries& b, FlowState& f, const GridGeometry& g);

// After the pressure-correction solve: the faces of the water-level strings take the correction
// their rows assumed, as the outflow faces of the cross-shore strings do. A row that holds the
// level behind its face counts the face's flux as corrected by the coefficient it moved times
// the jump of the correction across the face, but the face's coefficient is 0 by then and the
// velocity correction leaves the flux as the momentum gave it: each step's last correction went
// uncounted, and the water balance drifted by it (on a beach under oblique waves with the
// longshore current through cross-shore strings, -1.1e-4 % over 2 h, all of it at the held
// level offshore). The step calls it in runs with cross-shore strings, whose balance must count
// every face the correction held; runs without them keep the fluxes the momentum gave.
void bound_wse_correct_fluxes(const Boundaries& b, FlowState& f, const GridGeometry& g);

// The level of a cross-shore string follows its first cell, and the rows of its outflow faces
// hold it at that cell's level of the iteration before. Held so, the string's level lags the
// solution by an iteration, and the lag falls only by the first cell's response to its own
// boundary, close to 1 on long steps, so the outer iteration would not converge. The level is
// made to follow the first cell's new level within the solve instead, by superposition: besides
// the solution pp of the assembled equation, the caller solves the same equation once per
// string s with the sources bound_cs_unit_sources gives (a unit rise of all the string's held
// levels) for its response r_s; bound_cs_follow_first_cell then takes the rises d that make each
// string's held levels rise with its first cell, d_s = pp(first cell of s) + sum over t of
// d_t r_t(first cell of s), and adds them to pp and to the strings' dummy cells, so that the
// outflow faces' corrections stay those of the rows solved. Strings without an outflow face
// take no part (an empty source). Returns whether the string has an outflow face.
bool bound_cs_unit_sources(const CsStr& c, Array1<double>& su);
void bound_cs_follow_first_cell(const Boundaries& b, FlowState& f, const GridGeometry& g,
                                const std::vector<int>& strings,
                                const std::vector<Array1<double>>& response);

// The faces of each cross-shore string whose rows held the string's level in this outer
// iteration (a coefficient taken), handed to the flow step's string links: the dummy cells of
// those faces keep the correction and level they were given, the others follow their cells.
void bound_cs_held_faces(const Boundaries& b, FlowLinks& links);

// ---- Boundary terms of the flow equations ----

// What the boundary terms read beyond the flow state and the grid.
struct BoundTermInputs {
  double grav = 9.81;
  double gravinv = 1.0 / 9.81;
  double hmin = 0.05;
  int flow_iter = 1;  // outer iteration of the step: the cross-shore sweep count
  bool mesh = false;  // an unstructured mesh
  WallFriction wall;
  const Array1<double>* norm_rough = nullptr;  // roughness length z0 (m); absent: 0
  const Array1<double>* cfrict = nullptr;      // drag coefficient; absent: 0
  // The along-boundary forcing per unit density (m2/s2): the momentum sources the other
  // components give the step (wind stress, pressure gradient, wave forcing). Absent or off: 0.
  const Array1<double>* force_x = nullptr;
  const Array1<double>* force_y = nullptr;
  // The kinematic atmospheric pressure gradient (m/s2), which enters the forcing times the
  // cell's depth (absent: none).
  const Array1<double>* pres_x = nullptr;
  const Array1<double>* pres_y = nullptr;
  const Array1<double>* depth = nullptr;
  const DerCoef* der_coef_b = nullptr;  // gradients over wet cells; absent: viscous term 0
  // Under waves (waves.waves) the cross-shore friction is the velocity scale of the selected
  // wave-current model times the drag coefficient; without them the drag coefficient alone.
  const FricSettings* fric = nullptr;
  const WaveCurrentTable* wavecur = nullptr;
  FricInputs waves;
  // The rows of the along-boundary forcing that the momentum sources do not hold (absent or off:
  // none). The relative wind: the drag coefficient (m/s) of the Lagrangian frame, whose part
  // -u c the momentum equation takes implicitly; u and v the current.
  const Array1<double>* wind_drag = nullptr;
  const Array1<double>* u = nullptr;
  const Array1<double>* v = nullptr;
  // Friction on the wave mass flux: the bed friction coefficient times the cell area of the
  // momentum equation, the mass-flux velocity and the cell areas.
  const Array1<double>* fric_area = nullptr;
  const Array1<double>* us = nullptr;
  const Array1<double>* vs = nullptr;
  const Array1<double>* areap = nullptr;
  // Bottom boundary-layer streaming along the waves (with waves.worbrep and waves.wper).
  bool streaming = false;
  double rhow = 1025.0;
  const Array1<double>* wlen = nullptr;
  const Array1<double>* wunitx = nullptr;
  const Array1<double>* wunity = nullptr;
  // The quasi-3D terms (under waves, with the quasi-3D mode and its feedback to the flow on):
  // minus ramp times the divergence of the xx, xy and yy terms as the forcing takes them, the x
  // row d/dx of q3d_c plus d/dy of q3d_b, the y row d/dx of q3d_b plus d/dy of q3d_a, by the
  // cell gradients of der_coef_b. Absent or empty: none.
  bool q3d = false;
  double ramp = 1.0;
  const Array1<double>* q3d_a = nullptr;
  const Array1<double>* q3d_b = nullptr;
  const Array1<double>* q3d_c = nullptr;
};

// The along-boundary forcing per unit density at cell i (m2/s2): the momentum sources (wave
// forcing, wind stress, the relative wind's explicit part), the relative wind's -u c, the
// streaming stress, the quasi-3D terms, friction on the wave mass flux and the atmospheric
// pressure gradient.
double bound_force_x(const BoundTermInputs& in, int i);
double bound_force_y(const BoundTermInputs& in, int i);

// The level of a water-level string raised by the set-up that the along-boundary forcing
// carries: the trapezoidal integral of F / (g h) from the cell at position n / 2 outward.
// Strings of fewer than two cells, and steps over a zero depth sum, add nothing.
void bound_wse_correct(int n, const Array1<int>& cells, const Array1<int>& faces,
                       const Array1<double>& wse, Array1<double>& wse_corr, const GridGeometry& g,
                       const Array1<double>& h, const BoundTermInputs& in);

// Cross-shore strings: the boundary-normal velocity from relaxed sweeps of the balance of
// lateral mixing, friction and forcing; the level integrated along the string from its first
// cell.
int bound_cs_sweeps(int flow_iter);
void bound_cs_velocity(Boundaries& b, const FlowState& f, const GridGeometry& g,
                       const BoundTermInputs& in);
void bound_cs_wse(Boundaries& b, const FlowState& f, const GridGeometry& g,
                  const BoundTermInputs& in);

// Per-string momentum terms (each face's coefficient moved into the sources, then set to 0).
// hmin: the run's minimum depth, the least depth a ghost is taken to have when it carries on its
// cell's unit discharge.
void bound_uv_flux(int n, const Array1<int>& cells, const Array1<int>& faces, FlowState& f,
                   const GridGeometry& g);
void bound_uv_wse(int n, const Array1<int>& cells, const Array1<int>& faces, FlowState& f,
                  const GridGeometry& g, double hmin);
void bound_uv_wse_single(int n, const Array1<int>& cells, const Array1<int>& faces, FlowState& f,
                         const GridGeometry& g, double damping, const BoundTermInputs& in);
void bound_uv_vel(int n, const Array1<int>& cells, const Array1<int>& faces,
                  const Array1<double>& ubnd, const Array1<double>& vbnd, FlowState& f,
                  const GridGeometry& g, double hmin);

// Momentum boundary terms: the strings in type order, then the cell pass (a dry cell's row
// gives it zero velocity: u = v = su = sv = 0, sp = spu = spv = -1, face coefficients kept; a
// wet cell's equations take spu = spv = sp, less the wall friction of its faces towards dry
// cells), then the cross-shore strings.
void bound_uv(Boundaries& b, FlowState& f, const GridGeometry& g, const BoundTermInputs& in);

// A water level held at the ghost cells of one string in the pressure-correction equation.
void bound_pp_wse(int n, const Array1<int>& cells, const Array1<int>& faces,
                  const Array1<double>& wse, FlowState& f, const GridGeometry& g, double grav);

// Pressure-correction boundary terms: the rows of dry cells (their new pressure the mean of
// their wet neighbours', or of all active neighbours weighted by ds/dn when none is wet; a dry
// cell without active neighbours holds its level), the faces of flux boundaries closed, the
// water-level strings (corrected for the along-boundary set-up where switched on) and the
// outflow faces of cross-shore strings.
void bound_pp(Boundaries& b, FlowState& f, const GridGeometry& g, const BoundTermInputs& in);

// ---- Alternatives for other formulations of the step ----

// Boundary terms of an equation for the pressure itself, and its per-string step.
void bound_p(Boundaries& b, FlowState& f, const GridGeometry& g, const BoundTermInputs& in);
void bound_p_wse(int n, const Array1<int>& cells, const Array1<int>& faces,
                 const Array1<double>& wse, FlowState& f, const GridGeometry& g, double grav);
// The ghost cells' state from the boundaries without touching an equation.
void bound_ghost_update(Boundaries& b, FlowState& f, const GridGeometry& g,
                        const BoundTermInputs& in);
void bound_ghost_wse_flux(int n, const Array1<int>& cells, const Array1<int>& faces,
                          const Array1<double>& wse, FlowState& f, const GridGeometry& g,
                          double grav);
// One trapezoidal step of the set-up between cells a and b along x (y).
double bound_wse_step_x(int a, int b, const GridGeometry& g, const Array1<double>& h,
                        const BoundTermInputs& in);
double bound_wse_step_y(int a, int b, const GridGeometry& g, const Array1<double>& h,
                        const BoundTermInputs& in);

}  // namespace kav
