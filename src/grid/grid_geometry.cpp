// Cell and face metrics of Cartesian and telescoping grids.
//
// Every formula works per face and branches on the face's direction code, so a telescoping cell
// (a side with two faces towards half-size neighbours, or one face towards a cell twice its size)
// needs nothing beyond what a Cartesian cell does: face lengths take the smaller of the two
// sides, and the tangential offset of the centre-to-face vector follows the neighbour's centre.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "core/fortran_format.h"
#include "grid/grid.h"

namespace kav {

namespace {

// Neighbours whose sizes along the shared side differ by more than this factor either way make
// both cells joint.
constexpr double kJointRatioHigh = 1.2;
constexpr double kJointRatioLow = 0.8;
constexpr double kMinFaceLength = 1e-20;

bool along_x(int code) {
  return code == 2 || code == 4;
}

[[noreturn]] void face_error(const GridGeometry& g, Diag& d, const char* what, int k, int i) {
  const int nb = g.cell2cell(k, i);
  const int nb_id = nb >= 1 && nb <= g.ncells ? grid_cell_id(g, nb) : 0;  // a dummy cell has no id
  diag_error(d, {what, "  Cell: " + std::to_string(grid_cell_id(g, i)), "  Face: " + std::to_string(k),
                 "  Neighbor: " + std::to_string(nb_id)});
}

void backward_connectivity(GridGeometry& g, Diag& d) {
  g.kface_nb.resize(g.nmaxfaces, g.ncellsD, 0);
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb <= g.ncells) {
        // The last matching face holds, as a joint cell may name its neighbour twice.
        for (int kk = 1; kk <= g.ncface(nb); ++kk) {
          if (g.cell2cell(kk, nb) == i) g.kface_nb(k, i) = kk;
        }
      } else {
        const int code = g.idirface(k, i);
        if (code >= 1 && code <= 4) g.kface_nb(k, i) = idir_opposite[code];
      }
      if (g.kface_nb(k, i) == 0) {
        face_error(g, d, "Problem is calculating backwards cell to cell connectivity", k, i);
      }
    }
  }
}

void face_lengths(GridGeometry& g, Diag& d) {
  g.ds.resize(g.nmaxfaces, g.ncellsD, 0.0);
  g.dcell.resize(g.nmaxfaces, g.ncellsD, 0.0);
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      const int code = g.idirface(k, i);
      if (code == 1 || code == 3) g.ds(k, i) = std::min(g.dx(i), g.dx(nb));
      if (code == 2 || code == 4) g.ds(k, i) = std::min(g.dy(i), g.dy(nb));
      if (!(g.ds(k, i) >= kMinFaceLength)) {
        face_error(g, d, "Problem in calculating cell face length at: ", k, i);
      }
      g.dcell(k, i) = std::hypot(g.x(i) - g.x(nb), g.y(i) - g.y(nb));
    }
  }
}

void joint_cells(GridGeometry& g) {
  Array1<int> joint(g.ncellsD, 0);
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb > g.ncells) continue;
      const double r = along_x(g.idirface(k, i)) ? g.dy(i) / g.dy(nb) : g.dx(i) / g.dx(nb);
      if (r > kJointRatioHigh || r < kJointRatioLow) {
        joint(i) = 1;
        joint(nb) = 1;
      }
    }
  }
  g.ncells_joint = 0;
  for (int i = 1; i <= g.ncells; ++i) g.ncells_joint += joint(i);
  g.ncells_simple = g.ncells - g.ncells_joint;
  g.idcelljoint.resize(g.ncells_joint, 0);
  g.idcellsimple.resize(g.ncells_simple, 0);
  int nj = 0;
  int ns = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    if (joint(i)) {
      g.idcelljoint(++nj) = i;
    } else {
      g.idcellsimple(++ns) = i;
    }
  }
}

// Each face is owned by exactly one of its two sides: the first active cell to reach it.
void face_ownership(GridGeometry& g) {
  g.nface_sel.resize(g.ncellsD, 0);
  g.kface_sel.resize(g.nmaxfaces, g.ncellsD, 0);
  g.nnbrx.resize(g.ncellsD, 0);
  g.nnbry.resize(g.ncellsD, 0);
  g.inbrx.resize(g.nmaxcellnodes, g.ncellsD, 0);
  g.inbry.resize(g.nmaxcellnodes, g.ncellsD, 0);
  Array2<int> unowned(g.nmaxfaces, g.ncellsD, 1);
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      if (!unowned(k, i)) continue;
      const int nb = g.cell2cell(k, i);
      unowned(k, i) = 0;
      unowned(g.kface_nb(k, i), nb) = 0;
      g.kface_sel(++g.nface_sel(i), i) = k;
      if (along_x(g.idirface(k, i))) {
        g.inbrx(++g.nnbrx(i), i) = k;
      } else {
        g.inbry(++g.nnbry(i), i) = k;
      }
    }
  }
}

