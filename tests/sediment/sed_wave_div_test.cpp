// The wave-induced transport: its divergence changes the bed source term of each class, with
// faces on exposed hard bottom closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "sediment/sed_bed_state.h"
#include "support/captured_diag.h"
#include "support/grids.h"

namespace kav {
namespace {

using testing::bed_case;
using testing::BedCase;
using testing::CapturedDiag;
using testing::face_towards;

struct Waves {
  Array1<double> wx, wy;
  Array1<int> iwet;
  Array2<double> c2f;
  Array1<double> zb;
  std::vector<SedOpenFace> open;
  explicit Waves(const GridGeometry& g, double ux, double uy)
      : wx(g.ncellsD, ux),
        wy(g.ncellsD, uy),
        iwet(g.ncellsD, 1),
        c2f(g.nmaxfaces, g.ncellsD, 0.5),
        zb(g.zb) {}
  SedWaveInputs inputs() const { return {wx, wy, iwet, c2f, zb, open}; }
};

TEST(WaveDivergence, UniformRatesOverEqualCellsLeaveTheBedTermUnchanged) {
  const GridGeometry g = testing::uniform_grid(5, 5, 10.0);
  BedCase c = bed_case(g.ncellsD, 2);
  c.s.wave_induced_sed_trans = true;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= 2; ++k) {
      c.st.sed_wave_aux(i, k) = 0.3 * k;
      c.st.pbk(1)(i, k) = 0.5;
      c.st.Sb(i, k) = 0.01 * k;
    }
  Waves w(g, 0.6, 0.8);
  CapturedDiag cd;
  sed_wave_divergence(c.st, c.s, g, w.inputs(), cd.d);
  for (int i = 1; i <= g.ncells; ++i) {
    const bool interior = g.icol(i) > 1 && g.icol(i) < 5 && g.irow(i) > 1 && g.irow(i) < 5;
    for (int k = 1; k <= 2; ++k) {
      EXPECT_DOUBLE_EQ(c.st.qws(i, k), 0.15 * k);
      if (interior) {
        EXPECT_NEAR(c.st.Sb(i, k), 0.01 * k, 1e-15) << i;
      }
    }
  }
  EXPECT_EQ(cd.screen(), "");
}

// Three cells of 10 m in a row, waves along +x; rates only where given.
struct Strip {
  GridGeometry g = testing::uniform_grid(3, 1, 10.0);
  BedCase c = bed_case(g.ncellsD, 1);
  Waves w{g, 1.0, 0.0};
  Strip(std::vector<double> rates) {
    for (int i = 1; i <= 3; ++i) c.st.sed_wave_aux(i, 1) = rates[static_cast<size_t>(i - 1)];
  }
  void run() {
    CapturedDiag cd;
    sed_wave_divergence(c.st, c.s, g, w.inputs(), cd.d);
  }
};

TEST(WaveDivergence, ACellThatExportsErodesAndItsDownWaveNeighbourGains) {
  Strip s({0.0, 1.0, 0.0});
  s.run();
  // Out through the east face: 10 m x 1 kg/m/s over 100 m2.
  EXPECT_NEAR(s.c.st.Sb(2, 1), -0.1, 1e-15);
  EXPECT_NEAR(s.c.st.Sb(3, 1), 0.1, 1e-15);
  EXPECT_EQ(s.c.st.Sb(1, 1), 0.0);

  // No pbk, no transport; a face with a dry cell carries nothing.
  Strip e({0.0, 1.0, 0.0});
  e.c.st.pbk(1)(2, 1) = 0.0;
  e.run();
  EXPECT_EQ(e.c.st.qws(2, 1), 0.0);
  EXPECT_EQ(e.c.st.Sb(2, 1), 0.0);
  Strip dry({0.0, 1.0, 0.0});
  dry.w.iwet(3) = 0;
  dry.run();
  EXPECT_EQ(dry.c.st.Sb(2, 1), 0.0);
  EXPECT_EQ(dry.c.st.Sb(3, 1), 0.0);

  // Waves along the faces between the cells move nothing between them.
  Strip along({0.0, 1.0, 0.0});
  along.w.wx.fill(0.0);
  along.w.wy.fill(1.0);
  along.run();
  EXPECT_EQ(along.c.st.Sb(1, 1), 0.0);
  EXPECT_EQ(along.c.st.Sb(3, 1), 0.0);
}

TEST(WaveDivergence, OpenBoundariesTakeTheCellsOwnRates) {
  Strip s({1.0, 1.0, 1.0});
  s.w.open = {{1, face_towards(s.g, 1, 4)}, {3, face_towards(s.g, 3, 2)}};
  s.run();
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(s.c.st.Sb(i, 1), 0.0, 1e-15) << i;
  EXPECT_EQ(s.c.st.qws(s.g.cell2cell(face_towards(s.g, 1, 4), 1), 1), 1.0);
}

TEST(WaveDivergence, ExposedHardBottomFacesAreClosed) {
  struct Row {
    const char* name;
    std::vector<double> zb, hard;
    double sb2, sb3;  // expected
  };
  const Row rows[] = {
      // Cell 2 on its hard bottom, the down-wave neighbour lower: nothing leaves.
      {"on hard bottom, neighbour lower", {-1.0, -1.0, -2.0}, {-999.0, -1.0, -999.0}, 0.0, 0.0},
      // Both on their hard bottoms: nothing passes.
      {"both on hard bottom", {-1.0, -1.0, -1.0}, {-999.0, -1.0, -1.0}, 0.0, 0.0},
      // Neighbour higher and above its own hard bottom: the face stays open.
      {"neighbour higher", {-1.0, -1.0, -0.5}, {-999.0, -1.0, -999.0}, -0.1, 0.1},
      // Above its hard bottom: open.
      {"above hard bottom", {-1.0, -1.0, -2.0}, {-999.0, -1.5, -999.0}, -0.1, 0.1},
  };
  for (const Row& r : rows) {
    Strip s({0.0, 1.0, 0.0});
    s.c.s.nhardbottom = 0;
    std::vector<int> ids;
    for (int i = 1; i <= 3; ++i) {
      s.w.zb(i) = r.zb[static_cast<size_t>(i - 1)];
      s.c.st.hardbottom(i) = r.hard[static_cast<size_t>(i - 1)];
      if (r.hard[static_cast<size_t>(i - 1)] > -900.0) ids.push_back(i);
    }
    s.c.s.nhardbottom = static_cast<int>(ids.size());
    s.c.st.idhardbottom.resize(s.c.s.nhardbottom);
    for (size_t j = 0; j < ids.size(); ++j) s.c.st.idhardbottom(static_cast<int>(j) + 1) = ids[j];
    s.run();
    EXPECT_NEAR(s.c.st.Sb(2, 1), r.sb2, 1e-15) << r.name;
    EXPECT_NEAR(s.c.st.Sb(3, 1), r.sb3, 1e-15) << r.name;
  }
}

TEST(WaveDivergence, LargeOrInvalidBedTermsAreReportedAndKept) {
  for (double start : {60.0, std::numeric_limits<double>::quiet_NaN()}) {
    Strip s({0.0, 1.0, 0.0});
    s.c.st.Sb(1, 1) = start;
    s.c.st.Ctk(1, 1) = 2.5;
    s.c.st.Ctkstar(1, 1) = 1.5;
    CapturedDiag cd;
    sed_wave_divergence(s.c.st, s.c.s, s.g, s.w.inputs(), cd.d);
    const std::string out = cd.screen();
    EXPECT_NE(out.find(" acoef(k,i)"), std::string::npos);
    EXPECT_NE(out.find(" pbk(i,ks,1)   1.000000000000000E+00"), std::string::npos) << out;
    EXPECT_NE(out.find(" Qws(i,ks)   0.000000000000000E+00"), std::string::npos);
    EXPECT_NE(out.find(" Ctk(i,ks)   2.500000000000000E+00"), std::string::npos);
    EXPECT_NE(out.find(" Ctkstar(i,ks)   1.500000000000000E+00"), std::string::npos);
    // Only the cell above 50 is reported: five lines.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5);
    if (start == 60.0) {
      EXPECT_EQ(s.c.st.Sb(1, 1), 60.0);
    }
  }
}

}  // namespace
}  // namespace kav
