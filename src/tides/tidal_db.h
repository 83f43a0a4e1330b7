#pragma once
// Tidal databases: harmonic constants of the water level (and of the depth-averaged current)
// read from a database and interpolated to a set of points, and the set-up that turns them into
// the constants a tidal-database boundary sums.
//
// ADCIRC-format databases (ORCATD, MANTATIDE) are a triangular mesh ".grd" and a constituent
// file ".tdb"; regular-grid databases (LEPROVOST, FES952, FES2004) are one text grid file per
// constituent. Points are given in the database's projection.
#include <optional>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/diag.h"
#include "grid/projection/projection.h"

namespace kav {

// What a database gives at n points for m constituents. Phases in degrees 0..360, amplitudes in
// metres (m/s for currents). A point without data has amplitude tdb_missing for every
// constituent.
struct TdbConstants {
  int m = 0;
  std::vector<std::string> names;
  Array1<double> speeds;                          // degrees per hour (ADCIRC-format databases only)
  Array2<double> wse_amp, wse_phase;              // (n, m)
  Array2<double> u_amp, u_phase, v_amp, v_phase;  // (n, m), when currents were asked for
};

inline constexpr double tdb_missing = -999.0;

// ---- ADCIRC-format databases ----

// Reads "<path>orcatd.grd"/".tdb" (name beginning "ORCATD") or "<path>mantatide.grd"/".tdb"
// (beginning "MANTATIDE"), cuts the mesh to the elements whose extent meets the points' box, and
// interpolates every constituent of the file to the points (amplitude and phase averaged as one
// vector). A point outside every triangle takes its nearest node's constants, with a warning.
TdbConstants tdb_adcirc_extract(Diag& d, const std::string& dbname, const std::string& dbpath,
                                const Array1<double>& x, const Array1<double>& y, bool velocities);

// The constituent file for the nodes `node_map` (full-mesh numbers, increasing): names, speeds
// (degrees per hour) and per node and constituent the amplitude and phase pairs, the current
// records read only when `velocities`. More than 38 constituents, or a node of the map absent
// from the file, is fatal.
struct TdbNodal {
  int m = 0;
  std::vector<std::string> names;
  Array1<double> speeds;
  Array2<double> wse_amp, wse_phase, u_amp, u_phase, v_amp, v_phase;  // (nodes, m)
};
TdbNodal tdb_adcirc_read(Diag& d, const std::string& file, const Array1<int>& node_map,
                         bool velocities);

// ---- Regular-grid databases ----

// The constituents requested (or the database's fixed list when none is), each read from
// "<path><short name><extension>" and interpolated bilinearly to the points. Points off the grid
// or whose four corners are undefined are marked missing. Writes the check files
// "<name>_<short>_Amp.xyz" and "_Pha.xyz" into check_dir (empty: the working directory).
TdbConstants tdb_grid_extract(Diag& d, const std::string& dbname, const std::string& dbpath,
                              const Array1<double>& x, const Array1<double>& y,
                              const std::vector<std::string>& requested,
                              const std::string& check_dir = {});

// ---- Boundary set-up ----

// What one tidal-database boundary hands to the set-up.
struct TdbRequest {
  std::string dbname;
  std::string dbpath;
  ProjRecord grid_proj;
  std::optional<double> latitude_average;
  int smooth_iter = 0;
  std::vector<std::string> requested;
  int start_year = 0;
  bool velocities = false;
  std::string check_dir;  // where regular-grid databases write their check files
};

// The constants of the boundary: speeds in radians per hour, nodal factors and equilibrium
// arguments (radians) of the start year, phases in radians. Cells that the database leaves
// without data take the nearest cell's constants; a string without any is fatal.
struct TdbSetup {
  TdbConstants c;
  Array1<double> nodal, eqarg;
};
// x, y: where the boundary's cells hold their values, in the flow grid's global coordinates.
// x_in, y_in (empty, or as many points): the cells' own centres, whose constants a point takes
// when the database has none for it but has for its cell. dbproj is rewritten to geographic
// NAD83 degrees when the boundary gave none; an even smooth_width is raised by one.
TdbSetup bound_tdb_setup(Diag& d, const TdbRequest& r, const Array1<double>& x,
                         const Array1<double>& y, ProjRecord& dbproj, int& smooth_width,
                         const Array1<double>& x_in = {}, const Array1<double>& y_in = {});

}  // namespace kav
