// ADCIRC grid files: reading the nodes and elements, the checks of the element lines, and the
// part of a mesh around a rectangle.
#include "grid/adcirc_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid_fixture.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using test::GridTest;

// A square of side 2 split into four triangles around its centre node 5. Node numbers in the
// file are not in order (they are not used); commas and a Windows line end are allowed; the
// boundary sections after the elements are not read.
const char* const kSquare =
    "square mesh   ! title with words\n"
    "4 5\n"
    "10 0.0 0.0 -1.5\n"
    "3, 2.0, 0.0, 2.0\n"
    "7 2.0 2.0 3.0\r\n"
    "1 0.0 2.0 4.0\n"
    "2 1.0 1.0 5.5\n"
    "1 3 1 2 5\n"
    "2 3 2 3 5\n"
    "3 3 3 4\n 5\n"
    "4 3 4 1 5\n"
    "1 = Number of open boundaries\n"
    "not read at all\n";

class Adcirc : public GridTest {
 protected:
  AdcircGrid read(const std::string& text) { return read_adcirc_grid(write("fort.14", text), d); }
};

TEST_F(Adcirc, ReadsNodesAndElements) {
  const AdcircGrid g = read(kSquare);
  ASSERT_EQ(g.ne, 4);
  ASSERT_EQ(g.nn, 5);
  const double x[5] = {0, 2, 2, 0, 1};
  const double y[5] = {0, 0, 2, 2, 1};
  const double depth[5] = {-1.5, 2, 3, 4, 5.5};
  for (int n = 1; n <= 5; ++n) {
    EXPECT_DOUBLE_EQ(g.x(n), x[n - 1]);
    EXPECT_DOUBLE_EQ(g.y(n), y[n - 1]);
    EXPECT_DOUBLE_EQ(g.depth(n), depth[n - 1]);
  }
  const int nodes[4][3] = {{1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}};
  for (int e = 1; e <= 4; ++e)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(g.connectivity(k, e), nodes[e - 1][k - 1]);
}

// Written in the same format and read back: the same mesh, in fixed columns.
TEST_F(Adcirc, WrittenThenReadBack) {
  const AdcircGrid g = read(kSquare);
  const std::string out = dir() + "written.grd";
  write_adcirc_grid(out, "square mesh, written", g, d);
  const AdcircGrid back = read_adcirc_grid(out, d);
  ASSERT_EQ(back.ne, g.ne);
  ASSERT_EQ(back.nn, g.nn);
  for (int n = 1; n <= g.nn; ++n) {
    EXPECT_EQ(back.x(n), g.x(n));
    EXPECT_EQ(back.y(n), g.y(n));
    EXPECT_EQ(back.depth(n), g.depth(n));
  }
  for (int e = 1; e <= g.ne; ++e)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(back.connectivity(k, e), g.connectivity(k, e));
  const std::string text = testing::read_file(out);
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "square mesh, written\n     4     5\n");
  EXPECT_NE(text.find("     1         0.0000000000         0.0000000000        -1.5000000000\n"),
            std::string::npos);
  EXPECT_NE(text.find("     4   3      4      1      5\n"), std::string::npos);
}

TEST_F(Adcirc, EmptyMesh) {
  const AdcircGrid g = read("empty\n0 0\n");
  EXPECT_EQ(g.ne, 0);
  EXPECT_EQ(g.nn, 0);
  EXPECT_TRUE(g.x.empty());
  EXPECT_TRUE(g.connectivity.empty());
}

