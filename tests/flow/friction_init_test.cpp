// Friction set-up: arrays from the defaults, from constants and from datasets of a model data
// file written here with the library, and the coefficient tables of the wave-current models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "flow/friction.h"
#include "kora/kora.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using kav::testing::CapturedDiag;
using kav::testing::TempDir;

class FricInit : public ::testing::Test {
 protected:
  // Two rows of three columns; the north-east input cell is not active.
  FricInit() : grid(testing::drawn_grid({"22.", "123"})) {}

  void TearDown() override {
    // The reader closes what it opened, on the fatal paths too.
    int open = -1;
    kr_get_num_open_objects(kr_all_files, open);
    EXPECT_EQ(open, 0);
  }

  // A model data file with the scalar dataset "Friction/<name>": one time step of the values
  // given per input-grid cell.
  std::string write_dataset(const std::string& name, const std::vector<double>& values) {
    const std::string file = tmp.file("rough.h5");
    kr_status st = 0;
    kora_id fid = -1;
    EXPECT_EQ(kr_create_file(file, true, fid, st), 0);
    kora_id group = -1;
    EXPECT_EQ(kr_create_generic_group(fid, "Friction", group, st), 0);
    kora_id ds = -1;
    EXPECT_EQ(kr_create_scalar_dataset(group, name, "-", "Hours", -1, ds, st), 0);
    EXPECT_GE(kr_write_scalar_timestep(ds, 0.0, static_cast<int>(values.size()), values.data(), st),
              0);
    EXPECT_EQ(kr_close_file(fid, st), 0);
    return file;
  }

  void init(const GridGeometry& g) { fric_init(fr, s, g, sed, cd.diag); }
  void init() { init(grid.g); }

  // fric_init must stop; returns what reached the screen.
  std::string fatal() {
    EXPECT_THROW(init(), FatalError);
    return cd.screen();
  }

  TempDir tmp;
  testing::DrawnGrid grid;
  CapturedDiag cd;
  FricSettings s;
  FricSediment sed;
  FricState fr;
};

// Every dummy cell holds the value of its one active neighbour.
void expect_dummies_copy(const GridGeometry& g, const Array1<double>& a) {
  for (int i = g.ncells + 1; i <= g.ncellsD; ++i) {
    int nb = 0;
    for (int k = 1; k <= g.ncface(i) && nb == 0; ++k) {
      const int c = g.cell2cell(k, i);
      if (c >= 1 && c <= g.ncells) nb = c;
    }
    ASSERT_GT(nb, 0) << "dummy cell " << i;
    EXPECT_DOUBLE_EQ(a(i), a(nb)) << "dummy cell " << i;
  }
}

TEST_F(FricInit, DefaultsGiveTheBedRoughnessAndGrainSizes) {
  init();
  const int n = grid.g.ncellsD;
  ASSERT_GT(n, grid.g.ncells);
  for (auto* a :
       {&fr.coefman, &fr.cfrict, &fr.uelwc, &fr.tau_bed_mean, &fr.fric_aux_c, &fr.rough_ripple,
        &fr.rough_megaripple, &fr.rough_dune, &fr.rough_grain, &fr.rough_transport}) {
    EXPECT_EQ(*a, Array1<double>(n, 0.0));
  }
  EXPECT_EQ(fr.norm_rough, Array1<double>(n, 1e-5));
  EXPECT_EQ(fr.fric_aux_a, Array1<double>(n, 1.0));
  EXPECT_EQ(fr.d50, Array1<double>(n, 0.0002));
  EXPECT_EQ(fr.d90, Array1<double>(n, 1.5 * 0.0002));

  // One grain size for the whole bed, in mm.
  sed.singlesize = true;
  sed.constant_grain_size = 0.35;
  init();
  EXPECT_DOUBLE_EQ(fr.d50(1), 0.00035);
  EXPECT_DOUBLE_EQ(fr.d90(n), 0.000525);

  // With sediment transport the grain sizes are the sediment's.
  FricState other;
  sed.calc_sediment_transport = true;
  fric_init(other, s, grid.g, sed, cd.diag);
  EXPECT_TRUE(other.d50.empty());
  EXPECT_TRUE(other.d90.empty());
}

