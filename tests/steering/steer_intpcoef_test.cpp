// The stencils between the grids and their cache files: what is written (read back here byte by
// byte, independently of the program's reader), when a file is reused, and when it is rebuilt.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "steering/steer_state.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
namespace fs = std::filesystem;

// An independent reading of a file of length-framed records: each record's payload, or a failure
// when a frame does not close or bytes are left over.
std::vector<std::vector<std::uint8_t>> records(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::vector<std::uint8_t>> r;
  size_t p = 0;
  auto u32 = [&](size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                      (static_cast<std::uint32_t>(b[at + 3]) << 24));
  };
  while (p < b.size()) {
    EXPECT_LE(p + 4, b.size());
    const std::uint32_t len = u32(p);
    EXPECT_LE(p + 8 + len, b.size());
    if (p + 8 + len > b.size()) return r;
    EXPECT_EQ(u32(p + 4 + len), len) << "record " << r.size();
    r.emplace_back(b.begin() + static_cast<long>(p + 4),
                   b.begin() + static_cast<long>(p + 4 + len));
    p += 8 + len;
  }
  return r;
}
std::int32_t int_at(const std::vector<std::uint8_t>& r, size_t k) {
  std::int32_t v;
  std::memcpy(&v, r.data() + 4 * k, 4);
  return v;
}
float real_at(const std::vector<std::uint8_t>& r, size_t k) {
  float v;
  std::memcpy(&v, r.data() + 4 * k, 4);
  return v;
}

// A 10 m Cartesian grid of 6 by 5 cells with its west column on a boundary string, under a wave
// grid of 7 m cells that reaches beyond it on every side.
struct Case {
  testing::TempDir dir;
  GridSettings gs;
  GridGeometry g = testing::uniform_grid(6, 5, 10.0);
  Boundaries b;
  SteerSettings s;
  SteerState st;
  CapturedDiag q;
  Case() {
    st.intpcoef_flwav_file = dir.file("Intpcoef_flwav.bin");
    st.intpcoef_wavfl_file = dir.file("Intpcoef_wavfl.bin");
    gs.grid_modification_number = 3;
    BndStr r;
    r.bndtype = 3;
    r.ncells = 5;
    r.cells.resize(5);
    for (int j = 1; j <= 5; ++j) r.cells(j) = g.idfull2active((j - 1) * 6 + 1);
    b.bnd_str.push_back(r);
  }
  // The wave grid's placement and the width of its cells along i.
  double wave_x0 = -9.0, wave_azimuth = 5.0, wave_width = 7.0;
  // Sets the wave grid and runs both routines; returns the screen.
  std::string run(int ni = 11, int nj = 9) {
    st.nwavecells = ni;
    st.nwavecells_x = nj;
    steer_alloc(st, g);
    steer_alloc_wavfl(st);
    steer_alloc_flwav(st, g.nmaxcellnode);
    for (int i = 1; i <= ni; ++i) st.frame.wx(i) = wave_width;
    for (int j = 1; j <= nj; ++j) st.frame.wy(j) = 7.0;
    st.frame.xc = steer_cell_centres(st.frame.wx);
    st.frame.yc = steer_cell_centres(st.frame.wy);
    st.frame.x0 = wave_x0;
    st.frame.y0 = -8.0;
    st.frame.azimuth = wave_azimuth;
    const size_t from = q.screen().size();
    steer_intpcoef_flwav(st, s, g, gs, b, q.d, dir.dir());
    steer_intpcoef_wavfl(st, s, g, gs, q.d);
    return q.screen().substr(from);
  }
};

bool calculated_f2w(const std::string& screen) {
  return screen.find("Calculating flow-to-wave interpolation coefficients") != std::string::npos;
}
bool calculated_w2f(const std::string& screen) {
  return screen.find("Calculating wave-to-flow interpolation coefficients") != std::string::npos;
}

