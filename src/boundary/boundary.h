#pragma once
// Boundary conditions: the records of the boundaries that the control file defines, the
// type-independent list of boundary strings, the closed (wall) faces, and the boundary terms of
// the momentum and pressure-correction equations.
//
// A boundary string is a list of (cell, face) pairs: an active cell and the position, in that
// cell's face list, of its side on the boundary. A cell stands once per boundary side, so a
// corner cell can stand twice. Across each boundary face lies the cell's ghost cell, the dummy
// cell that the grid adds beyond every open face.
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"
#include "flow/friction.h"
#include "flow/hydro.h"
#include "grid/grid.h"

namespace kav {

// ---- Records of the boundary types ----

// What every boundary record begins with: where its string comes from and the string itself.
struct BoundHead {
  int idnum = 0;        // ID of the string in its boundary ID file
  int idtype = 0;       // 1 cell string, 2 node string
  std::string bidfile;  // boundary ID file
  std::string bidpath;  // name or path of the string in that file
  int nbcells = 0;      // boundary cells of the string
  Array1<int> cells;    // active cell of each, in string order
  Array1<int> faces;    // the face of that cell on the boundary
};

// Flux boundary: a given total flux enters or leaves through the string.
struct QStr : BoundHead {
  int fluxtype = 2;  // 1 constant, 2 time series, 3 rating curve
  int ntimes = 0;
  int itime = 1;              // interval in which the last time search ended
  double conveyance = 0.667;  // 0.5 to 1
  double qangle = -999.0;     // inflow direction, degrees; below -900: from the string's side
  double qflux = 0.0;         // total flux now, m3/s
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
  double wangle = -999.0;    // incident direction, rad; -999 when not given
  Array2<double> cellphase;  // (nbcells, nconst), rad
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
};

// Boundary type codes: the order of the strings in bnd_str.
enum BoundType : int {
  bnd_flux = 1,
  bnd_tidal = 2,
  bnd_wse = 3,
  bnd_multi_wse = 4,
  bnd_multi_wse_vel = 5,
  bnd_cross_shore = 6,
};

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
  bool tidal_block_open = false;
  bool tidal_cellstring_open = false;

  std::vector<BndStr> bnd_str;
  // Faces of active cells onto dummy cells that no boundary string claims, in cell and then
  // face order.
  std::vector<CellFace> bnd_list;

  int nbndstr() const { return static_cast<int>(bnd_str.size()); }
};

// ---- Set-up ----

void bound_default(Boundaries& b);
inline bool bound_cards(Boundaries&, Diag&, const Card&, ControlFile&) {
  return false;
}
inline void bound_print(const Boundaries&, Diag&) {}

// Appends one record with its new-record values and returns it (valid until the next append to
// the same array).
QStr& bound_add_flux(Boundaries& b);
TidStr& bound_add_tidal(Boundaries& b);
HStr& bound_add_wse(Boundaries& b);
MhStr& bound_add_multi_wse(Boundaries& b);
MhvStr& bound_add_multi_wse_vel(Boundaries& b);
CsStr& bound_add_cross_shore(Boundaries& b);

// Appends one string to the list of all strings: its type and a copy of the first ncells
// cells and faces.
void bound_add_string(std::vector<BndStr>& bnd_str, int bndtype, int ncells,
                      const Array1<int>& cells, const Array1<int>& faces);

// After the card pass, with the grid: the strings of all records in type order, the check that
// every boundary face has a cell behind it (fatal otherwise), and the wall faces.
void bound_init(Boundaries& b, const GridGeometry& g, Diag& d);

// What the flow routines need of the boundaries: the faces of every string, the walls, and the
// flux and cross-shore strings with the flux given now.
FlowLinks bound_flow_links(const Boundaries& b);

// ---- Boundary terms of the flow equations ----

// Momentum boundary terms of the cells: a dry cell's row gives it zero velocity (u = v = su = sv =
// 0, sp = spu = spv = -1, face coefficients kept); a wet cell's equations take spu = spv = sp, less
// the wall friction of its faces towards dry cells (norm_rough: the roughness length z0 of each
// cell, m; empty: 0).
void bound_uv(FlowState& f, const GridGeometry& g, const WallFriction& wall,
              const Array1<double>& norm_rough);

// Pressure-correction boundary terms: the rows of dry cells (their new pressure the mean of
// their wet neighbours', or of all active neighbours weighted by ds/dn when none is wet; a dry
// cell without active neighbours holds its level), then the faces of flux boundaries closed.
void bound_pp(const Boundaries& b, FlowState& f, const GridGeometry& g);

}  // namespace kav
