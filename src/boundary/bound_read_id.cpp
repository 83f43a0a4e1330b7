// Boundary ID files: the string a boundary names, read from a text ".bid" file, a model data
// file's "Cells" group or a ".2dm" mesh's node strings, turned into (cell, face) pairs.
#include <algorithm>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "boundary/boundary.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "input/free_format.h"
#include "kora/kora.h"

namespace kav {

namespace {

// The lines that place a message: the file and the string in it.
Lines where_string(const std::string& file, const std::string& name) {
  return {"  Boundary ID File: " + file, "  String: " + name};
}

[[noreturn]] void string_error(Diag& d, Lines lines, const std::string& file,
                               const std::string& name) {
  for (std::string& l : where_string(file, name)) lines.push_back(std::move(l));
  diag_error(d, lines);
}

// One integer of a ".bid" file; anything else is fatal, naming the line and the value.
int bid_int(Diag& d, const std::string& file, const std::string& word, int line, const char* what) {
  int v = 0;
  if (!parse_int(word, v))
    diag_error(d, {"Could not read Boundary ID File: ", file,
                   std::string("  Line ") + std::to_string(line) + ": " + what + " \"" + word +
                       "\" is not an integer"});
  return v;
}

[[noreturn]] void count_too_small(Diag& d, const std::string& file, int line, int k, int count,
                                  size_t entries);

// The ".bid" string `id`: a read ends early or a count is negative is fatal.
std::vector<int> read_string_entries(FreeFormatReader& in, Diag& d, const std::string& file,
                                     int count, int k) {
  std::vector<std::string> words;
  if (!in.read(static_cast<size_t>(count), words))
    diag_error(d, {"Could not read Boundary ID File: ", file,
                   "  The file ends within string " + std::to_string(k)});
  std::vector<int> list;
  list.reserve(words.size());
  for (const std::string& w : words) list.push_back(bid_int(d, file, w, in.line_number(), "Entry"));
  // Numbers left on the string's last line mean a count smaller than the entries written: the
  // string would silently lose its last cells.
  size_t more = 0;
  int v = 0;
  for (const std::string& w : in.rest())
    if (parse_int(w, v)) ++more;
  if (more > 0) count_too_small(d, file, in.line_number(), k, count, count + more);
  return list;
}

[[noreturn]] void count_too_small(Diag& d, const std::string& file, int line, int k, int count,
                                  size_t entries) {
  diag_error(d, {"Boundary string " + std::to_string(k) + " holds more entries than its count: " +
                     std::to_string(count) + " counted, " + std::to_string(entries) + " written",
                 "  Boundary ID File: " + file, "  Line " + std::to_string(line)});
}

int read_count(FreeFormatReader& in, Diag& d, const std::string& file, int k) {
  std::vector<std::string> words;
  if (!in.read(1, words))
    diag_error(d, {"Could not read Boundary ID File: ", file,
                   "  The file ends before string " + std::to_string(k)});
  const int n = bid_int(d, file, words.front(), in.line_number(), "Count");
  if (n < 0)
    diag_error(d, {"Could not read Boundary ID File: ", file,
                   "  Line " + std::to_string(in.line_number()) + ": string " + std::to_string(k) +
                       " has a negative count " + std::to_string(n)});
  return n;
}

// An open model data file and group, closed on leaving.
struct KoraGroup {
  kora_id file = -1;
  kora_id group = -1;
  ~KoraGroup() {
    kr_status st = 0;
    if (group >= 0) kr_close_group(group, st);
    if (file >= 0) kr_close_file(file, st);
  }
};

// The directions that the open faces of cell c point to, in face order.
std::vector<int> open_directions(const GridGeometry& g, int c) {
  std::vector<int> dirs;
  for (int j = 1; j <= g.ncface(c); ++j)
    if (g.cell2cell(j, c) > g.ncells) dirs.push_back(g.idirface(j, c));
  return dirs;
}

// Where a string leaves the grid's edge: the side most of its cells face (the direction most of
// their open faces point to) and the first cell, in string order, with no face that way.
Lines off_edge_lines(const GridGeometry& g, const std::vector<int>& cells) {
  int count[5] = {0, 0, 0, 0, 0};
  for (int c : cells) {
    std::vector<int> dirs = open_directions(g, c);
    std::sort(dirs.begin(), dirs.end());
    dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
    for (int dir : dirs)
      if (dir >= 1 && dir <= 4) ++count[dir];
  }
  const int side = static_cast<int>(std::max_element(count + 1, count + 5) - count);
  if (count[side] == 0)
    return {"  None of the string's cells has a face onto land or beyond the grid's edge"};
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::vector<int> dirs = open_directions(g, cells[i]);
    if (std::find(dirs.begin(), dirs.end(), side) != dirs.end()) continue;
    return {std::string("  The string's cells face the grid's ") + grid_side_name(side) +
                " side: cell " + std::to_string(grid_cell_id(g, cells[i])) + " (entry " +
                std::to_string(i + 1) + ") is the first not on it",
            "  A boundary string lies along the grid's edge, each cell with a face onto land or "
            "beyond the grid on the side the string faces"};
  }
  return {};
}

// An end cell's pairs: the directions of its neighbour's open faces, on its own faces that
// point that way. A direction in which the end cell is not open (the neighbour is a corner the
// string turns round) gives no pair: forcing behind it would land in an active cell. An end
// cell left without any pair is not on the grid's edge, which stops the run.
void end_pairs(const GridGeometry& g, const std::vector<int>& cells, bool last,
               std::vector<CellFace>& pairs, Diag& d, const std::string& file,
               const std::string& name) {
  const size_t n = cells.size();
  const int end = last ? cells[n - 1] : cells[0];
  const int neighbour = last ? cells[n - 2] : cells[1];
  const size_t before = pairs.size();
  for (int dir : open_directions(g, neighbour)) {
    for (int j = 1; j <= g.ncface(end); ++j) {
      if (g.idirface(j, end) == dir) {
        if (g.cell2cell(j, end) > g.ncells) pairs.push_back({end, j});
        break;
      }
    }
  }
  if (pairs.size() == before) {
    Lines l = {"Boundary end cell is not on the grid's edge"};
    for (std::string& line : off_edge_lines(g, cells)) l.push_back(std::move(line));
    string_error(d, l, file, name);
  }
}

void store_pairs(const std::vector<CellFace>& pairs, BoundHead& h) {
  h.nbcells = static_cast<int>(pairs.size());
  h.cells.resize(h.nbcells);
  h.faces.resize(h.nbcells);
  for (int i = 1; i <= h.nbcells; ++i) {
    h.cells(i) = pairs[static_cast<size_t>(i - 1)].cell;
    h.faces(i) = pairs[static_cast<size_t>(i - 1)].face;
  }
}

}  // namespace