void face_vectors(GridGeometry& g, Diag& d) {
  for (auto* a : {&g.fnx, &g.fny, &g.dn, &g.rx, &g.ry, &g.rnx, &g.rny, &g.rpx, &g.rpy, &g.rfx,
                  &g.rfy, &g.dsx, &g.dsy, &g.dsxy}) {
    a->resize(g.nmaxfaces, g.ncellsD, 0.0);
  }
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      const int code = g.idirface(k, i);
      // Normal part: half the cell across the side; tangential part: the neighbour's offset.
      if (along_x(code)) {
        g.fnx(k, i) = dir_sign[code];
        g.fny(k, i) = 0.0;
        g.dn(k, i) = std::fabs(g.x(nb) - g.x(i));
        g.rx(k, i) = dir_sign[code] * 0.5 * g.dx(i);
        g.ry(k, i) = g.y(nb) - g.y(i);
      } else {
        g.fnx(k, i) = 0.0;
        g.fny(k, i) = dir_sign[code];
        g.dn(k, i) = std::fabs(g.y(nb) - g.y(i));
        g.rx(k, i) = g.x(nb) - g.x(i);
        g.ry(k, i) = dir_sign[code] * 0.5 * g.dy(i);
      }
      // Two centres level along the normal would give an infinite ds / dn.
      if (!(g.dn(k, i) > 0.0)) face_error(g, d, "Problem in calculating cell distance at: ", k, i);
      g.rnx(k, i) = std::fabs(g.rx(k, i)) * g.fnx(k, i);
      g.rny(k, i) = std::fabs(g.ry(k, i)) * g.fny(k, i);
      g.rpx(k, i) = g.rx(k, i) - g.rnx(k, i);
      g.rpy(k, i) = g.ry(k, i) - g.rny(k, i);
      g.rfx(k, i) = g.fnx(k, i) * g.dn(k, i);
      g.rfy(k, i) = g.fny(k, i) * g.dn(k, i);
      g.dsx(k, i) = g.fnx(k, i) * g.ds(k, i);
      g.dsy(k, i) = g.fny(k, i) * g.ds(k, i);
      g.dsxy(k, i) = g.ds(k, i) / g.dn(k, i);
    }
  }
}

std::string quoted(const std::string& s) {
  return "\"" + s + "\"";
}

}  // namespace

void grid_geometry_cartesian(GridGeometry& g, const GridSettings& s, Diag& d) {
  KAV_CHECK(g.ncells >= 1 && g.ncellsD >= g.ncells);
  if (s.grid_proj.horiz_units != kUnitsMeters) {
    diag_error(d, {"Input horizontal units must be meters"});
  }

  g.areap.resize(g.ncellsD, 0.0);
  for (int i = 1; i <= g.ncellsD; ++i) g.areap(i) = g.dx(i) * g.dy(i);
  double sum = 0.0;
  g.grid_aux_b = g.areap(1);
  g.grid_aux_c = g.areap(1);
  for (int i = 1; i <= g.ncells; ++i) {
    sum += g.areap(i);
    g.grid_aux_b = std::min(g.grid_aux_b, g.areap(i));
    g.grid_aux_c = std::max(g.grid_aux_c, g.areap(i));
  }
  g.grid_aux_a = sum / g.ncells;

  backward_connectivity(g, d);
  face_lengths(g, d);
  joint_cells(g);
  face_ownership(g);
  face_vectors(g, d);

  // The local grid turned counter-clockwise by the grid angle about its origin, then moved there.
  const double a = s.grid_angle * std::numbers::pi / 180.0;
  const double ca = std::cos(a);
  const double sa = std::sin(a);
  g.xglobal.resize(g.ncellsD, 0.0);
  g.yglobal.resize(g.ncellsD, 0.0);
  for (int i = 1; i <= g.ncellsD; ++i) {
    g.xglobal(i) = g.x(i) * ca - g.y(i) * sa + s.grid_origin_x;
    g.yglobal(i) = g.x(i) * sa + g.y(i) * ca + s.grid_origin_y;
  }

  const ProjRecord& p = s.grid_proj;
  g.horiz_projection_name =
      quoted(std::string(horiz_datum_name(p.horiz_datum)) + ", " +
             std::string(horiz_system_name(p.horiz_system)) + ", ZONE " + fort_i(p.zone, 4) + ", " +
             std::string(horiz_unit_name(p.horiz_units)));
  g.vert_datum_name = quoted(std::string(vert_datum_name(p.vert_datum)) + ", " +
                             std::string(vert_unit_name(p.vert_units)));

  g.dzbx.resize(g.ncellsD, 0.0);
  g.dzby.resize(g.ncellsD, 0.0);
}

}  // namespace kav
