#pragma once
// The computational grid: its settings from the control file, the description every component
// reads (counts, per-cell, per-face and per-node arrays, the maps between input-grid cells and
// active cells), and the routines that read a Cartesian grid and compute its metrics.
//
// Cells 1 to ncells are the active (computational) cells; cells ncells+1 to ncellsD are dummy
// cells, each closing one face of one active cell. Per-face arrays are (face slot, cell) with the
// face slot fastest, so the faces of one cell lie together. Face direction codes on Cartesian and
// telescoping grids: 1 north (+y), 2 east (+x), 3 south (-y), 4 west (-x), in the local axes.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"
#include "grid/projection/projection.h"

namespace kav {

// Direction code opposite each face direction code, and the sign of its outward normal;
// indexed by the code 1 to 4 (entry 0 unused).
inline constexpr int idir_opposite[5] = {0, 3, 4, 1, 2};
inline constexpr double dir_sign[5] = {0.0, 1.0, 1.0, -1.0, -1.0};

// The largest depth (or land height) a grid file may give, in metres: far beyond any on Earth,
// so that only a damaged or misread value is refused.
inline constexpr double kMaxGridDepth = 1.0e5;
inline bool grid_depth_ok(double depth) {
  return depth >= -kMaxGridDepth && depth <= kMaxGridDepth;  // false for NaN too
}

// Grid settings: defaults from grid_default, then the grid cards (and, for a text Cartesian
// grid, the grid file's own angle and origin lines).
struct GridSettings {
  // The grid form the cards and the set-up choose: 0 Cartesian, 1 telescoping, 2 mesh.
  int grid_type = 0;
  std::string grid_file;           // default: control file's directory and base name + "_grid.h5"
  std::string telescoping_file;    // default: control file's directory and base name + ".tel"
  std::string bathymetry_dataset;  // path of the depth dataset inside the grid file
  std::string grid_cell_types;     // path whose group holds "CellTypes"
  std::string cell_latitudes_file;
  std::string cell_latitudes;
  std::string cell_longitudes_file;  // read, never used
  std::string cell_longitudes;
  double grid_angle = 0.0;     // degrees, 360 minus the value given on a card or in the grid file
  double grid_origin_x = 0.0;  // m
  double grid_origin_y = 0.0;  // m
  double latitude_average = 0.0;  // degrees
  int grid_modification_number = 0;
  ProjRecord grid_proj;
  // Where the card GRID_FILE stands ("  Card GRID_FILE, line 5 of bay.kvcards"), for the
  // messages about the grid file; empty without the card.
  std::string grid_file_card;
};

// A node string of a mesh: its node ids in file order (segment l joins node l to node l + 1).
struct NodeString {
  std::vector<int> nodes;
  int segments() const { return static_cast<int>(nodes.size()) - 1; }
};

// The text dumps of a mesh's connectivity and geometry that the output cards switch on. Each
// file is the prefix (control file's directory and base name) followed by its suffix.
struct MeshDumps {
  std::string prefix;
  bool cell_to_cell = false;  // "_cell2cell.txt"
  bool cell_to_node = false;  // "_cell2node.txt"
  bool node_to_cell = false;  // "_node2cell.txt"
  bool geo_cells = false;     // "_geo.txt"
  std::string mesh_file;      // the mesh the geometry is built from, named in its errors
};

// The grid as every component reads it. Built once by one reader and the geometry routine of
// the grid's family; never resized afterwards.
struct GridGeometry {
  // Counts and grid-wide values.
  int grid_type = 0;      // form of the grid read: 0 Cartesian, 1 telescoping, 2 mesh
  int ncellsfull = 0;     // length of a dataset on the input grid
  int ncells = 0;         // active cells
  int ncellsD = 0;        // active plus dummy cells: the extent of every per-cell array
  int ncellx = 0;         // columns of a Cartesian grid
  int ncelly = 0;         // rows of a Cartesian grid
  int nmaxfaces = 4;      // 4 Cartesian, 6 telescoping, 3 to 6 on a mesh
  int nmaxcellnodes = 2;  // most faces of a cell on one axis: 2 Cartesian, 4 telescoping
  int nmaxcellnode = 4;   // capacity of node2cell per node (8 on a mesh)
  int nnodes = 0;
  int nfaces = 0;  // polygon cells of a mesh; positive only on a mesh
  int ncells_simple = 0;
  int ncells_joint = 0;
  int nmaxfacenodes = 12;   // capacity of the extended stencil of a mesh
  double grid_aux_a = 0.0;  // mean area of the active cells
  double grid_aux_b = 0.0;  // smallest area of an active cell
  double grid_aux_c = 0.0;  // largest area of an active cell

