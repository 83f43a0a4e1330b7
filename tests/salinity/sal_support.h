#pragma once
// Boundary ID files with salinity series, and salinity runs of the program's own set-up: a closed
// basin, and a channel fed through a flux boundary at its west end and open at its east end.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/flow_case.h"
#include "kora/kora.h"

namespace kav::test {

// One cell string of a boundary ID file: its group, input-grid cell ids and salinity series
// (a series left empty is not written).
struct SalString {
  std::string name;
  std::vector<int> cells;
  std::vector<double> times;
  std::vector<double> sals;
};

inline void write_bid(const std::string& file, const std::vector<SalString>& strings) {
  kr_status st = 0;
  kora_id fid = -1;
  ASSERT_EQ(kr_create_file(file, true, fid, st), 0);
  for (const SalString& s : strings) {
    kora_id group = -1;
    ASSERT_EQ(kr_create_generic_group(fid, s.name, group, st), 0);
    ASSERT_GE(
        kr_write_property_int(group, "Cells", static_cast<int>(s.cells.size()), s.cells.data(), -1),
        0);
    if (!s.times.empty()) {
      ASSERT_GE(kr_write_property_float(group, "Sal_Times", static_cast<int>(s.times.size()),
                                        s.times.data(), -1, st),
                0);
    }
    if (!s.sals.empty()) {
      ASSERT_GE(kr_write_property_float(group, "Salinity", static_cast<int>(s.sals.size()),
                                        s.sals.data(), -1, st),
                0);
    }
    ASSERT_GE(kr_close_group(group, st), 0);
  }
  ASSERT_EQ(kr_close_file(fid, st), 0);
}

// The ids of column i of an nx by ny Cartesian grid, south to north.
inline std::vector<int> column_ids(int nx, int ny, int i) {
  std::vector<int> ids;
  for (int j = 1; j <= ny; ++j) ids.push_back((j - 1) * nx + i);
  return ids;
}

// A channel of nx by ny cells of dx metres and depth H: flux Q (m3/s) in through its west column,
// the level held at 0 at its east column. The west series gives the inflow salinity. The water
// starts at rest at level 0 unless at_rest is false.
struct SalChannel {
  FlowCase c;
  int nx, ny;
  double dx, H, Q;
  SalChannel(int nx_, int ny_, double dx_, double H_, double Q_, double dt,
             const std::vector<double>& times, const std::vector<double>& sals,
             const std::string& extra = {}, bool at_rest = true)
      : nx(nx_), ny(ny_), dx(dx_), H(H_), Q(Q_) {
    c.write("case.cart", cart_grid(nx, ny, dx, dx, [this](int, int) { return H; }));
    write_bid(c.file("bounds.h5"), {{"West", column_ids(nx, ny, 1), times, sals},
                                    {"East", column_ids(nx, ny, nx), {0.0}, {0.0}}});
    c.setup("GRID_FILE case.cart\n" + basic_cards(dt) + "MANNINGS_N_CONSTANT 0.02\n" +
            "BOUNDARY_BEGIN\n  CELLSTRING bounds.h5 West\n  FLUX_BEGIN\n    FLUX_CONSTANT " +
            fmt::format("{}", Q) + " m^3/s\n  FLUX_END\nBOUNDARY_END\n" +
            "BOUNDARY_BEGIN\n  CELLSTRING bounds.h5 East\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n"
            "  WSE_END\nBOUNDARY_END\nCALC_SALINITY ON\n" +
            extra);
    // A hot start takes its state from its file instead.
    if (at_rest) c.set_level([](double, double) { return 0.0; });
  }
  // The mean salinity of column i.
  double column(int i) const {
    double s = 0.0;
    for (int j = 1; j <= ny; ++j) s += c.m.sal_state.sal(c.m.grid.idfull2active((j - 1) * nx + i));
    return s / ny;
  }
};

}  // namespace kav::test