std::vector<int> bound_read_bid(const std::string& file, int id, Diag& d) {
  if (!file_exists(file)) diag_error(d, {"Could not find the Boundary ID file: ", file});
  std::ifstream is(file);
  if (!is) diag_error(d, {"Could not find the Boundary ID file: ", file});
  FreeFormatReader in(is);
  std::vector<std::string> words;
  if (!in.read(1, words)) diag_error(d, {"Could not read Boundary ID File: ", file});
  const int nstr = bid_int(d, file, words.front(), in.line_number(), "Number of strings");
  if (id > nstr)
    diag_error(d, {"Boundary ID number is larger than the number of ",
                   "  strings in the Boundary ID File: ", file,
                   "  Boundary ID: " + std::to_string(id) + ", strings: " + std::to_string(nstr)});
  if (nstr < 1 || id < 1)
    diag_error(d, {"Could not read Boundary ID File: ", file,
                   "  Boundary ID: " + std::to_string(id) + ", strings: " + std::to_string(nstr)});
  for (int k = 1; k < id; ++k) read_string_entries(in, d, file, read_count(in, d, file, k), k);
  const int count = read_count(in, d, file, id);
  std::vector<int> list = read_string_entries(in, d, file, count, id);
  // After the file's last string, further numbers on lines of their own are its entries beyond
  // the count.
  if (id == nstr) {
    size_t more = 0;
    int line = 0;
    std::string w;
    int v = 0;
    while (in.next_word(w)) {
      if (!parse_int(w, v)) break;
      if (line == 0) line = in.line_number();
      more += 1 + in.rest().size();
    }
    if (more > 0) count_too_small(d, file, line, id, count, static_cast<size_t>(count) + more);
  }
  return list;
}

