#pragma once
// Small meshes for the mesh tests: a fixture that reads ".2dm" text through the program's reader
// and geometry, and a mesh of two triangles.
#include <string>

#include "grid/grid.h"
#include "grid_fixture.h"
#include "support/grids.h"

namespace kav::test {

// The mesh builders, by their short names in the tests that read meshes.
using testing::jittered_mesh;
using testing::MeshBuilder;

class MeshTest : public GridTest {
 protected:
  // Reads the mesh text as "<dir>/mesh.2dm" with the dumps that `dumps` switches on.
  void read(const std::string& text, bool geometry = true) {
    s.grid_file = write("mesh.2dm", text);
    dumps.prefix = dir() + "case";
    grid_read_2dm(s, g, dumps, d);
    if (geometry) grid_geometry_unstructured(g, dumps, d);
  }

  GridSettings s;
  GridGeometry g;
  MeshDumps dumps;
};

// A square of side 2 cut along its diagonal: triangles (1, 2, 3) and (1, 3, 4) counter-clockwise
// from the origin.
inline const char* const kTwoTriangles =
    "MESH2D\n"
    "E3T 1 1 2 3 1\n"
    "E3T 2 1 3 4 1\n"
    "ND 1 0.0 0.0 1.0\n"
    "ND 2 2.0 0.0 2.0\n"
    "ND 3 2.0 2.0 3.0\n"
    "ND 4 0.0 2.0 4.0\n";

}  // namespace kav::test
