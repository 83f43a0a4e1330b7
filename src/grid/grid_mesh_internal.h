#pragma once
// Steps of the mesh set-up shared between the mesh reader, its connectivity and its geometry.
#include <string>

#include "grid/grid.h"

namespace kav {

// Connectivity of a mesh whose reader has filled the node lists of the real cells (cell2node,
// ncface for cells 1 to ncells) and counted ncellsD as ncells plus the node-string segments.
// In this order: the node-string cells, the cells around each node, the neighbour across each
// face, a dummy cell for every face still open, the cells around each node again (now with
// every dummy cell) and the back-pointing face of every face.
void grid_nodestring_cells(GridGeometry& g);
void grid_node2cell(GridGeometry& g, const MeshDumps& dumps, Diag& d);
void grid_cell2cell(GridGeometry& g);
void grid_dummy_cells(GridGeometry& g, const MeshDumps& dumps, Diag& d);
void grid_backward_connectivity(GridGeometry& g, Diag& d);

// Writes a text file whole: into a temporary file beside it, renamed over the old one once
// complete. A file that cannot be written is fatal, naming it.
void write_text_file(const std::string& path, const std::string& text, Diag& d);

}  // namespace kav
