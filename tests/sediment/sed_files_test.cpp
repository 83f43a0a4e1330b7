// Sediment in the files of a run: the hot-start file's sediment datasets, read back by h5dump,
// from which a run continues the unbroken run bitwise, with one grain size and with three.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "core/fatal_error.h"
#include "core/fortran_format.h"
#include "run/flow_driver.h"
#include "sediment/sed_datasets.h"
#include "sediment/sed_step_support.h"
#include "support/stored_dataset.h"
#include "support/temp_dir.h"

namespace kav::test {
namespace {

std::string dump(FlowCase& c, const std::string& args) {
  const std::string out = c.file("dump.txt");
  EXPECT_EQ(std::system(("h5dump " + args + " > '" + out + "' 2>&1").c_str()), 0);
  return testing::read_file(out);
}

// Cells whose values are not the same bits.
int differing(const Array1<double>& a, const Array1<double>& b, int n) {
  int k = 0;
  for (int i = 1; i <= n; ++i)
    if (std::memcmp(&a(i), &b(i), sizeof(double)) != 0) ++k;
  return k;
}

int differing2(const Array2<double>& a, const Array2<double>& b, int n, int classes) {
  int k = 0;
  for (int c = 1; c <= classes; ++c)
    for (int i = 1; i <= n; ++i)
      if (std::memcmp(&a(i, c), &b(i, c), sizeof(double)) != 0) ++k;
  return k;
}

struct Row {
  const char* name;
  const char* cards;
  const char* dataset;  // one the file must hold
};

class SedHotStart : public ::testing::TestWithParam<Row> {};

// A closed basin sloshing over a sand bed, run in the time loop for `hours` from a tilted
// surface (cold) or from a hot-start file.
struct SedBasinRun {
  FlowCase c;
  SedBasinRun(double hours, const std::string& cards, const std::string& extra, bool cold = true) {
    c.write("case.cart", cart_grid(10, 4, 100.0, 100.0, [](int i, int) { return 1.5 + 0.1 * i; }));
    c.setup("GRID_FILE case.cart\n" + basic_cards(20.0, "MANNINGS_N_CONSTANT 0.02\n") +
            fmt::format("SIMULATION_DURATION {} hrs\nVARIABLE_TIMESTEP OFF\nSIMULATION_LABEL run\n",
                        hours) +
            "CALC_SEDIMENT_TRANSPORT ON\n" + cards + extra);
    if (cold) c.set_level([](double x, double) { return 0.4 * (x - 500.0) / 1000.0; });
  }
};

TEST_P(SedHotStart, ContinuesTheUnbrokenRunBitwise) {
  const std::string cards = GetParam().cards;
  SedBasinRun whole(0.4, cards, "");
  flow_time_loop(whole.c.sim);
  SedBasinRun first(0.2, cards, "HOT_START_TIME 0.2 hrs\n");
  flow_time_loop(first.c.sim);
  const std::string file = first.c.file("Hot_Start.h5");
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::string listing = dump(first.c, "-n '" + file + "'");
  EXPECT_NE(listing.find(" group      /Datasets/Depth\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find(std::string(" group      /Datasets/") + GetParam().dataset + "\n"),
            std::string::npos)
      << listing;
  SedBasinRun second(0.4, cards, "INITIAL_CONDITION_FILE " + file + "\n", false);
  const FlowModel& a = whole.c.m;
  const FlowModel& b = second.c.m;
  const int n = a.grid.ncells;
  EXPECT_EQ(differing(b.grid.zb, first.c.m.grid.zb, n), 0);
  flow_time_loop(second.c.sim);
  // The continuation counts its steps on from the first run's.
  ASSERT_GT(first.c.m.clock.nstep, 0);
  ASSERT_EQ(a.clock.nstep, second.c.m.clock.nstep);
  EXPECT_EQ(differing(b.flow.p, a.flow.p, n), 0);
  EXPECT_EQ(differing(b.grid.zb, a.grid.zb, n), 0);
  EXPECT_EQ(differing2(b.sed_state.Ctk, a.sed_state.Ctk, n, a.sed.nsed), 0);
  // The sediment moved meanwhile.
  EXPECT_NE(a.sed_state.Ctk(1, 1), first.c.m.sed_state.Ctk(1, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Classes, SedHotStart,
    ::testing::Values(Row{"OneGrainSize", "CONSTANT_GRAIN_SIZE 0.15\n", "Concentration"},
                      Row{"ThreeClasses",
                          "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
                          "SEDIMENT_SIZE_CLASS_FRACTIONS 3 1 1 1\n",
                          "Fraction_02 (1)"},
                      Row{"HeldBed", "CONSTANT_GRAIN_SIZE 0.15\nMORPH_START_TIME 1000 hrs\n",
                          "Concentration"}),
    [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

// A channel run in the time loop for `hours`.
struct SedChannelRun {
  SedChannel ch;
  SedChannelRun(double hours, const std::string& cards, const std::string& extra)
      : ch(10, 2, 50.0, 2.0, 120.0, 30.0,
           fmt::format("SIMULATION_DURATION {} hrs\nVARIABLE_TIMESTEP OFF\nSIMULATION_LABEL run\n",
                       hours) +
               cards + extra) {}
};

// The result datasets of the sediment: totals, per class, transport, bed and grain size, as h5dump
// reads them; the bed change written is the bed against the start.
TEST(SedFiles, ResultDatasetsHoldTheSediment) {
  SedChannelRun r(0.2, "CONSTANT_GRAIN_SIZE 0.2\n",
                  "TIME_LIST_1 1 0.0 1.0 0.1\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n"
                  "CONC_FRAC_OUTPUT ON\n");
  flow_time_loop(r.ch.c.sim);
  FlowCase& c = r.ch.c;
  const std::string sed = dump(c, "-n '" + c.file("case_sol.h5") + "'");
  for (const char* name :
       {"Concentration", "Capacity", "Concentration_01", "Capacity_01", "Total_Sediment_Transport"})
    EXPECT_NE(sed.find(std::string(" group      /run/") + name + "\n"), std::string::npos)
        << name << "\n"
        << sed;
  const std::string morph = dump(c, "-n '" + c.file("case_sol.h5") + "'");
  for (const char* name : {"Depth", "Morphology_Change"})
    EXPECT_NE(morph.find(std::string(" group      /run/") + name + "\n"), std::string::npos)
        << name << "\n"
        << morph;
  // The last bed change of the file against the model's.
  const FlowModel& m = c.m;
  const std::string values =
      dump(c, "-d /run/Morphology_Change/Values -s 2,0 -c 1,1 '" + c.file("case_sol.h5") + "'");
  const size_t at = values.find("(2,0): ");
  ASSERT_NE(at, std::string::npos) << values;
  const double written = std::stod(values.substr(at + 7));
  const int cell = m.grid.idfull2active(1);
  EXPECT_NEAR(written, m.grid.zb(cell) - m.sed_state.zbinit(cell), 1e-6);
}

// The Tecplot snapshot carries the total concentration as "sed", after the flow's variables.
TEST(SedFiles, TecplotSnapshotHasTheConcentration) {
  SedChannelRun r(0.1, "CONSTANT_GRAIN_SIZE 0.2\n", "GLOBAL_TECPLOT_FILES ON\n");
  flow_time_loop(r.ch.c.sim);
  const FlowModel& m = r.ch.c.m;
  const std::string t = testing::read_file(m.output.tecplot_dat_file);
  const size_t names = t.find(" \"uv\",\"h\",\"zs\",\"zb\",\"taub\",\"vis\",\"iwet\"\n ,\"sed\"\n");
  ASSERT_NE(names, std::string::npos) << t.substr(0, 300);
  // Twelve blocks of ncellsD values, five to a line: the sed block is the twelfth.
  const int n = m.grid.ncellsD;
  const int lines = (n + 4) / 5;
  size_t at = t.find(" i = ");
  at = t.find('\n', at) + 1;
  for (int b = 0; b < 11 * lines; ++b) at = t.find('\n', at) + 1;
  const std::string first = t.substr(at, t.find('\n', at) - at);
  EXPECT_EQ(first.substr(0, list_real(0.0).size()), list_real(m.sed_state.ct(1))) << first;
}

// A channel run with the sediment statistics and a SEDIMENT and MORPH save point: the statistics
// file holds the sediment group at both window ends, the save points the run's last state, with
// the mixing coefficient and correction factor of the one class.
TEST(SedFiles, StatisticsAndSavePointsOfARun) {
  SedChannelRun r(0.2, "CONSTANT_GRAIN_SIZE 0.2\n",
                  "SEDIMENT_STATISTICS 0 0.2 0.1\nSEDIMENT_OUTPUT_INTERVAL 0.1 hrs\n"
                  "MORPH_OUTPUT_INTERVAL 0.1 hrs\nSAVE_POINT Mid 5 225.0 25.0 SEDIMENT MORPH\n");
  flow_time_loop(r.ch.c.sim);
  FlowCase& c = r.ch.c;
  const FlowModel& m = c.m;
  EXPECT_NE(c.screen().find("Writing Sediment Statistics at:    0.20 hrs"), std::string::npos)
      << c.screen();
  const testing::Stored gross =
      testing::read_stored(c.file("case_stat.h5"), "run/Sed_Transp_Gross_Mag");
  ASSERT_EQ(gross.times.size(), 2u);
  EXPECT_EQ(gross.units, "kg/m/s");
  const testing::Stored ones = testing::read_stored(c.file("case_stat.h5"), "run/Ones");
  ASSERT_EQ(ones.rows.size(), 2u);
  for (double v : ones.rows[1]) EXPECT_EQ(v, 1.0);
  // The channel carries sand east: a positive gross transport in the wet cells.
  const int cell = r.ch.cell(5, 1);
  EXPECT_GT(gross.rows[1][4], 0.0);
  EXPECT_TRUE(std::isfinite(gross.rows[1][4]));
  auto last = [&](const char* var) {
    const std::string text = testing::read_file(c.file(std::string("case_") + var + ".sp"));
    const size_t end = text.rfind("\nSCALAR_TS_END");
    const size_t at = text.rfind('\n', end - 1) + 1;
    return text.substr(at, end - at);
  };
  const std::string h = " " + fort_1pe(0.2, 11, 4);
  auto e = [](double v) { return " " + fort_1pe(v, 11, 4); };
  const SedState& st = m.sed_state;
  EXPECT_EQ(last("susp_conc"), h + e(st.fraction_suspended(cell) * st.ct(cell)));
  EXPECT_GT(st.sedk_aux1(cell, 1), 0.0);  // LUND-VETR gives the mixing coefficient
  EXPECT_EQ(last("susp_epsv"), h + e(st.sedk_aux1(cell, 1)));
  EXPECT_EQ(last("susp_beta"), h + e(st.bsk(cell, 1)));
  EXPECT_EQ(last("morph"), h + e(m.grid.zb(cell) - st.zbinit(cell)));
}

// A capacity formula without a mixing coefficient: "susp_epsv" holds the null value, "susp_beta"
// the correction factor.
TEST(SedFiles, SavePointsHoldNoMixingCoefficientWithoutOne) {
  SedChannelRun r(0.1, "CONSTANT_GRAIN_SIZE 0.2\nTRANSPORT_FORMULA VAN_RIJN\n",
                  "SEDIMENT_OUTPUT_INTERVAL 0.1 hrs\nSAVE_POINT Mid 5 225.0 25.0 SEDIMENT\n");
  flow_time_loop(r.ch.c.sim);
  FlowCase& c = r.ch.c;
  ASSERT_EQ(c.m.sed.sed_capacity_formula, 2);
  const int cell = r.ch.cell(5, 1);
  for (const auto& [var, want] :
       {std::pair<const char*, double>{"susp_epsv", -999.0},
        std::pair<const char*, double>{"susp_beta", c.m.sed_state.bsk(cell, 1)}}) {
    const std::string text = testing::read_file(c.file(std::string("case_") + var + ".sp"));
    EXPECT_TRUE(text.ends_with(" " + fort_1pe(0.1, 11, 4) + " " + fort_1pe(want, 11, 4) +
                               "\nSCALAR_TS_END\n"))
        << var << "\n"
        << text;
  }
}

// Three classes over two bed layers, the top one given by its D16, D50 and D84 datasets, the
// second by class fractions (which mark D35 and D90), under constant waves with wave-induced
// transport, in debug mode: the result file holds the marked percentiles (no D 5), every layer's
// thickness and shares, the concentration residual and the wave-induced transport, each the
// run's last state.
TEST(SedFiles, BedCompositionResidualAndWaveTransportOfARun) {
  auto bed = [](FlowCase& c) {
    testing::write_datasets(c.file("bed.h5"), {{"D16", std::vector<double>(20, 0.12)},
                                               {"D50", std::vector<double>(20, 0.2)},
                                               {"D84", std::vector<double>(20, 0.35)}});
  };
  SedChannel ch(
      10, 2, 50.0, 2.0, 120.0, 30.0,
      "SIMULATION_DURATION 0.1 hrs\nVARIABLE_TIMESTEP OFF\nSIMULATION_LABEL run\nDEBUG_MODE ON\n"
      "TIME_LIST_1 1 0.0 1.0 0.1\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n"
      "THICKNESS_OUTPUT ON\nBED_FRAC_OUTPUT ON\n"
      "CONSTANT_WAVE_HEIGHT 0.4\nCONSTANT_WAVE_PERIOD 6 s\nCONSTANT_WAVE_DIRECTION 20\n"
      "WAVE_INDUCED_SED_TRANS ON\n"
      "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
      "BED_LAYER_BEGIN\n  LAYER_NUMBER 1\n  THICKNESS 0.3\n  D16_DATASET bed.h5 Data/D16\n"
      "  D50_DATASET bed.h5 Data/D50\n  D84_DATASET bed.h5 Data/D84\nBED_LAYER_END\n"
      "BED_LAYER_BEGIN\n  LAYER_NUMBER 2\n  THICKNESS 0.2\n  FRACTIONS 3 0.5 0.25 0.25\n"
      "BED_LAYER_END\n",
      {}, bed);
  flow_time_loop(ch.c.sim);
  const FlowModel& m = ch.c.m;
  const SedState& st = m.sed_state;
  ASSERT_TRUE(m.sed.wave_induced_sed_trans);
  const std::string file = ch.c.file("case_sol.h5");
  auto last = [&](const std::string& name, bool vector = false) {
    const testing::Stored s = testing::read_stored(file, "run/" + name, vector);
    EXPECT_EQ(s.times.size(), 2u) << name;
    return s.rows.empty() ? std::vector<double>{} : s.rows.back();
  };
  EXPECT_FALSE(testing::read_stored(file, "run/D 5").found);
  const int nd = m.grid.ncellsD, nc = m.grid.ncells;
  Array1<double> d16(nd, 0.0), d84(nd, 0.0);
  sedpercentile(st, 3, nc, 16, d16);
  sedpercentile(st, 3, nc, 84, d84);
  const std::vector<double> w16 = last("D16"), w84 = last("D84"), w50 = last("D50");
  const std::vector<double> w90 = last("D90"), w35 = last("D35");
  const std::vector<double> res = last("Conc_Res"), onshore = last("Wave_Sed_Trans_Onshore");
  const std::vector<double> wave = last("Wave_Sed_Trans", true);
  ASSERT_EQ(w16.size(), 20u);
  ASSERT_EQ(wave.size(), 40u);
  bool moved = false;
  for (int n = 1; n <= 20; ++n) {
    const int i = m.grid.idfull2active(n);
    const size_t at = static_cast<size_t>(n - 1);
    EXPECT_NEAR(w16[at], 1000.0 * d16(i), 1e-6) << n;
    EXPECT_NEAR(w84[at], 1000.0 * d84(i), 1e-6) << n;
    EXPECT_NEAR(w90[at], 1000.0 * st.d90(i), 1e-6) << n;
    EXPECT_LT(w16[at], w35[at]);
    EXPECT_LT(w35[at], w50[at]);
    EXPECT_LT(w50[at], w84[at]);
    EXPECT_NEAR(res[at], st.conc_res(i), 1e-6 * std::abs(st.conc_res(i)) + 1e-30) << n;
    double q = 0.0;
    for (int k = 1; k <= 3; ++k) q += st.qws(i, k);
    EXPECT_NEAR(onshore[at], q, 1e-6 * std::abs(q) + 1e-30) << n;
    EXPECT_NEAR(wave[2 * at], q * m.waves.wunitx(i), 1e-6 * std::abs(q) + 1e-30) << n;
    EXPECT_NEAR(wave[2 * at + 1], q * m.waves.wunity(i), 1e-6 * std::abs(q) + 1e-30) << n;
    moved = moved || q != 0.0;
    for (int l = 1; l <= 2; ++l) {
      const std::string suffix = " (" + std::to_string(l) + ")";
      EXPECT_NEAR(last("Thickness" + suffix)[at], st.db(i, l), 1e-6) << n << suffix;
      for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(last("Fraction_0" + std::to_string(k) + suffix)[at], st.pbk(l)(i, k), 1e-6)
            << n << suffix << k;
    }
  }
  EXPECT_TRUE(moved);
}

// A basin of six size classes over two bed layers (the top one from a D50 dataset and a spread of
// 1.6, the second from class fractions), started from an initial-condition file that holds the
// level, the depths and the grain-size datasets given (mm per cell), but no fractions.
struct SedBedRestart {
  static constexpr int kCells = 40;
  FlowCase cold, hot;
  std::string cards;
  SedBedRestart() {
    cards =
        "CALC_SEDIMENT_TRANSPORT ON\n"
        "SEDIMENT_SIZE_CLASS_DIAMETERS 6 0.0625 0.088 0.125 0.177 0.25 0.354\n"
        "BED_LAYER_BEGIN\n  LAYER_NUMBER 1\n  THICKNESS 0.3\n  D50_DATASET bed.h5 Data/D50\n"
        "  STANDARD_DEVIATION 1.6\nBED_LAYER_END\n"
        "BED_LAYER_BEGIN\n  LAYER_NUMBER 2\n  THICKNESS 0.2\n  FRACTIONS 6 1 1 1 1 1 1\n"
        "BED_LAYER_END\n";
    for (FlowCase* c : {&cold, &hot}) {
      testing::write_datasets(c->file("bed.h5"), {{"D50", std::vector<double>(kCells, 0.2)}});
      c->write("case.cart",
               cart_grid(10, 4, 100.0, 100.0, [](int i, int) { return 1.5 + 0.1 * i; }));
    }
    cold.setup("GRID_FILE case.cart\n" + basic_cards(20.0) + cards);
    cold.set_level([](double, double) { return 0.0; });
  }
  // Writes the file with the given grain sizes (and, with `thicknesses`, 0.25 m as the top
  // layer's thickness and 0.15 m as the others', under the three names accepted in turn) and
  // sets the hot run up from it.
  void start(const std::map<std::string, std::function<double(int)>>& sizes,
             bool thicknesses = true) {
    const FlowModel& m = cold.m;
    const GridGeometry& g = m.grid;
    const KoraTarget t{g, m.flow.iwet, 0.0, 0, true, false};
    auto put = [&](const std::string& name, auto value) {
      Array1<double> a(g.ncellsD, 0.0);
      for (int i = 1; i <= g.ncells; ++i) a(i) = value(i);
      write_kora_scal(t, hot.file("ic.h5"), "Datasets/", name, a, "-", 0.5, 1, cold.d);
    };
    put("Water_Elevation", [](int) { return 0.0; });
    put("Depth", [&](int i) { return -g.zb(i) + 0.01; });
    if (thicknesses)
      for (int l = 1; l <= m.sed_state.db.dim2(); ++l) {
        const char* form[] = {"Thickness ({})", "Thickness({})", "Thickness_({})"};
        put(fmt::format(fmt::runtime(form[l % 3]), l), [l](int) { return l == 1 ? 0.25 : 0.15; });
      }
    for (const auto& [name, f] : sizes) put(name, f);
    hot.setup("GRID_FILE case.cart\n" + basic_cards(20.0) + cards + "INITIAL_CONDITION_FILE " +
              hot.file("ic.h5") + "\n");
  }
  // The grain size (mm) below which pct per cent of the mixing layer lies at cell i.
  double percentile_mm(int pct, int i) const {
    const SedState& st = hot.m.sed_state;
    Array1<double> out(hot.m.grid.ncellsD, 0.0);
    sedpercentile(st, 6, hot.m.grid.ncells, pct, out);
    return 1000.0 * out(i);
  }
};

// D35, D50 and D90 give every layer the log-normal composition whose percentiles they are, to a
// third of a class width (the classes are a factor sqrt(2) apart); D50 alone takes the first
// layer's spread of 1.6, so that D90 is D50 times 1.6^1.28. The bed and the thicknesses come
// from the file.
TEST(SedHotStartBed, CompositionFromTheFilesGrainSizes) {
  const double kThird = std::log(2.0) / 6.0;
  auto across = [](double west, double east) {
    return [=](int i) { return west + (east - west) * ((i - 1) % 10) / 9.0; };
  };
  SedBedRestart r;
  r.start({{"D35", across(0.1, 0.12)}, {"D50", across(0.13, 0.17)}, {"D90", across(0.22, 0.3)}});
  const FlowModel& m = r.hot.m;
  const SedState& st = m.sed_state;
  EXPECT_NE(r.hot.screen().find("Problem reading bed composition"), std::string::npos);
  EXPECT_NE(r.hot.screen().find("Calculating bed composition based on D35, D50, and D90 datasets"),
            std::string::npos)
      << r.hot.screen();
  for (int i = 1; i <= m.grid.ncells; ++i) {
    EXPECT_NEAR(m.grid.zb(i), r.cold.m.grid.zb(i) - 0.01, 1e-12);
    EXPECT_EQ(st.db(i, 1), 0.25);
    for (int l = 2; l <= st.db.dim2(); ++l) EXPECT_EQ(st.db(i, l), 0.15);
    EXPECT_LT(std::abs(std::log(r.percentile_mm(50, i) / across(0.13, 0.17)(i))), kThird) << i;
    EXPECT_LT(std::abs(std::log(r.percentile_mm(90, i) / across(0.22, 0.3)(i))), kThird) << i;
    EXPECT_NEAR(1000.0 * st.d50(i), r.percentile_mm(50, i), 1e-9);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(st.pbk(2)(i, k), st.pbk(1)(i, k)) << i << " " << k;
  }

  SedBedRestart a;
  a.start({{"D50", [](int) { return 0.15; }}});
  EXPECT_NE(a.hot.screen().find("Unable to find initial D35 dataset"), std::string::npos);
  EXPECT_NE(a.hot.screen().find("based on D50 dataset and standard deviation"), std::string::npos);
  for (int i = 1; i <= a.hot.m.grid.ncells; ++i) {
    EXPECT_LT(std::abs(std::log(a.percentile_mm(50, i) / 0.15)), kThird) << i;
    EXPECT_LT(std::abs(std::log(a.percentile_mm(90, i) / (0.15 * std::pow(1.6, 1.2816)))), kThird)
        << i;
  }
}

// Without grain sizes the composition of the set-up stays, after the three warnings; without a
// thickness every layer takes the largest thickness, the mixing layer its own and the second
// layer the rest.
TEST(SedHotStartBed, WithoutGrainSizesOrThicknessesTheSetUpsBedStays) {
  SedBedRestart r;
  r.start({}, false);
  const std::string screen = r.hot.screen();
  for (const char* w :
       {"Problem reading bed composition", "Unable to find initial D35 dataset",
        "Unable to find initial D50 dataset", "Unable to find initial bed layer thickness"})
    EXPECT_NE(screen.find(w), std::string::npos) << w << "\n" << screen;
  const SedState& hot = r.hot.m.sed_state;
  const SedState& cold = r.cold.m.sed_state;
  const SedSettings& s = r.hot.m.sed;
  for (int i = 1; i <= r.hot.m.grid.ncells; ++i) {
    EXPECT_EQ(hot.db(i, 1), s.active_layer_thickness_constant);
    EXPECT_EQ(hot.db(i, 2), s.bed_layer_max_thickness - s.active_layer_thickness_constant);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(hot.pbk(1)(i, k), cold.pbk(1)(i, k));
  }
}

// Grain sizes the spread cannot be built from stop the set-up, naming the dataset, the cell and
// the value.
TEST(SedHotStartBed, GrainSizesWithoutASpreadAreFatal) {
  struct Bad {
    std::map<std::string, std::function<double(int)>> sizes;
    const char* dataset;
    const char* what;
    // A value that is no number is refused where the file is read, before any grain size is made.
    const char* title = "Invalid grain size in initial condition file";
  };
  const Bad cases[] = {
      {{{"D35", [](int i) { return i == 7 ? 0.0 : 0.1; }},
        {"D50", [](int) { return 0.15; }},
        {"D90", [](int) { return 0.3; }}},
       "Datasets/D35",
       "Cell 7: value 0"},
      {{{"D35", [](int) { return 0.1; }},
        {"D50", [](int) { return 0.15; }},
        {"D90", [](int i) { return i == 3 ? 0.1 : 0.3; }}},
       "Datasets/D90",
       "Cell 3: D90 0.1"},
      {{{"D35", [](int) { return 0.1; }}, {"D90", [](int) { return std::nan(""); }}},
       "Datasets/D90",
       "Cell: 1, value: nan",
       "The initial condition holds a value that is not a number"},
  };
  for (const Bad& b : cases) {
    SedBedRestart r;
    EXPECT_THROW(r.start(b.sizes), FatalError) << b.what;
    const std::string screen = r.hot.screen();
    EXPECT_NE(screen.find(b.title), std::string::npos) << screen;
    EXPECT_NE(screen.find(b.dataset), std::string::npos) << b.dataset << "\n" << screen;
    EXPECT_NE(screen.find(b.what), std::string::npos) << b.what << "\n" << screen;
  }
}

}  // namespace
}  // namespace kav::test