TEST_F(FricInit, ConstantsFillEveryCell) {
  const int n = grid.g.ncellsD;
  s.fric_constant = true;
  s.bottom_roughness_method = fric_roughness_height;
  s.fric_value = 0.03;
  init();
  for (int i = 1; i <= n; ++i) EXPECT_NEAR(fr.norm_rough(i), 0.001, 1e-15);
  // The bedform arrays belong to the dynamic method only.
  EXPECT_TRUE(fr.rough_ripple.empty());
  EXPECT_TRUE(fr.d50.empty());

  s.bottom_roughness_method = fric_manning;
  s.fric_value = 0.025;
  init();
  EXPECT_EQ(fr.coefman, Array1<double>(n, 0.025));
  EXPECT_EQ(fr.norm_rough, Array1<double>(n, 1e-5));

  s.bottom_roughness_method = fric_coefficient;
  s.fric_value = 0.003;
  init();
  EXPECT_EQ(fr.cfrict, Array1<double>(n, 0.003));

  // Linear friction is applied by the evaluation.
  s.bottom_roughness_method = fric_linear;
  init();
  EXPECT_EQ(fr.cfrict, Array1<double>(n, 0.0));
}

TEST_F(FricInit, ManningDatasetOnTheActiveCells) {
  // Input cells from the south-west corner, row by row; cell 6 is not active.
  const std::vector<double> n = {0.011, 0.012, 0.013, 0.021, 0.022, -999.0};
  s.bottom_roughness_method = fric_manning;
  s.fric_dataset = {write_dataset("Mannings", n), "Friction/Mannings"};
  init();
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(fr.coefman(grid.id(i, 1)), n[i - 1], 1e-7);
  for (int i = 1; i <= 2; ++i) EXPECT_NEAR(fr.coefman(grid.id(i, 2)), n[i + 2], 1e-7);
  expect_dummies_copy(grid.g, fr.coefman);
  expect_dummies_copy(grid.g, fr.norm_rough);
}

TEST_F(FricInit, RoughnessHeightDatasetIsFlooredAndKeptAsLength) {
  s.bottom_roughness_method = fric_roughness_height;
  s.fric_dataset = {write_dataset("Ks", {0.0, 0.06, -999.0, 3e-6, 0.3, 0.0}), "Friction/Ks"};
  init();
  EXPECT_NEAR(fr.norm_rough(grid.id(1, 1)), 1e-5 / 30, 1e-16);
  EXPECT_NEAR(fr.norm_rough(grid.id(2, 1)), 0.002, 1e-9);
  EXPECT_NEAR(fr.norm_rough(grid.id(3, 1)), 1e-5 / 30, 1e-16);
  EXPECT_NEAR(fr.norm_rough(grid.id(1, 2)), 1e-5 / 30, 1e-16);
  EXPECT_NEAR(fr.norm_rough(grid.id(2, 2)), 0.01, 1e-9);
  expect_dummies_copy(grid.g, fr.norm_rough);
}