TEST(SteerIntpcoef, FilesAsWrittenAndReadOnTheSecondRun) {
  Case k;
  const std::string first = k.run();
  EXPECT_NE(first.find("\nCalculating flow-to-wave interpolation coefficients\n"
                       "   Extrapolation distance:    20.000 m\n"),
            std::string::npos);
  EXPECT_NE(first.find("\nSaving flow-to-wave interpolation coefficients\n\n"), std::string::npos);
  EXPECT_NE(first.find("Calculating wave-to-flow interpolation coefficients\n"
                       "   Extrapolation distance:    14.000 m\n"),
            std::string::npos);
  EXPECT_NE(first.find("\nSaving wave-to-flow interpolation coefficients\n\n"), std::string::npos);
  EXPECT_EQ(k.s.flow_to_wave_extrapolation_distance, 20.0);
  EXPECT_EQ(k.s.wave_to_flow_extrapolation_distance, 14.0);

  // Flow to wave, record by record.
  const auto f = records(k.st.intpcoef_flwav_file);
  const int ni = 11, nj = 9;
  ASSERT_EQ(f.size(), 6u + 3u * ni * nj);
  EXPECT_EQ(f[0].size(), 4u);
  EXPECT_EQ(int_at(f[0], 0), 7);
  EXPECT_EQ(int_at(f[1], 0), 3);
  ASSERT_EQ(f[2].size(), 16u);
  EXPECT_EQ(int_at(f[2], 0), k.g.ncells);
  EXPECT_EQ(int_at(f[2], 1), k.g.ncellsD);
  EXPECT_EQ(int_at(f[2], 2), ni);
  EXPECT_EQ(int_at(f[2], 3), nj);
  EXPECT_EQ(real_at(f[3], 0), 20.0f);
  ASSERT_EQ(f[4].size(), 8u);  // the grids' geometry
  EXPECT_EQ(int_at(f[5], 0), 4);
  int zeros = 0, walls = 0;
  size_t r = 6;
  for (int i = 1; i <= ni; ++i) {
    for (int j = 1; j <= nj; ++j, r += 3) {
      const int p = k.st.flwav.point(i, j);
      const int n = int_at(f[r], 0);
      EXPECT_EQ(n, k.st.flwav.count(p));
      const size_t m = static_cast<size_t>(std::max(n, 1));
      ASSERT_EQ(f[r + 1].size(), 4 * m);
      ASSERT_EQ(f[r + 2].size(), 4 * m);
      for (size_t q = 0; q < m; ++q) {
        EXPECT_EQ(int_at(f[r + 1], q), k.st.flwav.idx(static_cast<int>(q) + 1, p));
        EXPECT_EQ(real_at(f[r + 2], q),
                  static_cast<float>(k.st.flwav.wt(static_cast<int>(q) + 1, p)));
      }
      zeros += n == 0;
      walls += n == -1;
    }
  }
  EXPECT_GT(zeros, 0);
  EXPECT_GT(walls, 0);

  // Wave to flow.
  const auto w = records(k.st.intpcoef_wavfl_file);
  ASSERT_EQ(w.size(), 5u + 2u * k.g.ncellsD);
  EXPECT_EQ(int_at(w[0], 0), 6);
  EXPECT_EQ(int_at(w[1], 0), 3);
  EXPECT_EQ(int_at(w[2], 1), k.g.ncellsD);
  EXPECT_EQ(real_at(w[3], 0), 14.0f);
  EXPECT_EQ(w[4], f[4]);  // both files hold the same geometry
  for (int c = 1; c <= k.g.ncellsD; ++c) {
    const auto& ij = w[5 + 2 * static_cast<size_t>(c - 1)];
    const auto& wt = w[6 + 2 * static_cast<size_t>(c - 1)];
    ASSERT_EQ(ij.size(), 8u);
    ASSERT_EQ(wt.size(), 16u);
    EXPECT_EQ(int_at(ij, 0), k.st.wavfl.wav_ij(1, c));
    EXPECT_EQ(int_at(ij, 1), k.st.wavfl.wav_ij(2, c));
    for (size_t q = 0; q < 4; ++q)
      EXPECT_EQ(real_at(wt, q), static_cast<float>(k.st.wavfl.wav_wt(static_cast<int>(q) + 1, c)));
  }

  // The second run reads both, and finds what the first one built.
  const FlowWaveStencil built = k.st.flwav;
  const WaveFlowStencil built_w = k.st.wavfl;
  const std::string second = k.run();
  EXPECT_FALSE(calculated_f2w(second));
  EXPECT_FALSE(calculated_w2f(second));
  EXPECT_NE(second.find("\nReading flow-to-wave interpolation coefficients\n\n"),
            std::string::npos);
  EXPECT_NE(second.find("\nReading wave-to-flow interpolation coefficients\n\n"),
            std::string::npos);
  EXPECT_EQ(k.st.flwav.count, built.count);
  EXPECT_EQ(k.st.flwav.idx, built.idx);
  EXPECT_EQ(k.st.wavfl.wav_ij, built_w.wav_ij);
  for (int c = 1; c <= k.g.ncellsD; ++c)
    EXPECT_NEAR(k.st.wavfl.wav_wt(1, c), built_w.wav_wt(1, c), 1e-6);
  for (const auto& e : fs::directory_iterator(k.dir.path()))
    EXPECT_NE(e.path().extension(), ".partial") << e.path();
}