  // Full-grid arrays. Full-grid index f = (j - 1) * ncellx + i for column i and row j.
  Array1<int> idfull2active;  // active cell of each input cell, 0 when not active
  Array1<double> coordsi;     // local x of the east edge of each column (first column from 0)
  Array1<double> coordsj;     // local y of the north edge of each row

  // Per-cell arrays (extent ncellsD).
  Array1<int> idmap;      // input-grid id of each active cell (the id of messages and cell lists)
  Array1<int> ncface;     // number of faces
  Array1<double> x, y;    // centre in local grid coordinates
  Array1<double> dx, dy;  // size along the local axes
  Array1<double> zb;      // bed elevation, positive up
  Array1<double> areap;
  Array1<double> xglobal, yglobal;  // centre rotated by grid_angle and moved to the origin;
                                    // on a mesh the centre itself
  Array1<int> irow, icol;           // row and column of a Cartesian cell (0 for dummy cells)
  Array1<double> dzbx, dzby;        // bed slopes, filled by the flow set-up
  Array1<int> nface_sel;            // number of faces the cell owns
  Array1<int> nnbrx, nnbry;         // owned faces with the normal along x and along y
  Array1<int> nstencil;             // size of the extended stencil (mesh)
  Array1<double> lat;               // cell latitudes, for the hydrodynamic set-up

  // Active cells that are simple and joint (a neighbour of another size), ascending.
  Array1<int> idcellsimple;
  Array1<int> idcelljoint;

  // Per-face arrays (nmaxfaces, ncellsD): entry (k, i) is face k of cell i.
  Array2<int> cell2cell;     // the cell across the face (active or dummy)
  Array2<int> idirface;      // direction code 1 to 4 (Cartesian, telescoping); 0 for dummy cells
  Array2<int> kface_nb;      // the same face as seen from the neighbour
  Array2<int> kface_sel;     // first nface_sel(i) entries: the faces cell i owns
  Array2<int> inbrx, inbry;  // owned faces by axis (nmaxcellnodes, ncellsD)
  Array2<double> zbk;        // bed elevation at the face, filled by the flow set-up
  Array2<double> ds;         // face length
  Array2<double> fnx, fny;   // outward unit normal
  Array2<double> dsx, dsy;   // face length times the normal
  Array2<double> dn;         // distance between the two centres along the normal
  Array2<double> dsxy;       // ds / dn
  Array2<double> dcell;      // distance between the two centres
  Array2<double> rx, ry;     // from the cell centre to the face
  Array2<double> rnx, rny;   // normal part of (rx, ry)
  Array2<double> rpx, rpy;   // tangential part of (rx, ry)
  Array2<double> rfx, rfy;   // the unit normal times dn
  Array2<int> cell2node;     // nodes of each mesh cell in face order
  Array2<int> istencil;      // extended stencil of a mesh cell (nmaxfacenodes, ncellsD)

  // Per-node arrays (mesh).
  Array1<double> xnode, ynode, zbnode;
  Array2<int> node2cell;  // (nmaxcellnode, nnodes), ascending
  Array1<int> nncell;
  Array2<double> interp_out_coef;  // cell-to-node weights (nmaxcellnode, nnodes)
  // Node strings of a mesh in file order; boundary definitions name a string by its position.
  std::vector<NodeString> nodestr;

