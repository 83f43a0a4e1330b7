#pragma once
// Triangular meshes in the ADCIRC grid format (fort.14 and the .grd grids of tidal databases),
// and the part of such a mesh around a rectangle.
#include <string>

#include "core/array.h"
#include "core/diag.h"

namespace kav {

// A mesh as read: coordinates as in the file (no unit or projection conversion), depths as
// read, and the three nodes of each element (numbers counting from 1).
struct AdcircGrid {
  int ne = 0;  // elements
  int nn = 0;  // nodes
  Array1<double> x, y, depth;
  Array2<int> connectivity;  // (3, ne)
};

// The part of a mesh around a rectangle, its nodes renumbered from 1.
struct AdcircSubgrid {
  AdcircGrid grid;
  Array1<int> node_map;  // the full mesh's number of each subgrid node
};

// Reads the title, the counts, the node lines and the element lines; what follows (the
// boundary sections) is not read. Every failure is fatal and names the file and the line.
AdcircGrid read_adcirc_grid(const std::string& file, Diag& d);

// Writes a mesh in the same format: the title as given, the counts in two I6 fields, the nodes
// (I6, then x, y, depth each after a blank as F20.10) and the elements (I6, a blank, 3 as I3,
// the three nodes each after a blank as I6). A failure to write is fatal.
void write_adcirc_grid(const std::string& file, const std::string& title, const AdcircGrid& g,
                       Diag& d);

// Which elements a subgrid keeps: those with a node in the rectangle, or those whose own extent
// meets it (so that an element covering the rectangle without a node in it is kept too).
enum class SubgridRule { node_inside, extent_meets };

// Every element the rule keeps (bounds included), with all its nodes; elements and nodes keep
// their order. The counts of flagged elements and nodes are checked against the lists made of
// them (adcirc_subgrid_count_check).
AdcircSubgrid adcirc_subgrid(const AdcircGrid& g, double xmin, double xmax, double ymin,
                             double ymax, Diag& d, SubgridRule rule = SubgridRule::node_inside);
// Fatal "Problem counting elements on subgrid" (or nodes) when a count of flags and the length
// of the list made from them differ.
void adcirc_subgrid_count_check(int counted, int listed, bool elements, Diag& d);

}  // namespace kav