std::vector<int> bound_read_kora_cells(const std::string& file, const std::string& path,
                                       int max_cells, Diag& d) {
  KoraGroup k;
  kr_status st = 0;
  if (kr_open_file(file, true, k.file, st) < 0) {
    k.file = -1;
    diag_error(d, {"Could not open KORA Boundary ID File: ", file, "  Check the input and rerun"});
  }
  if (kr_open_group(k.file, path, k.group, st) < 0) {
    k.group = -1;
    diag_error(d, {"Incorrect Boundary ID Path", "  File " + file.substr(0, 200),
                   "  Path " + path.substr(0, 200), "  Check the input and rerun"});
  }
  int n = 0;
  std::vector<int> list;
  if (kr_get_property_number(k.group, "Cells", n, st) < 0 || n < 0)
    diag_error(d, {"Could not read the dataset \"Cells\" of the Boundary ID Path", "  File " + file,
                   "  Path " + path});
  if (n > max_cells)
    diag_error(d,
               {"Boundary cell string longer than the grid's active cells", "  File " + file,
                "  Path " + path,
                "  Cells: " + std::to_string(n) + ", active cells: " + std::to_string(max_cells)});
  list.resize(static_cast<size_t>(n));
  if (n > 0 && kr_read_property_int(k.group, "Cells", n, list.data(), st) < 0)
    diag_error(d, {"Could not read the dataset \"Cells\" of the Boundary ID Path", "  File " + file,
                   "  Path " + path});
  return list;
}

namespace {

// Whether two active cells share a face or touch at a corner (a step of a staircase edge): an
// active neighbour of both that they do not lie on opposite sides of, as the cells on either
// side of a gap of one cell do.
bool cells_touch(const GridGeometry& g, int a, int b) {
  const bool directions = g.grid_type != 2;
  for (int j = 1; j <= g.ncface(a); ++j) {
    const int n = g.cell2cell(j, a);
    if (n == b) return true;
    if (n < 1 || n > g.ncells) continue;
    for (int k = 1; k <= g.ncface(b); ++k)
      if (g.cell2cell(k, b) == n &&
          (!directions || std::abs(g.idirface(j, a) - g.idirface(k, b)) != 2))
        return true;
  }
  return false;
}

}  // namespace

void bound_cells_to_faces(const GridGeometry& g, const std::vector<int>& cells, BoundHead& h,
                          Diag& d) {
  const int n = static_cast<int>(cells.size());
  if (n < 2)
    string_error(
        d,
        {"A boundary cell string needs at least two cells", "  Cells given: " + std::to_string(n)},
        h.bidfile, h.bidpath);
  // A cell listed twice would carry its forcing twice (a flux string then splits its flow over
  // the copies).
  std::unordered_map<int, int> seen;
  for (int i = 1; i <= n; ++i) {
    const auto [at, fresh] = seen.emplace(cells[static_cast<size_t>(i - 1)], i);
    if (!fresh)
      string_error(d,
                   {"A boundary cell string lists a cell twice",
                    "  Cell: " + std::to_string(grid_cell_id(g, at->first)) + " at entries " +
                        std::to_string(at->second) + " and " + std::to_string(i)},
                   h.bidfile, h.bidpath);
  }
  // Successive cells of a string touch, by a face or at a corner (a step of the coast): a gap
  // would hand the forcing of the missing stretch to the cells on either side of it.
  for (int i = 1; i <= n - 1; ++i) {
    const int a = cells[static_cast<size_t>(i - 1)];
    const int b = cells[static_cast<size_t>(i)];
    if (!cells_touch(g, a, b))
      string_error(d,
                   {"A boundary cell string has a gap",
                    "  Cells " + std::to_string(grid_cell_id(g, a)) + " and " +
                        std::to_string(grid_cell_id(g, b)) + " at entries " + std::to_string(i) +
                        " and " + std::to_string(i + 1) + " do not touch"},
                   h.bidfile, h.bidpath);
  }
  std::vector<CellFace> pairs;
  end_pairs(g, cells, false, pairs, d, h.bidfile, h.bidpath);
  for (int i = 2; i <= n - 1; ++i) {
    const int c = cells[static_cast<size_t>(i - 1)];
    bool any = false;
    for (int j = 1; j <= g.ncface(c); ++j) {
      if (g.cell2cell(j, c) > g.ncells) {
        pairs.push_back({c, j});
        any = true;
      }
    }
    // A cell inside a re-entrant corner touches the boundary only at a node; it is passed over.
    if (!any)
      diag_warning(d, {"Boundary cell without an open face is left out of its string",
                       "  Cell: " + std::to_string(grid_cell_id(g, c)), "  Boundary ID File: " + h.bidfile,
                       "  String: " + h.bidpath});
  }
  end_pairs(g, cells, true, pairs, d, h.bidfile, h.bidpath);
  store_pairs(pairs, h);
}