  // Projection descriptions written after the save points' header words.
  std::string horiz_projection_name;
  std::string vert_datum_name;
};

// Defaults of the settings and counters. The default grid and telescoping files are the control
// file's directory and base name followed by "_grid.h5" and ".tel".
void grid_default(GridSettings& s, GridGeometry& g, std::string_view flow_path,
                  std::string_view base_name);

// Takes the card if it is the grid's (true) and reads its values; false leaves everything as it
// was. flow_path completes bare file names; params_file is the default file of dataset cards
// that give only a path.
bool grid_cards(GridSettings& s, Diag& d, const Card& c, ControlFile& cf,
                const std::string& flow_path, const std::string& params_file);

// The grid's part of the run summary.
void grid_print(const GridSettings& s, const GridGeometry& g, Diag& d);

// Reads the text Cartesian grid file named by s.grid_file (the grid angle and origin lines go
// into s) and numbers its cells with grid_active_cells.
void grid_read_cart(GridSettings& s, GridGeometry& g, Diag& d);

// Writes a Cartesian grid (its angle and origin from s) as a text grid file that
// grid_read_cart reads back as the same grid: keyword lines, then column widths and row
// heights (one "GRID_RESOLUTION_X/Y" line each when every column or row has the first one's
// size), depths (positive down; -999 where not active) and activity (1 or 0) in full-grid
// order. The file is replaced whole once complete; naming the grid's own input file is fatal.
void grid_write_cart(const std::string& file, const GridSettings& s, const GridGeometry& g,
                     Diag& d);

// Reads a Cartesian grid from the model data file s.grid_file ("CellTypes" in the group of the
// GRID_CELL_TYPES path, "CoordsI" and "CoordsJ" in the group of the first component of the
// bathymetry path, the depths from time step 1 of BATHYMETRY_DATASET) and numbers its cells
// with grid_active_cells. A missing file, group or dataset, or sizes that disagree, are fatal.
void grid_read_h5(const GridSettings& s, GridGeometry& g, Diag& d);

// Cell latitudes (g.lat, extent ncellsD) from "Lats" in the group of the CELL_LATITUDES path,
// when the card gave one other than NONE. Latitudes that cannot be read give a warning and
// zeros; on a mesh, which has no full-grid numbering, the card is ignored with a warning.
void grid_read_latitudes(const GridSettings& s, GridGeometry& g, Diag& d);

// The grid's projection (s.grid_proj) and its two descriptions from the "Coordinates" group
// of the grid file, in the group two levels above the GRID_CELL_TYPES path.
void proj_from_grid_file(GridSettings& s, GridGeometry& g, Diag& d);

// Reads the telescoping grid file named by s.telescoping_file: numbers the active cells in file
// order, adds the dummy cells (covering a whole side, or half a side beside a half-size
// neighbour) and fills the topology, centres, sizes and beds; the grid's angle and origin place
// a cell in messages.
void grid_read_telescoping(const GridSettings& s, GridGeometry& g, Diag& d);

// Turns a full Cartesian rectangle into active and dummy cells. Needs ncellx, ncelly,
// ncellsfull, coordsi and coordsj of g, and the cell types (greater than 0: active) and depths
// (positive down) of the ncellsfull input cells in full-grid order. grid_file names the grid in
// messages.
void grid_active_cells(GridGeometry& g, const Array1<int>& celltypes_full,
                       const Array1<double>& depth_full, const std::string& grid_file, Diag& d);

// Cell and face metrics of a Cartesian or telescoping grid whose reader has run.
void grid_geometry_cartesian(GridGeometry& g, const GridSettings& s, Diag& d);

// The cell ids that users and messages see. On Cartesian and telescoping grids an active cell's
// id is its input-grid id (idmap); a mesh numbers its elements 1 to ncells, which are its active
// cells, so it keeps no idmap and a cell's id is its number.
inline int grid_cell_id(const GridGeometry& g, int i) {
  return g.idmap.empty() ? i : g.idmap(i);
}
// The side of a Cartesian or telescoping cell that a face direction code (1 to 4) points to:
// "north (+y)", "east (+x)", "south (-y)", "west (-x)"; empty for any other code.
inline const char* grid_side_name(int dir) {
  constexpr const char* kNames[] = {"", "north (+y)", "east (+x)", "south (-y)", "west (-x)"};
  return dir >= 1 && dir <= 4 ? kNames[dir] : "";
}
// The largest cell id of the grid: the input-grid cells of a Cartesian or telescoping grid, the
// elements of a mesh (whose ncellsfull counts its nodes, the length of its datasets).
inline int grid_cell_id_count(const GridGeometry& g) {
  return g.nfaces > 0 ? g.ncells : g.ncellsfull;
}
// The active cell of a cell id; 0 when the id is outside the grid or its cell is not active.
inline int grid_active_of_id(const GridGeometry& g, int id) {
  if (id < 1 || id > grid_cell_id_count(g)) return 0;
  return g.nfaces > 0 ? id : g.idfull2active(id);
}

// Replaces each input-grid id by its active cell; an id whose cell is not active (or that lies
// outside the input grid) is fatal, the ids before it already replaced.
void grid_map_full2active(const GridGeometry& g, std::span<int> ids, Diag& d);

// A dataset on the input grid from active-cell values: -999 where the cell is not active and,
// unless mode is 1, where it is dry (iwet(n) != 1).
void grid_active2full_scal(const GridGeometry& g, const Array1<double>& src, Array1<double>& dst,
                           int mode, const Array1<int>& iwet);
// The same for a vector; dst(1, f) and dst(2, f) are the x and y components of input cell f.
void grid_active2full_vec(const GridGeometry& g, const Array1<double>& u, const Array1<double>& v,
                          Array2<double>& dst, int mode, const Array1<int>& iwet);

// Active-cell values from a dataset on the input grid; dummy cells keep their values.
void grid_full2active_scal(const GridGeometry& g, const Array1<double>& src, Array1<double>& dst);
void grid_full2active_vec(const GridGeometry& g, const Array2<double>& src, Array1<double>& u,
                          Array1<double>& v);

// Reads the mesh file s.grid_file (".2dm": triangles E3T, quadrilaterals E4Q, nodes ND, node
// strings NS) and builds its connectivity: a dummy cell for every node-string segment and for
// every other open face, the cells around each node and the back-pointing faces. Any id out of
// range or repeated, any unsupported element and any unreadable record is fatal, naming the
// file, the line and the value.
void grid_read_2dm(const GridSettings& s, GridGeometry& g, const MeshDumps& dumps, Diag& d);

// Metrics of a mesh whose reader has run: centres, areas, face vectors, mirrored dummy cells,
// centre distances, owned faces and the extended stencil. A degenerate cell is fatal.
void grid_geometry_unstructured(GridGeometry& g, const MeshDumps& dumps, Diag& d);

// Cell-to-node weights of a mesh (interp_out_coef): each node's active cells weighted by the
// inverse of their areas, normalised to sum 1. Nothing on other grids.
void grid_node_weights(GridGeometry& g);

// Weights of each target's sources: 1 / v(s) for a source s not above `highest`, 0 for the
// others, normalised to sum 1. A target without a counting source keeps zero weights.
void interp_coef_idw(const Array1<int>& nsrc, const Array2<int>& src, int highest,
                     const Array1<double>& v, Array2<double>& w);

// Node values of a mesh from cell values. wetmode 1: every surrounding cell with its weight;
// otherwise only the wet active cells, renormalised, and -999 at a node without one.
void interp_out_scal(const GridGeometry& g, const Array1<double>& phi, Array1<double>& node,
                     int wetmode, const Array1<int>& iwet);
// The same for a vector; node(1, n) and node(2, n) are the two components at node n.
void interp_out_vec(const GridGeometry& g, const Array1<double>& u, const Array1<double>& v,
                    Array2<double>& node, int wetmode, const Array1<int>& iwet);

// Cell values of a mesh from node values: the mean of each active cell's nodes.
void interp_node2cell_scal(const GridGeometry& g, const Array1<double>& node, Array1<double>& phi);
void interp_node2cell_vec(const GridGeometry& g, const Array2<double>& node, Array1<double>& u,
                          Array1<double>& v);
// Cell water levels of a mesh from node levels: the mean of the cell's nodes that hold water
// (level above the node's bed), or of all its nodes when none does.
void interp_node2cell_level(const GridGeometry& g, const Array1<double>& node, Array1<double>& eta);

}  // namespace kav
