#include "output/output.h"

namespace kav {

bool output_cards(OutputSettings& s, Diag& d, const Card& c, ControlFile&) {
  bool* flag = nullptr;
  if (c.is("OUTPUT_CELL_TO_CELL") || c.is("CELL_TO_CELL_OUTPUT")) flag = &s.output_cell_to_cell;
  if (c.is("OUTPUT_CELL_TO_NODE") || c.is("CELL_TO_NODE_OUTPUT")) flag = &s.output_cell_to_node;
  if (c.is("OUTPUT_NODE_TO_CELL") || c.is("NODE_TO_CELL_OUTPUT")) flag = &s.output_node_to_cell;
  if (c.is("OUTPUT_GEO_CELLS") || c.is("GEO_CELLS_OUTPUT")) flag = &s.output_geo_cells;
  if (!flag) return false;
  card_read_onoff(d, c, *flag);
  return true;
}

}  // namespace kav