void bound_nodes_to_cells(const GridGeometry& g, const std::vector<int>& nodes, BoundHead& h,
                          Diag& d) {
  const int nn = static_cast<int>(nodes.size());
  if (nn < 2)
    string_error(
        d,
        {"A boundary node string needs at least two nodes", "  Nodes given: " + std::to_string(nn)},
        h.bidfile, h.bidpath);
  for (int m : nodes)
    if (m < 1 || m > g.nnodes)
      string_error(d, {"Boundary node outside the mesh", "  Node: " + std::to_string(m)}, h.bidfile,
                   h.bidpath);
  std::vector<CellFace> pairs;
  for (int i = 1; i <= nn - 1; ++i) {
    const int a = nodes[static_cast<size_t>(i - 1)];
    const int b = nodes[static_cast<size_t>(i)];
    CellFace found{0, 0};
    for (int l = 1; l <= g.nncell(a) && found.cell == 0; ++l) {
      const int c = g.node2cell(l, a);
      if (c < 1 || c > g.ncells) continue;
      for (int k = 1; k <= g.ncface(c); ++k) {
        const int n1 = g.cell2node(k, c);
        const int n2 = g.cell2node(k < g.ncface(c) ? k + 1 : 1, c);
        if ((n1 == a && n2 == b) || (n1 == b && n2 == a)) {
          found = {c, k};
          break;
        }
      }
    }
    if (found.cell == 0)
      string_error(d,
                   {"Boundary node string segment is not the side of an active cell",
                    "  Nodes: " + std::to_string(a) + " " + std::to_string(b)},
                   h.bidfile, h.bidpath);
    pairs.push_back(found);
  }
  store_pairs(pairs, h);
}

void bound_read_id(BoundHead& h, const GridGeometry& g, Diag& d) {
  const std::string file = rtrim(h.bidfile);
  const std::string ext = lowercase(file_extension(file));
  std::vector<int> list;
  auto parse_idnum = [&] {
    if (h.idnum != 0) return;
    if (!parse_int(trim(h.bidpath), h.idnum))
      string_error(d, {"Boundary ID is not an integer: " + h.bidpath}, file, h.bidpath);
  };
  if (ext == "h5") {
    if (h.idtype == 2) string_error(d, {"Only cellstrings allowed in *.h5 files"}, file, h.bidpath);
    list = bound_read_kora_cells(file, rtrim(h.bidpath), g.ncells, d);
  } else if (ext == "bid") {
    parse_idnum();
    list = bound_read_bid(file, h.idnum, d);
  } else if (ext == "2dm") {
    if (h.idtype == 1)
      string_error(d, {"Only nodestrings allowed in *.2dm files"}, file, h.bidpath);
    parse_idnum();
    if (h.idnum < 1 || h.idnum > static_cast<int>(g.nodestr.size()))
      string_error(d,
                   {"Boundary ID does not exist",
                    "  Boundary ID: " + std::to_string(h.idnum) +
                        ", node strings of the mesh: " + std::to_string(g.nodestr.size())},
                   file, h.bidpath);
    list = g.nodestr[static_cast<size_t>(h.idnum - 1)].nodes;
  } else {
    string_error(
        d, {"Unsupported Boundary ID File type: " + file, "  File must be *.h5, *.2dm, or *.bid"},
        file, h.bidpath);
  }
  if (h.idtype == 1) {
    for (int& id : list) {
      const int m = grid_active_of_id(g, id);
      if (id < 1 || id > grid_cell_id_count(g))
        string_error(d,
                     {"Boundary cell outside the grid",
                      "  Cell: " + std::to_string(id) + " (the grid has " +
                          std::to_string(grid_cell_id_count(g)) + " cells)"},
            file, h.bidpath);
      if (m == 0)
        string_error(
            d,
            {"Problem mapping cell from full grid to active", "  Cell: " + std::to_string(id),
             "  Check all cell references including cell strings and structures."},
            file, h.bidpath);
      id = m;
    }
    bound_cells_to_faces(g, list, h, d);
  } else if (h.idtype == 2) {
    bound_nodes_to_cells(g, list, h, d);
  } else {
    string_error(d, {"Invalid boundary string type"}, file, h.bidpath);
  }
}

}  // namespace kav