TEST_F(Adcirc, BadFilesAreFatal) {
  const std::string nodes = "t\n3 3\n1 0 0 1\n2 1 0 1\n3 0 1 1\n";
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"element numbers 1, 2, 4", nodes + "1 3 1 2 3\n2 3 1 2 3\n4 3 1 2 3\n",
       "ERROR: Problem reading ADCIRC grid connectivity at\n  Element: 3\n  File: " + dir() +
           "fort.14\n  Line: 8\n  Element number found: 4\n"},
      {"node number 0", nodes + "1 3 1 0 3\n",
       "Problem reading ADCIRC grid connectivity at\n  Element: 1\n"},
      {"node number beyond the nodes", nodes + "1 3 1 2 3\n2 3 1 2 4\n",
       "  Element: 2\n  File: " + dir() + "fort.14\n  Line: 7\n  Node number outside 1 to 3: 4\n"},
      {"negative element count", "t\n-1 3\n", "Line: 2\n  Invalid number of elements: -1\n"},
      {"negative node count", "t\n1 -3\n", "Line: 2\n  Invalid number of nodes: -3\n"},
      {"unreadable coordinate", "t\n0 1\n1 0 x0 1\n", "Line: 3\n  Not a number: x0\n"},
      {"too few elements", nodes + "1 3 1 2 3\n", "Line: 6\n  End of file before element 2\n"},
      {"too few nodes", "t\n0 3\n1 0 0 1\n", "End of file before node 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = fatal([&] { read(c.text); });
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
  const std::string text = fatal([&] { read_adcirc_grid(dir() + "none.grd", d); });
  EXPECT_NE(text.find("ERROR: Could not find ADCIRC grid file:\n" + dir() + "none.grd"),
            std::string::npos);
}

TEST_F(Adcirc, SubgridAroundARectangle) {
  const AdcircGrid g = read(kSquare);
  struct Case {
    const char* what;
    double xmin, xmax, ymin, ymax;
    std::vector<int> elements;  // full-mesh elements kept, in order
    std::vector<int> node_map;
  };
  const Case cases[] = {
      // The centre node brings every element around it.
      {"centre node", 0.5, 1.5, 0.5, 1.5, {1, 2, 3, 4}, {1, 2, 3, 4, 5}},
      // A corner node brings its two elements, with all their nodes.
      {"corner node", -0.5, 0.5, -0.5, 0.5, {1, 4}, {1, 2, 4, 5}},
      // Bounds are included.
      {"node on the bounds", 2.0, 3.0, 2.0, 3.0, {2, 3}, {2, 3, 4, 5}},
      // An element crossing the rectangle without a node in it is left out.
      {"no node inside", 0.9, 1.1, 0.1, 0.2, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AdcircSubgrid s = adcirc_subgrid(g, c.xmin, c.xmax, c.ymin, c.ymax, d);
    ASSERT_EQ(s.grid.ne, static_cast<int>(c.elements.size()));
    ASSERT_EQ(s.grid.nn, static_cast<int>(c.node_map.size()));
    ASSERT_EQ(s.node_map.size(), s.grid.nn);
    for (int k = 1; k <= s.grid.nn; ++k) {
      EXPECT_EQ(s.node_map(k), c.node_map[k - 1]);
      EXPECT_DOUBLE_EQ(s.grid.x(k), g.x(s.node_map(k)));
      EXPECT_DOUBLE_EQ(s.grid.y(k), g.y(s.node_map(k)));
      EXPECT_DOUBLE_EQ(s.grid.depth(k), g.depth(s.node_map(k)));
    }
    // Through the node map, each kept element has the nodes it has in the full mesh.
    for (int j = 1; j <= s.grid.ne; ++j) {
      const int e = c.elements[j - 1];
      for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(s.node_map(s.grid.connectivity(k, j)), g.connectivity(k, e));
      }
    }
  }
}

// The counts of flags checked against the lists made of them, each mismatch fatal in its words.
TEST_F(Adcirc, SubgridCountsThatDisagreeAreFatal) {
  adcirc_subgrid_count_check(4, 4, true, d);
  adcirc_subgrid_count_check(0, 0, false, d);
  const struct {
    bool elements;
    const char* expected;
  } cases[] = {{true, "ERROR: Problem counting elements on subgrid\n  Flagged: 4  Listed: 3\n"},
               {false, "ERROR: Problem counting nodes on subgrid\n  Flagged: 4  Listed: 3\n"}};
  for (const auto& c : cases) {
    const std::string text = fatal([&] { adcirc_subgrid_count_check(4, 3, c.elements, d); });
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace kav