TEST_F(FricInit, DatasetThatCannotBeReadIsFatalNamingFileAndPath) {
  s.bottom_roughness_method = fric_coefficient;

  s.fric_dataset = {tmp.file("missing.h5"), "Friction/Cf"};
  EXPECT_NE(fatal().find("ERROR: Could not open file: " + tmp.file("missing.h5")),
            std::string::npos);

  cd.out.str("");
  const std::string file = write_dataset("Cf", {0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
  s.fric_dataset = {file, "Friction/Cd"};
  EXPECT_NE(fatal().find("ERROR: Could not open dataset from\n  File: " + file +
                         "\n  Path: Friction/Cd\n"),
            std::string::npos);

  // A row shorter than the grid cannot be read.
  cd.out.str("");
  s.fric_dataset = {write_dataset("Cf", {0.1, 0.2, 0.3}), "Friction/Cf"};
  EXPECT_NE(fatal().find("ERROR: Could not find roughness dataset\n       File: " +
                         s.fric_dataset.file +
                         "\n       Path: Friction/Cf\n  Check input files and restart\n"),
            std::string::npos)
      << cd.screen();
}

TEST_F(FricInit, NegativeCoefficientsInADatasetAreFatal) {
  // The null value in an active cell would turn the friction into a driving force.
  for (int method : {fric_coefficient, fric_manning}) {
    cd.out.str("");
    s.bottom_roughness_method = method;
    s.fric_dataset = {write_dataset("Cf", {0.003, 0.003, 0.003, -999.0, 0.003, 0.003}),
                      "Friction/Cf"};
    const std::string screen = fatal();
    EXPECT_NE(screen.find("ERROR: Invalid value in roughness dataset\n  File: " +
                          s.fric_dataset.file + "\n  Path: Friction/Cf\n  Cell: 4  Value: -999\n"),
              std::string::npos)
        << screen;
  }
}

TEST_F(FricInit, MeshCellsTakeTheMeanOfTheirNodes) {
  // Two triangles of a square; the dataset holds one value per node.
  GridSettings gs;
  gs.grid_file = tmp.write("mesh.2dm",
                           "MESH2D\nE3T 1 1 2 3 1\nE3T 2 1 3 4 1\nND 1 0.0 0.0 1.0\n"
                           "ND 2 2.0 0.0 2.0\nND 3 2.0 2.0 3.0\nND 4 0.0 2.0 4.0\n");
  GridGeometry mesh;
  MeshDumps dumps;
  grid_read_2dm(gs, mesh, dumps, cd.diag);
  grid_geometry_unstructured(mesh, dumps, cd.diag);
  ASSERT_EQ(mesh.ncellsfull, 4);

  s.bottom_roughness_method = fric_coefficient;
  s.fric_dataset = {write_dataset("Cf", {0.001, 0.002, 0.006, 0.004}), "Friction/Cf"};
  init(mesh);
  EXPECT_NEAR(fr.cfrict(1), 0.003, 1e-9);
  EXPECT_NEAR(fr.cfrict(2), (0.001 + 0.006 + 0.004) / 3, 1e-9);
  expect_dummies_copy(mesh, fr.cfrict);
}

TEST_F(FricInit, CoefficientTablesOfTheSelectedModel) {
  // QUAD and DATA2 need no table.
  for (int model : {wc_quad, wc_data2}) {
    s.wave_current_mean_stress = model;
    init();
    EXPECT_EQ(fr.wavecur.fw, (std::array<double, 4>{}));
    EXPECT_EQ(fr.wavecur.b, (std::array<double, 4>{}));
    EXPECT_EQ(fr.wavecur.J, 0.0);
  }
  // The fits of Soulsby (1995), one row per model: b1, p1, q1 and J, and ln fw at A/z0 = 100.
  const struct {
    int model;
    double b1, p1, q1, J, fw2;
  } rows[] = {
      {wc_data13, 0.47, -0.53, 2.34, 8.8, 0.0},    {wc_ht91, 0.27, -0.75, 0.89, 2.7, -2.590267},
      {wc_f84, 0.29, -0.77, 0.91, 3.0, -2.826834}, {wc_dsk88, 0.22, -0.86, -0.89, 2.7, -2.657832},
      {wc_gm79, 0.73, -0.68, 1.04, 0.5, -2.24715},
  };
  for (const auto& r : rows) {
    s.wave_current_mean_stress = r.model;
    init();
    const WaveCurrentTable& t = fr.wavecur;
    EXPECT_EQ(t.b[0], r.b1) << r.model;
    EXPECT_EQ(t.p[0], r.p1) << r.model;
    EXPECT_EQ(t.q[0], r.q1) << r.model;
    EXPECT_EQ(t.J, r.J) << r.model;
    EXPECT_EQ(t.fw[0], r.fw2) << r.model;
    EXPECT_EQ(t.cd[0], r.model == wc_ht91 ? -4.397343 : 0.0) << r.model;
  }
}

}  // namespace
}  // namespace kav
