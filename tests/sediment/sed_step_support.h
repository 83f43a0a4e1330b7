#pragma once
// Sediment runs of the program's own set-up: boundary ID files whose groups carry sediment rate
// series, a closed basin sloshing over a sand bed, and a channel fed through a flux boundary at
// its west end and open at its east end.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "flow/flow_case.h"
#include "kora/kora.h"

namespace kav::test {

// One cell-string group: input-grid cell ids, and optionally a sediment series: "Sed_Times",
// "Sediment" (total) or "Sediment_<k>" (per class), or an integer "Sediment" (bad_total).
struct SedGroup {
  SedGroup(std::string n = {}, std::vector<int> c = {}, std::vector<double> t = {},
           std::vector<double> tot = {}, std::vector<std::vector<double>> pc = {}, bool it = false,
           bool itot = false, bool nc = false)
      : name(std::move(n)),
        cells(std::move(c)),
        times(std::move(t)),
        total(std::move(tot)),
        per_class(std::move(pc)),
        int_times(it),
        int_total(itot),
        no_cells(nc) {}
  std::string name;
  std::vector<int> cells;
  std::vector<double> times;
  std::vector<double> total;
  std::vector<std::vector<double>> per_class;
  bool int_times = false;  // "Sed_Times" written as integers
  bool int_total = false;  // "Sediment" written as integers
  bool no_cells = false;
};

inline void write_sed_groups(const std::string& file, const std::vector<SedGroup>& groups) {
  kr_status st = 0;
  kora_id fid = -1;
  ASSERT_EQ(kr_create_file(file, true, fid, st), 0);
  for (const SedGroup& s : groups) {
    kora_id g = -1;
    ASSERT_EQ(kr_create_generic_group(fid, s.name, g, st), 0);
    if (!s.no_cells) {
      ASSERT_GE(
          kr_write_property_int(g, "Cells", static_cast<int>(s.cells.size()), s.cells.data(), -1),
          0);
    }
    auto reals = [&](const std::string& name, const std::vector<double>& v, bool as_int) {
      if (v.empty()) return;
      if (as_int) {
        std::vector<int> iv(v.begin(), v.end());
        ASSERT_GE(
            kr_write_property_int(g, name.c_str(), static_cast<int>(iv.size()), iv.data(), -1), 0);
      } else {
        ASSERT_GE(kr_write_property_float(g, name, static_cast<int>(v.size()), v.data(), -1, st),
                  0);
      }
    };
    reals("Sed_Times", s.times, s.int_times);
    reals("Sediment", s.total, s.int_total);
    for (size_t k = 0; k < s.per_class.size(); ++k)
      reals("Sediment_" + std::to_string(k + 1), s.per_class[k], false);
    ASSERT_GE(kr_close_group(g, st), 0);
  }
  ASSERT_EQ(kr_close_file(fid, st), 0);
}

// The ids of column i of an nx by ny Cartesian grid, south to north.
inline std::vector<int> sed_column_ids(int nx, int ny, int i) {
  std::vector<int> ids;
  for (int j = 1; j <= ny; ++j) ids.push_back((j - 1) * nx + i);
  return ids;
}

// A channel of nx by ny cells of dx metres and depth H: flux Q (m3/s) in through its west column,
// the level held at 0 at its east column; "West" carries the given sediment series (if any). The
// water starts at rest at level 0 unless at_rest is false.
struct SedChannel {
  FlowCase c;
  int nx, ny;
  double dx, H, Q;
  SedChannel(int nx_, int ny_, double dx_, double H_, double Q_, double dt,
             const std::string& sed_cards, SedGroup west = {},
             const std::function<void(FlowCase&)>& prepare = {}, bool at_rest = true)
      : nx(nx_), ny(ny_), dx(dx_), H(H_), Q(Q_) {
    if (prepare) prepare(c);
    c.write("case.cart", cart_grid(nx, ny, dx, dx, [this](int, int) { return H; }));
    west.name = "West";
    west.cells = sed_column_ids(nx, ny, 1);
    write_sed_groups(c.file("bounds.h5"), {west, {"East", sed_column_ids(nx, ny, nx)}});
    c.setup("GRID_FILE case.cart\n" + basic_cards(dt) + "MANNINGS_N_CONSTANT 0.02\n" +
            "BOUNDARY_BEGIN\n  CELLSTRING bounds.h5 West\n  FLUX_BEGIN\n    FLUX_CONSTANT " +
            fmt::format("{}", Q) + " m^3/s\n  FLUX_END\nBOUNDARY_END\n" +
            "BOUNDARY_BEGIN\n  CELLSTRING bounds.h5 East\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n"
            "  WSE_END\nBOUNDARY_END\nCALC_SEDIMENT_TRANSPORT ON\n" +
            sed_cards);
    // A hot start takes its state from its file instead.
    if (at_rest) c.set_level([](double, double) { return 0.0; });
  }
  // The active cell of column i, row j.
  int cell(int i, int j) const { return c.m.grid.idfull2active((j - 1) * nx + i); }
};

}  // namespace kav::test