TEST(SteerIntpcoef, WhatMakesTheNextRunRebuild) {
  struct Change {
    const char* name;
    std::function<void(Case&)> before, after;
    bool f2w, w2f;  // rebuilt
  };
  auto cut = [](const std::string& path) { fs::resize_file(path, fs::file_size(path) - 3); };
  auto card = [](double f2w, double w2f) {
    return [=](Case& k) {
      k.s.flow_to_wave_extrapolation_mode = k.s.wave_to_flow_extrapolation_mode = 1;
      k.s.flow_to_wave_extrapolation_distance = f2w;
      k.s.wave_to_flow_extrapolation_distance = w2f;
    };
  };
  auto nothing = [](Case&) {};
  const std::vector<Change> changes{
      {"nothing", nothing, nothing, false, false},
      {"modification number", nothing, [](Case& k) { k.gs.grid_modification_number = 4; }, true,
       true},
      {"grid size", nothing, [](Case& k) { k.g = testing::uniform_grid(7, 5, 10.0); }, true, true},
      {"nmaxcellnode", nothing, [](Case& k) { k.g.nmaxcellnode = 5; }, true, false},
      // Grids moved, turned or resized with the same counts: stencils of the old placement
      // would put the waves in the wrong cells.
      {"wave grid moved", nothing, [](Case& k) { k.wave_x0 = -4.0; }, true, true},
      {"wave grid turned", nothing, [](Case& k) { k.wave_azimuth = 35.0; }, true, true},
      {"wave cells widened", nothing, [](Case& k) { k.wave_width = 7.5; }, true, true},
      {"flow grid moved", nothing, [](Case& k) { k.gs.grid_origin_x = 250.0; }, true, true},
      {"flow grid turned", nothing, [](Case& k) { k.gs.grid_angle = 10.0; }, true, true},
      {"distances within the tolerances", card(16.0, 2.0), card(16.0005, 2.00005), false, false},
      {"distances at the tolerances", card(16.0, 2.0), card(16.001, 2.0001), true, true},
      {"flow-to-wave file cut short", nothing, [&](Case& k) { cut(k.st.intpcoef_flwav_file); },
       true, false},
      {"wave-to-flow file cut short", nothing, [&](Case& k) { cut(k.st.intpcoef_wavfl_file); },
       false, true},
      {"format number", nothing,
       [](Case& k) {
         std::fstream f(k.st.intpcoef_flwav_file, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(4);
         f.put(8);
       },
       true, false},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    Case k;
    c.before(k);
    k.run();
    c.after(k);
    const std::string screen = k.run();
    EXPECT_EQ(calculated_f2w(screen), c.f2w);
    EXPECT_EQ(calculated_w2f(screen), c.w2f);
    // A rebuilt file is whole again: the run after reads both.
    const std::string third = k.run();
    EXPECT_FALSE(calculated_f2w(third) || calculated_w2f(third));
  }
}

TEST(SteerIntpcoef, UnstructuredGridAndFolderThatCannotHoldTheCache) {
  // A mesh: its stencils cached like the others, and "Poly2cart.xyz" beside them.
  Case k;
  testing::TempDir mesh_dir;
  GridSettings ms;
  ms.grid_file = mesh_dir.write("mesh.2dm", testing::jittered_mesh(6, 5, false, 0.0, 0.0, 10.0));
  GridGeometry mesh;
  grid_read_2dm(ms, mesh, MeshDumps{}, k.q.d);
  grid_geometry_unstructured(mesh, MeshDumps{}, k.q.d);
  k.g = mesh;
  k.b.bnd_str.clear();
  const std::string first = k.run();
  EXPECT_TRUE(calculated_f2w(first) && calculated_w2f(first));
  EXPECT_TRUE(fs::exists(k.dir.file("Poly2cart.xyz")));
  EXPECT_EQ(int_at(records(k.st.intpcoef_flwav_file)[5], 0), mesh.nmaxcellnode);
  const std::string second = k.run();
  EXPECT_FALSE(calculated_f2w(second) || calculated_w2f(second));

  // A cache that cannot be created stops the run, naming the file.
  Case bad;
  bad.st.intpcoef_flwav_file = bad.dir.file("missing/Intpcoef_flwav.bin");
  EXPECT_THROW(bad.run(), FatalError);
  EXPECT_NE(bad.q.screen().find("Cannot create the interpolation coefficient file " +
                                bad.dir.file("missing/Intpcoef_flwav.bin")),
            std::string::npos);
  // The reader of a damaged file answers false instead of reading past its end.
  const std::string junk = bad.dir.write("junk.bin", std::string("\x04\x00\x00\x00\x07", 5));
  FlowWaveStencil s;
  IntpcoefHeader h;
  h.format = 7;
  EXPECT_FALSE(intpcoef_read_flwav(junk, h, s));
}

}  // namespace
}  // namespace kav
