#pragma once
// Helpers shared by the structure routines.
#include <string>

#include "structures/structures.h"

namespace kav {

inline constexpr double kStructPi = 3.14159265358979323846;
inline constexpr double kDegToRad = kStructPi / 180.0;

// The culvert fields that have no default, as bits of Structures::cv_fields.
inline constexpr int kCulvertCells = 1;
inline constexpr int kCulvertWidth = 2;
inline constexpr int kCulvertHeight = 4;
inline constexpr int kCulvertLength = 8;
inline constexpr int kCulvertInverts = 16;
inline constexpr int kCulvertAngles = 32;
inline constexpr int kCulvertAllFields = 63;

// The operation type of a schedule word by its first three letters.
int struct_optype(const std::string& word);
// Refuses a rock diameter or porosity not above 0 (porosity above 1) and a method code other
// than 1-4, naming the card.
void struct_check_mound(Diag& d, const Card& c, double dm, double por, double meth);

inline int struct_opposite(int dir) {
  return dir <= 2 ? dir + 2 : dir - 2;
}

// The two sides of one gate or weir cell: mean levels (m) and counts of the neighbours across
// faces of the opposite code (A, where positive flow comes from) and of the orientation code (O),
// and whether every one of them is wet.
struct CellSides {
  double zA = 0.0, zO = 0.0;
  int nA = 0, nO = 0;
  bool all_wet = true;
  // 1 orientation side, -1 opposite side, 0 a side face.
  static int side(int dir, int orient) {
    if (dir == orient) return 1;
    if (dir == struct_opposite(orient)) return -1;
    return 0;
  }
};

template <typename F>
void struct_cell_sides_add(CellSides& s, int c, int orient, const GridGeometry& g, F level,
                           const Array1<int>& iwet) {
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int side = CellSides::side(g.idirface(k, c), orient);
    if (side == 0) continue;
    const int n = g.cell2cell(k, c);
    if (side > 0) {
      s.zO += level(n);
      s.nO += 1;
    } else {
      s.zA += level(n);
      s.nA += 1;
    }
    if (iwet(n) != 1) s.all_wet = false;
  }
}

inline void struct_cell_sides_mean(CellSides& s) {
  if (s.nA > 0) s.zA /= s.nA;
  if (s.nO > 0) s.zO /= s.nO;
}

// The sides of cell c by the water levels p/grav.
inline CellSides struct_cell_sides(int c, int orient, const GridGeometry& g, const FlowState& f,
                                   double grav) {
  CellSides s;
  struct_cell_sides_add(
      s, c, orient, g, [&](int n) { return f.p(n) / grav; }, f.iwet);
  struct_cell_sides_mean(s);
  return s;
}

// A continued run's discharge log (hours): cut in place at its first line later than
// `until_hrs`, before the run appends to it.
void keep_earlier_lines(const std::string& name, double until_hrs, Diag& d);

// Calls fn(g, c, j) for every cell c (list position j) of structure g of a record set.
template <typename F>
void struct_each_cell(const std::vector<int>& icum, int n, F fn) {
  for (int s = 1; s <= n; ++s) {
    for (int j = icum[static_cast<size_t>(s) - 1] + 1; j <= icum[static_cast<size_t>(s)]; ++j)
      fn(s, j);
  }
}

}  // namespace kav
