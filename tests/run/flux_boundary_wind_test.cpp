// The current in the cells of a river's own boundary string: a straight channel fed through a
// flux boundary at its west end and held at a level at its east end, first without wind and
// then under a steady wind blowing up the channel, against the river. Every cross-section of the
// channel carries the river once the level has settled (continuity), and so must the currents
// of the cells along it, the boundary string's cells as much as the others. Under the wind the
// string's cells carried 79 % of the river on the Cartesian and the telescoping grid, 68 % on
// the mesh of squares and 61 % on the mesh of squares and triangles while they felt only half
// the slope of the level (the dummy cells behind the string repeat their cells' level), while
// the columns beyond carried it within 0.5 % on the Cartesian and telescoping grids (on the
// meshes the second column took up what the first lacked, up to 115 %).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/grid_forms.h"
#include "support/program_case.h"
#include "support/records.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::Basin;
using testing::BasinSpec;
using testing::GridForm;
using testing::read_file;

constexpr double kRiver = 60.0;  // m^3/s over a channel 300 m wide and 2 m deep: 0.1 m/s
constexpr double kCell = 100.0;  // m, the cells of the string

struct RiverChannelRun {
  Basin basin;
  std::vector<std::vector<double>> qx;  // unit discharge (m^2/s) of every cell, per record
};

// One run per grid form: no wind for the first hour, then 15 m/s from the east.
class RiverUnderWind : public ::testing::TestWithParam<GridForm> {
 protected:
  static std::map<GridForm, RiverChannelRun>& runs() {
    static std::map<GridForm, RiverChannelRun> r;
    return r;
  }

  static const RiverChannelRun& run(GridForm form) {
    auto found = runs().find(form);
    if (found != runs().end()) return found->second;
    testing::TempDir t;
    RiverChannelRun r;
    r.basin = testing::write_basin(t, form, BasinSpec{10, 3, kCell, [](double) { return 2.0; }});
    std::string cells;
    for (const testing::BasinCell& c : r.basin.cells) cells += fmt::format("{}\n", c.id);
    t.write("ws.xys", "XYS 1 4 speed\n0.0 0.0\n1.0 0.0\n1.1 15.0\n1000.0 15.0\n");
    t.write("wd.xys", "XYS 2 4 direction\n0.0 90.0\n1.0 90.0\n1.1 90.0\n1000.0 90.0\n");
    t.write("case.kvcards",
            "KAV_VERSION 4.1\n" + r.basin.grid_cards +
                "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 2.0 hrs\nRAMP_DURATION 0.01 days\n"
                "STARTING_DATE_TIME 2014-11-14 00:00:00\nMANNINGS_N_CONSTANT 0.025\n"
                "WIND_SPEED_CURVE ws.xys\nWIND_DIRECTION_CURVE wd.xys\n"
                "FLOW_OBS_CELLS_BEGIN\n" +
                cells + "FLOW_OBS_CELLS_END\nFLOW_RATE_INCREMENT 3600\nBOUNDARY_BEGIN\n" +
                r.basin.west +
                fmt::format("  FLUX_BEGIN\n    FLUX_CONSTANT {} m^3/s\n  FLUX_END\n", kRiver) +
                "BOUNDARY_END\nBOUNDARY_BEGIN\n" + r.basin.east +
                "  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n");
    const testing::ProgramRun p = testing::run_program(t, "case.kvcards");
    EXPECT_EQ(p.status, 0) << p.screen;
    r.qx = testing::number_rows(t.file("case_Qx.txt"));
    return runs().emplace(form, std::move(r)).first->second;
  }
};

// Sum of u h dy over each column of cells (cells whose centres lie in one 100 m band of x; a
// cell's dy is its area over the band's width), and over the cells of the boundary string alone
// (those whose centres lie within a third of a cell of the west end, dy their face's length).
TEST_P(RiverUnderWind, BoundaryCellsCarryTheRiverAsEveryColumnDoes) {
  const RiverChannelRun& r = run(GetParam());
  ASSERT_GE(r.qx.size(), 3u);
  for (const double hour : {1.0, 2.0}) {
    SCOPED_TRACE(fmt::format("{} h ({})", hour, hour > 1.5 ? "wind against the river" : "no wind"));
    const std::vector<double>* row = nullptr;
    for (const auto& q : r.qx)
      if (std::fabs(q[0] - hour) < 1e-6) row = &q;
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->size(), r.basin.cells.size() + 1);
    std::map<int, double> column;
    double string = 0.0;
    for (size_t n = 0; n < r.basin.cells.size(); ++n) {
      const testing::BasinCell& c = r.basin.cells[n];
      const double q = (*row)[n + 1];
      column[static_cast<int>(c.x / kCell)] += q * c.area / kCell;
      if (c.x < kCell / 2.0 + 1e-6) string += q * kCell;
    }
    EXPECT_NEAR(string, kRiver, 0.05 * kRiver) << "the boundary string's cells";
    for (const auto& [i, q] : column) EXPECT_NEAR(q, kRiver, 0.05 * kRiver) << "column " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(GridForms, RiverUnderWind,
                         ::testing::Values(GridForm::cartesian, GridForm::telescoping,
                                           GridForm::quads, GridForm::mixed),
                         [](const auto& info) { return testing::grid_form_name(info.param); });

}  // namespace
}  // namespace kav
