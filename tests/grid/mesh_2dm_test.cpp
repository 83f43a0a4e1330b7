// The mesh file reader, the connectivity it builds and the connectivity dumps.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>

#include "mesh_fixture.h"
#include "support/temp_dir.h"

namespace kav::test {
namespace {

using testing::read_file;

// A strip of n unit quadrilaterals along x; bottom nodes are 1 to n + 1 with the builder's
// numbering (bottom row first).
MeshBuilder strip(int n, std::vector<int>& bottom) {
  MeshBuilder b;
  bottom.clear();
  for (int i = 0; i <= n; ++i) bottom.push_back(b.node(i, 0.0));
  for (int i = 0; i < n; ++i) {
    b.element({b.node(i, 0.0), b.node(i + 1, 0.0), b.node(i + 1, 1.0), b.node(i, 1.0)});
  }
  return b;
}

// The connectivity dumps of the two-triangle mesh: the shared diagonal joins the two cells; the
// four outer faces get dummy cells 3 to 6 by cell and face.
const char* const kCell2Cell =
    "i,(cell2cell(j,i),j=1,ncface(i))\n"
    " 1 3 4 2\n 2 1 5 6\n 3 1\n 4 1\n 5 2\n 6 2\n";
const char* const kCell2Node =
    "i,(cell2node(j,i),j=1,ncface(i))\n"
    " 1 1 2 3\n 2 1 3 4\n 3 1 2\n 4 2 3\n 5 3 4\n 6 4 1\n";
const char* const kNode2Cell =
    "j,(node2cell(i,j),i=1,nncell(j))\n"
    "     1       1       2       3       6\n"
    "     2       1       3       4\n"
    "     3       1       2       4       5\n"
    "     4       2       5       6\n";

TEST_F(MeshTest, TwoTrianglesDumpsHoldTheConnectivity) {
  dumps.cell_to_cell = dumps.cell_to_node = dumps.node_to_cell = true;
  read(kTwoTriangles, false);
  EXPECT_EQ(read_file(dir() + "case_cell2cell.txt"), kCell2Cell);
  EXPECT_EQ(read_file(dir() + "case_cell2node.txt"), kCell2Node);
  EXPECT_EQ(read_file(dir() + "case_node2cell.txt"), kNode2Cell);
  EXPECT_EQ(g.ncells, 2);
  EXPECT_EQ(g.ncellsD, 6);
  EXPECT_EQ(g.ncellsfull, 4);
  EXPECT_EQ(g.grid_type, 2);
  // Each face seen from its neighbour: the diagonal is face 3 of cell 1 and face 1 of cell 2.
  EXPECT_EQ(g.kface_nb(3, 1), 1);
  EXPECT_EQ(g.kface_nb(1, 2), 3);
  for (int o = 3; o <= 6; ++o) EXPECT_EQ(g.kface_nb(g.kface_nb(1, o), g.cell2cell(1, o)), 1);
}

TEST_F(MeshTest, DumpsAreWrittenOnlyWhenSwitchedOn) {
  read(kTwoTriangles);
  for (const char* suffix : {"_cell2cell.txt", "_cell2node.txt", "_node2cell.txt", "_geo.txt"}) {
    EXPECT_FALSE(std::ifstream(dir() + "case" + suffix).good()) << suffix;
  }
}

TEST_F(MeshTest, SingleTriangleGetsThreeDummyCells) {
  read("E3T 1 3 1 2\nND 1 1 0 3.5\nND 2 0 1 3.5\nND 3 0 0 3.5\n", false);
  EXPECT_EQ(g.ncellsD, 4);
  EXPECT_EQ(g.nmaxfaces, 3);
  EXPECT_DOUBLE_EQ(g.zbnode(1), -3.5);
  for (int k = 1; k <= 3; ++k) {
    const int o = 1 + k;
    EXPECT_EQ(g.cell2cell(k, 1), o);
    EXPECT_EQ(g.kface_nb(k, 1), 1);
    EXPECT_EQ(g.ncface(o), 1);
    EXPECT_EQ(g.cell2cell(1, o), 1);
    EXPECT_EQ(g.kface_nb(1, o), k);
    EXPECT_EQ(g.cell2node(1, o), g.cell2node(k, 1));
    EXPECT_EQ(g.cell2node(2, o), g.cell2node(k % 3 + 1, 1));
  }
}

TEST_F(MeshTest, NodesAndElementsInAnyOrderAreStoredById) {
  // Out-of-order ids are taken as they come, without asking at the console.
  read(
      "MESH2D\nMESHNAME \"x\"\nND 3 0 1 1\nE4Q 2 2 5 6 3\nND 1 0 0 2\nE3T 1 1 2 3 7\n"
      "ND 2 1 0 3\nND 4 2 0 4\nND 5 2 0.5 5\nND 6 1 1 6\nBEGPARAMDEF\n",
      false);
  EXPECT_TRUE(out.str().find("ERROR") == std::string::npos);
  EXPECT_EQ(g.nmaxfaces, 4);
  EXPECT_EQ(g.ncface(1), 3);
  EXPECT_EQ(g.ncface(2), 4);
  EXPECT_EQ(g.cell2node(4, 2), 3);
  EXPECT_DOUBLE_EQ(g.zbnode(1), -2.0);
  EXPECT_DOUBLE_EQ(g.xnode(5), 2.0);
  EXPECT_EQ(g.cell2cell(2, 1), 2);  // face 2-3 is shared
}

TEST_F(MeshTest, NodeStringOverTheBoundaryTakesItsFaces) {
  // Twelve bottom nodes given as ten on one line and two on the next.
  std::vector<int> bottom;
  MeshBuilder b = strip(11, bottom);
  b.string(bottom);
  read(b.text(), false);
  ASSERT_EQ(g.nodestr.size(), 1u);
  EXPECT_EQ(g.nodestr[0].nodes, bottom);
  EXPECT_EQ(g.nodestr[0].segments(), 11);
  // 11 string cells, then dummy cells for the 11 top faces and the two ends only.
  EXPECT_EQ(g.ncellsD, 11 + 11 + 13);
  for (int i = 1; i <= 11; ++i) {
    EXPECT_EQ(g.cell2cell(1, i), 11 + i);  // the bottom face
    EXPECT_EQ(g.cell2cell(1, 11 + i), i);
    EXPECT_EQ(g.kface_nb(1, 11 + i), 1);
  }
}

TEST_F(MeshTest, NodeStringsReadWholeWhateverTheirLengthOrLineCounts) {
  std::vector<int> bottom;
  MeshBuilder b = strip(1100, bottom);
  b.string(bottom);
  read(b.text(), false);
  ASSERT_EQ(g.nodestr.size(), 1u);
  EXPECT_EQ(g.nodestr[0].nodes.size(), 1101u);
  EXPECT_EQ(g.nodestr[0].nodes, bottom);

  // Lines with fewer than ten numbers continue on the next "NS" line; a second string follows.
  GridGeometry h;
  s.grid_file = write("short.2dm", std::string(kTwoTriangles) + "NS 1 2\nNS 3\nNS -4\nNS 4 -1\n");
  grid_read_2dm(s, h, dumps, d);
  ASSERT_EQ(h.nodestr.size(), 2u);
  EXPECT_EQ(h.nodestr[0].nodes, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(h.nodestr[1].nodes, (std::vector<int>{4, 1}));
  EXPECT_EQ(h.ncellsD, 2 + 3 + 1);  // every outer face lies on a string
}

TEST_F(MeshTest, MoreThanAMillionLinesReadWhole) {
  std::string t = "MESH2D\n";
  t.reserve(7'000'100);
  for (int i = 0; i < 1'000'000; ++i) t += "MAT 1\n";
  read(t + (kTwoTriangles + 7), false);  // the two triangles after the millionth line
  EXPECT_EQ(g.ncells, 2);
  EXPECT_EQ(g.nnodes, 4);
}

TEST_F(MeshTest, InconsistentConnectivityIsFatal) {
  struct Case {
    const char* what;
    std::string mesh;
    const char* message;
  };
  // Nine triangles around one node.
  MeshBuilder fan;
  const int centre = fan.node(0.0, 0.0);
  for (int k = 0; k < 9; ++k) {
    const double a0 = 2 * std::numbers::pi * k / 9, a1 = 2 * std::numbers::pi * (k + 1) / 9;
    fan.element(
        {centre, fan.node(std::cos(a0), std::sin(a0)), fan.node(std::cos(a1), std::sin(a1))});
  }
  const Case cases[] = {
      {"string along the interior edge", std::string(kTwoTriangles) + "NS 1 -3\n",
       "Problem calculating backwards cell to cell connectivity"},
      {"the same boundary segment twice", std::string(kTwoTriangles) + "NS 1 -2\nNS 1 -2\n",
       "Problem calculating backwards cell to cell connectivity"},
      {"string between nodes no cell joins", std::string(kTwoTriangles) + "NS 2 -4\n",
       "  Node string 1, segment 1 (nodes 2 to 4)"},
      {"nine cells at a node", fan.text(), "  Node:                           1"},
  };
  for (const Case& c : cases) {
    GridGeometry h;
    s.grid_file = write("bad.2dm", c.mesh);
    const std::string msg = fatal([&] { grid_read_2dm(s, h, dumps, d); });
    EXPECT_NE(msg.find(c.message), std::string::npos) << c.what << "\n" << msg;
  }
}

TEST_F(MeshTest, InvalidRecordsAreFatalNamingFileLineAndValue) {
  const std::string nodes = "ND 1 0 0 1\nND 2 1 0 1\nND 3 0 1 1\n";
  struct Case {
    std::string mesh;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"E3T 2 1 2 3\n" + nodes, {"Line 1", "Element id out of range: 2"}},
      {"E3T 1 1 2 3\nE3T 1 2 3 1\n" + nodes, {"Line 2", "Element id repeated: 1", "line 1"}},
      {"E3T 1 1 2 3\n" + nodes + "ND 5 1 1 1\n", {"Line 5", "Node id out of range: 5"}},
      {"E3T 1 1 2 3\n" + nodes + "ND 2 1 1 1\n", {"Line 5", "Node id repeated: 2"}},
      {"E3T 1 1 2 9\n" + nodes, {"Line 1", "names node 9"}},
      {"E3T 1 1 2 0\n" + nodes, {"Line 1", "names node 0"}},
      {"E3T 1 1 2 3\nE4R 2\n" + nodes, {"Line 2", "Element type not supported: E4R"}},
      {"E3T 1 1 2 3\nE5J 2\n" + nodes, {"Line 2", "Element type not supported: E5J"}},
      {"E6T 1 1 2 3 4 5 6\n" + nodes, {"Line 1", "Element type not supported: E6T"}},
      {"E3T 1 1 2 x3\n" + nodes, {"Line 1", "Invalid node number: x3"}},
      {"E3T 1 1 2\n" + nodes, {"Line 1", "Missing node number"}},
      {"E3T 1 1 2 3\nND 1 0 0 1\nND 2 1 zero 1\nND 3 0 1 1\n", {"Line 3", "Invalid node y: zero"}},
      {"E3T 1 1 2 3\n" + nodes + "NS -1 2 -3\n",
       {"Line 5", "Invalid node number in node string: -1"}},
      {"E3T 1 1 2 3\n" + nodes + "NS 1 2 3\n", {"Line 5", "no last node"}},
      {"E3T 1 1 2 3\n" + nodes + "NS 1 2\nE3T 2 1 2 3\n", {"Line 6", "begun on line 5"}},
      {"E3T 1 1 2 3\n" + nodes + "NS 1 -7\n", {"Line 5", "Node string 1 names node 7"}},
      {"MESH2D\n" + nodes, {"holds no elements"}},
      // The most negative int has no positive twin: refused, not negated.
      {"E3T 1 1 2 3\n" + nodes + "NS 1 -2147483648\n",
       {"Line 5", "Invalid node number in node string: -2147483648"}},
      {"E3T 1 1 2 3\n" + nodes + "NS -2147483648\n",
       {"Line 5", "Invalid node number in node string: -2147483648"}},
      {"E3T 1 1 2 3\n" + nodes + "ND 4 5 5 1e30\n", {"Line 5", "Node 4 depth out of range: 1e+30"}},
      {"E3T 1 1 2 3\n" + nodes + "ND 4 5 5 1e400\n", {"Line 5", "Invalid node depth: 1e400"}},
      // The same nodes in another order: the same ground twice.
      {"E3T 1 1 2 3\nE3T 2 3 1 2\n" + nodes,
       {"Line 2", "Element 2 overlaps element 1 (line 1) along the side from node 3 to node 1"}},
      // Node 4 lies on node 3's side of the side 1-2: the second element folds over the first.
      {"E3T 1 1 2 3\nE3T 2 2 1 4\n" + nodes + "ND 4 0.5 0.2 1\n",
       {"Line 2", "Element 2 overlaps element 1"}},
  };
  for (const Case& c : cases) {
    GridGeometry h;
    s.grid_file = write("bad.2dm", c.mesh);
    const std::string msg = fatal([&] { grid_read_2dm(s, h, dumps, d); });
    EXPECT_NE(msg.find("bad.2dm"), std::string::npos) << c.mesh;
    for (const std::string& e : c.expected) {
      EXPECT_NE(msg.find(e), std::string::npos) << c.mesh << "\n" << msg;
    }
  }
  s.grid_file = dir() + "missing.2dm";
  EXPECT_NE(fatal([&] { grid_read_2dm(s, g, dumps, d); }).find("Could not open 2dm file:\n"),
            std::string::npos);
}

// The set-up reads a mesh named by GRID_FILE and writes the dumps beside the control file, named
// after it; a bad mesh stops the run with status 1.
TEST_F(MeshTest, ProgramReadsTheMeshAndWritesTheDumps) {
  write("bay.2dm", kTwoTriangles);
  const std::string cards =
      write("bay.kvcards",
            "KAV_VERSION 4.1\nGRID_FILE bay.2dm\nHYDRO_TIMESTEP 60\nOUTPUT_CELL_TO_CELL ON\n"
            "OUTPUT_CELL_TO_NODE ON\nOUTPUT_NODE_TO_CELL ON\n"
            "OUTPUT_GEO_CELLS ON\nEND_PARAMETERS\n");
  auto run = [&] {
    const std::string cmd =
        std::string(KAV2D_PATH) + " " + cards + " < /dev/null > " + dir() + "screen.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  };
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(read_file(dir() + "bay_cell2cell.txt"), kCell2Cell);
  EXPECT_EQ(read_file(dir() + "bay_cell2node.txt"), kCell2Node);
  EXPECT_EQ(read_file(dir() + "bay_node2cell.txt"), kNode2Cell);
  EXPECT_EQ(read_file(dir() + "bay_geo.txt").substr(0, 5), " 6 3\n");
  EXPECT_NE(read_file(dir() + "KAV_DIAG.txt").find("  Active cells:                      2\n"),
            std::string::npos);

  write("bay.2dm", std::string(kTwoTriangles) + "E4R 3 1 2 3 4\n");
  EXPECT_EQ(run(), 1);
  const std::string diag = read_file(dir() + "KAV_DIAG.txt");
  EXPECT_NE(diag.find("  Line 8: E4R 3 1 2 3 4\n  Element type not supported: E4R"),
            std::string::npos)
      << diag;
}

}  // namespace
}  // namespace kav::test
