/*
 * Checks the text block that diag_solver_failure writes when a flow solve fails at a cell. The
 * block is a blank line, the equation named by its code, the flow iteration, the cell ID, its
 * global coordinates and, on a Cartesian grid, its column and row. Label lines and value lines
 * then alternate. The same text is expected on the screen stream and in the diagnostic file.
 * DumpCase builds the grid, sizes the flow arrays and sets a known state before each dump.
 */
#include "model/solver_dump.h"

#include <gtest/gtest.h>

#include "core/fortran_format.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::read_file;
using testing::TempDir;

// Splits text into lines without their newlines, keeping a last line that has no newline.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) v.push_back(l);
  return v;
}

// A 3 by 2 basin of 10 m cells, its flow state sized, and a NaN in the U-momentum solution of
// the middle cell of the top row (cell 5).
struct DumpCase {
  TempDir t;
  FlowModel m;
  Diag diag;
  std::ostringstream out;
  DumpCase() {
    diag.out = &out;
    diag.diag_file = t.file("KAV_DIAG.txt");
    // The grid is three 10 m columns by two rows, with depths 1 to 6 and every cell active.
    m.grid_settings.grid_file = t.write(
        "g.cart",
        "GRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\nGRID_RESOLUTION_X_BEGIN\n10\n10\n10\n"
        "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n10\n10\nGRID_RESOLUTION_Y_END\n"
        "GRID_DEPTHS_BEGIN\n1\n2\n3\n4\n5\n6\nGRID_DEPTHS_END\nGRID_ACTIVITY_"
        "BEGIN\n1\n1\n1\n1\n1\n1\n"
        "GRID_ACTIVITY_END\n");
    // The order matters: geometry needs the read grid, and hydro_alloc sizes the flow arrays from
    // ncellsD.
    grid_read_cart(m.grid_settings, m.grid, diag);
    grid_geometry_cartesian(m.grid, m.grid_settings, diag);
    hydro_alloc(m.flow, m.hydro, m.grid);
    // Dummy cells are filled too, so neighbour values in the dump come from set data. With gravinv
    // 0.125, p = 4 gives a level of 0.5.
    for (int i = 1; i <= m.grid.ncellsD; ++i) {
      m.flow.p(i) = 4.0;
      m.flow.h(i) = 2.0 + i;
      m.flow.iwet(i) = 1;
    }
    m.flow.u(5) = std::nan("");
    m.hydro.gravinv = 0.125;
    m.flow_iter = 3;
  }
};

TEST(SolverDump, CartesianCellHeaderAndNineteenPairs) {
  DumpCase c;
  // Code 2 names the U-momentum equation. The dump is for cell 5, at column 2, row 2.
  diag_solver_failure(c.m, c.diag, 5, 2);
  const auto l = lines_of(read_file(c.diag.diag_file));
  // Six header lines plus nineteen label and value pairs make 44 lines.
  ASSERT_EQ(l.size(), 6u + 2u * 19u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], " ERROR in solving the U-momentum equation");
  EXPECT_EQ(l[2], rtrim(" Flow Iteration:" + list_int(3)));
  EXPECT_EQ(l[3], rtrim(" Cell ID:" + list_int(5)));
  EXPECT_EQ(l[4].rfind(" Global Coordinates: ", 0), 0u);
  EXPECT_EQ(l[5], rtrim("  i: " + list_int(2) + ", j: " + list_int(2)));
  const char* labels[] = {"iwet(i),iwet1(i)",
                          "u(i),v(i),uv(i),u1(i),v1(i)",
                          "zb(i),p(i)*gravinv,pp(i),h(i),h1(i)",
                          "cell2cell(1:ncface(i),i)",
                          "iwet(cell2cell(1:ncface(i),i))",
                          "pp(cell2cell(1:ncface(i),i)",
                          "h(cell2cell(1:ncface(i),i)",
                          "p(cell2cell(1:ncface(i),i)",
                          "(flux(k,i),k=1,ncface(i))",
                          "(acoef(k,i),k=1,ncface(i))",
                          "(hk(k,i),k=1,ncface(i))",
                          "(dsxy(k,i),k=1,ncface(i))",
                          "(visk(k,i),k=1,ncface(i))",
                          "su(i),sp(i)",
                          "cfrict(i)",
                          "vis(i),uelwc(i)",
                          "dpx(i),dpy(i)",
                          "dppx(i),dppy(i)",
                          "dux(i),duy(i),dvx(i),dvy(i)"};
  for (int k = 0; k < 19; ++k) EXPECT_EQ(l[6 + 2 * k], std::string(" ") + labels[k]);
  // The U solution shows its NaN; the water level is p/g; every neighbour of cell 5 is listed.
  EXPECT_NE(l[9].find("NaN"), std::string::npos);
  EXPECT_NE(l[11].find("5.000000000000000E-01"), std::string::npos);
  std::string nbrs;
  for (int k = 1; k <= c.m.grid.ncface(5); ++k) nbrs += list_int(c.m.grid.cell2cell(k, 5));
  EXPECT_EQ(l[13], rtrim(" " + nbrs));
  // The screen stream must hold exactly what the file holds.
  EXPECT_EQ(c.out.str(), read_file(c.diag.diag_file));
}

TEST(SolverDump, OtherGridsGiveNoColumnAndRow) {
  DumpCase c;
  c.m.grid.grid_type = 2;
  diag_solver_failure(c.m, c.diag, 1, 1);
  const auto l = lines_of(c.out.str());
  EXPECT_EQ(l[1], " ERROR in solving the pressure equation");
  EXPECT_EQ(l[4].rfind(" Global Coordinates: ", 0), 0u);
  EXPECT_EQ(l[5], " iwet(i),iwet1(i)");
}

// With waves acting on the flow the dump ends with the wave fields of the cell.
TEST(SolverDump, TheWaveBlockWhenWavesActOnTheFlow) {
  DumpCase c;
  wave_alloc(c.m.waves, c.m.grid.ncellsD);
  c.m.waves.Whgt(5) = 0.75;
  c.m.waves.Wper(5) = 6.5;
  c.m.waves.Wlen(5) = 40.0;
  c.m.waves.wunity(5) = -1.0;
  c.m.flow.vs(5) = 0.25;
  diag_solver_failure(c.m, c.diag, 5, 1);
  const auto l = lines_of(c.out.str());
  ASSERT_EQ(l.size(), 6u + 2u * 24u);
  const char* labels[] = {"Whgt(i),Wper(i),Wlen(i)", "wavestrx(i),wavestry(i)",
                          "wunitx(i),wunity(i)", "Worb(i),Worbrep(i)", "us(i),vs(i)"};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(l[44 + 2 * k], std::string(" ") + labels[k]);
  EXPECT_EQ(l[45], rtrim(" " + list_real(0.75) + list_real(6.5) + list_real(40.0)));
  // wunitx was never set, so it prints as zero next to the -1 given to wunity.
  EXPECT_EQ(l[49], rtrim(" " + list_real(0.0) + list_real(-1.0)));
  EXPECT_EQ(l[53], rtrim(" " + list_real(0.0) + list_real(0.25)));
}

}  // namespace
}  // namespace kav
