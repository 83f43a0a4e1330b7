// The sediment in the text outputs, on fields set by hand and read back: the SUPER ASCII files of
// the SED and MORPH groups, the observation cells' transport and bed-composition files, and the
// SEDIMENT and MORPH save points.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "flow/flow_case.h"
#include "input/input.h"
#include "output/bank_program.h"
#include "output/global_output.h"
#include "support/captured_diag.h"
#include "support/stored_dataset.h"

namespace kav {
namespace {

using test::FlowCase;
using testing::read_file;

// A basin of 5 by 4 cells of 10 m, 2 m deep, with a dry bank at cell 7, and two size classes whose
// sediment fields differ from cell to cell.
using test::kBank;
using test::kNx;
using test::kNy;

struct SedCase {
  FlowCase c;
  // A deque keeps every element in place as more are added, so the pointers that make hands out,
  // and that the sediment fields hold, stay valid.
  std::deque<Array1<double>> arrays;
  OutputSediment sed;
  explicit SedCase(const std::string& cards) {
    test::bank_basin_setup(c, cards);
    const int n = c.m.grid.ncellsD;
    // Fills a new array from a function of the active index and returns a pointer to it.
    auto make = [&](auto value) -> const Array1<double>* {
      Array1<double>& a = arrays.emplace_back(n, 0.0);
      for (int i = 1; i <= n; ++i) a(i) = value(i);
      return &a;
    };
    sed.ct = make([](int i) { return 0.1 + 0.01 * i; });
    sed.ctstar = make([](int i) { return 0.2 + 0.01 * i; });
    sed.qtx = make([](int i) { return 1e-3 * i; });
    sed.qty = make([](int i) { return -2e-3 * i; });
    sed.fraction_suspended = make([](int i) { return 0.5 + 0.001 * i; });
    // The depth is taken as the negated bed elevation of each cell.
    sed.depth = make([&](int i) { return -c.m.grid.zb(i); });
    sed.morph_change = make([](int i) { return -0.01 * i; });
    sed.d50_mm = make([](int i) { return 0.2 + 0.001 * i; });
    // The two classes' shares add to 1 in every cell: (0.3 + 0.001 i) + (0.7 - 0.001 i).
    sed.bed_fraction = {make([](int i) { return 0.3 + 0.001 * i; }),
                        make([](int i) { return 0.7 - 0.001 * i; })};
    sed.susp_epsv = make([](int i) { return 0.004 * i; });
    sed.susp_beta = make([](int i) { return 1.0 + 0.01 * i; });
  }
  FlowModel& m() { return c.m; }
  // The set-up dropped the sediment groups' time lists, the run having no sediment transport;
  // they take the first list's one time back, as a sediment run keeps them.
  void sediment_times() {
    for (int g : {og_sed, og_morph, og_bedcomp}) {
      OutputGroup& grp = c.m.output.group(g);
      grp.on = true;
      // Time list 1 with its single time 0 makes each group due at timehrs 0.
      grp.time_list_id = 1;
      grp.times = {0.0};
      grp.next_index = 1;
    }
  }
  OutputFields fields() {
    FlowModel& m = c.m;
    TimeScheme ts;
    ts.dt = 60.0;
    OutputFields x{m.grid, m.flow, m.hydro,       m.friction, m.der_coef_b,
                   ts,     1.0,    m.step.precip, m.forcing};
    x.sed = &sed;
    return x;
  }
  OutputContext context() {
    OutputContext ctx;
    ctx.flow_path = c.t.dir();
    ctx.base_name = "case";
    ctx.calc_sediment_transport = true;
    return ctx;
  }
  // The active cell of input cell n.
  int cell(int n) { return c.m.grid.idfull2active(n); }
};

TEST(SedimentText, SuperAsciiFilesOfTheSedimentAndMorphologyGroupsReadBack) {
  SedCase sc(
      "GLOBAL_SUPER_ASCII ON\nTIME_SERIES_1 1 0.0\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n"
      "FRAC_SUSP_OUTPUT ON\n");
  FlowModel& m = sc.m();
  sc.sediment_times();
  m.clock.timehrs = 0.0;
  output_eval(m.output, sc.fields(), m.clock, sc.c.d);
  const std::string p = sc.c.t.dir() + "case";
  // The index file must list each of the six .dat files by its full path.
  const std::string index = read_file(p + "_sol.sup");
  for (const char* tag : {"Ct", "Ctstar", "Qt", "rs", "dep", "dzb"})
    EXPECT_NE(index.find(p + "_" + tag + ".dat"), std::string::npos) << tag << "\n" << index;
  testing::CapturedDiag cd;
  struct Scal {
    const char* tag;
    const char* name;
    const Array1<double>* v;
  };
  const Scal scals[] = {{"Ct", "Concentration", sc.sed.ct},
                        {"Ctstar", "Capacity", sc.sed.ctstar},
                        {"rs", "Fraction_Suspended", sc.sed.fraction_suspended},
                        {"dzb", "Morphology_Change", sc.sed.morph_change}};
  for (const Scal& s : scals) {
    const AsciiDatasets a = read_dataset_ascii(p + "_" + s.tag + ".dat", cd.d);
    ASSERT_EQ(a.scal.size(), 1u) << s.tag;
    EXPECT_EQ(a.scal[0].name, s.name);
    for (int n = 1; n <= kNx * kNy; ++n)
      EXPECT_NEAR(a.scal[0].value(n, 1, 1), (*s.v)(sc.cell(n)), 1e-6) << s.tag << " " << n;
  }
  const AsciiDatasets qt = read_dataset_ascii(p + "_Qt.dat", cd.d);
  ASSERT_EQ(qt.vec.size(), 1u);
  EXPECT_EQ(qt.vec[0].name, "Total_Sediment_Transport");

  // Under the EXNER formulation there is no capacity; without MORPH_OUTPUT no bed change.
  SedCase ex(
      "GLOBAL_SUPER_ASCII ON\nTIME_SERIES_1 1 0.0\nSED_OUT_TIMES_LIST 1\n"
      "MORPH_OUT_TIMES_LIST 1\nMORPH_OUTPUT OFF\n");
  ex.sed.exner = true;
  ex.sediment_times();
  ex.m().clock.timehrs = 0.0;
  output_eval(ex.m().output, ex.fields(), ex.m().clock, ex.c.d);
  const std::string q = ex.c.t.dir() + "case";
  EXPECT_TRUE(std::filesystem::exists(q + "_Ct.dat"));
  EXPECT_TRUE(std::filesystem::exists(q + "_dep.dat"));
  // rs is missing too, since this case does not set FRAC_SUSP_OUTPUT ON as the first one did.
  for (const char* tag : {"Ctstar", "rs", "dzb"})
    EXPECT_FALSE(std::filesystem::exists(q + "_" + tag + ".dat")) << tag;
}

// The numbers of a text record after its time.
std::vector<double> numbers_after_time(const std::string& line) {
  // The first number is read as the time and dropped; the rest are gathered until the stream
  // fails.
  std::istringstream in(line);
  double t = 0.0, v = 0.0;
  in >> t;
  std::vector<double> r;
  while (in >> v) r.push_back(v);
  return r;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> l;
  std::istringstream in(text);
  std::string s;
  while (std::getline(in, s)) l.push_back(s);
  return l;
}

TEST(SedimentText, ObservationCellsWriteTheTransportAndOneBedLinePerClass) {
  SedCase sc(
      "Q_TRANS_OBS_CELLS_BEGIN\n3\n7\nQ_TRANS_OBS_CELLS_END\n"
      "BED_OBS_CELLS_BEGIN\n12\n7\nBED_OBS_CELLS_END\n");
  FlowModel& m = sc.m();
  // Makes the observation-cell files with their header lines before any record is written.
  obs_cell_files_init(m.output, sc.context(), m.clock, m.grid, sc.c.d);
  m.clock.time_sec = m.clock.time_sec_d = 0.0;
  m.clock.timehrs = 0.0;
  obs_cells_write(m.output, sc.fields(), m.clock, sc.c.d);
  // Cell 3 is wet and the bank cell is dry, so each record's two columns test both cases.
  const int c3 = sc.cell(3), bank = sc.cell(kBank), c12 = sc.cell(12);
  ASSERT_EQ(m.flow.iwet(bank), 0);
  auto record = [&](const char* var) {
    const auto l = lines_of(read_file(sc.c.file(std::string("case_") + var + ".txt")));
    EXPECT_EQ(l.size(), 2u) << var;
    // A short file returns an empty record, so the size assertions stop the test rather than index
    // past the end.
    return l.size() < 2 ? std::vector<double>{} : numbers_after_time(l[1]);
  };
  const OutputSediment& s = sc.sed;
  // The suspended concentration, 0 in a dry cell.
  const std::vector<double> csus = record("Csus");
  ASSERT_EQ(csus.size(), 2u);
  // The suspended concentration is the suspended fraction times the total, checked to a relative
  // 1e-4.
  EXPECT_NEAR(csus[0], (*s.fraction_suspended)(c3) * (*s.ct)(c3), 1e-4 * csus[0]);
  EXPECT_EQ(csus[1], 0.0);
  const std::vector<double> qx = record("qtx"), qy = record("qty");
  ASSERT_EQ(qx.size(), 2u);
  ASSERT_EQ(qy.size(), 2u);
  // The transport is written as it stands even in the dry cell, unlike the concentration.
  EXPECT_NEAR(qx[1], (*s.qtx)(bank), 1e-4 * std::abs(qx[1]));
  EXPECT_NEAR(qy[0], (*s.qty)(c3), 1e-4 * std::abs(qy[0]));
  // The salinity file is not made without salinity; the profiles file keeps its header only.
  EXPECT_FALSE(std::filesystem::exists(sc.c.file("case_sal.txt")));
  EXPECT_EQ(lines_of(read_file(sc.c.file("case_Csuspro.txt"))).size(), 1u);
  // Two classes: two lines with the same time, the shares of the mixing layer.
  const auto bed = lines_of(read_file(sc.c.file("case_bed.txt")));
  // Two classes give the header plus two bed lines.
  ASSERT_EQ(bed.size(), 3u);
  for (int k = 0; k < 2; ++k) {
    // Each line opens with a space and the time 0 in a width of 10 with 4 decimals.
    EXPECT_EQ(bed[static_cast<size_t>(k + 1)].substr(0, 11), " " + fort_f(0.0, 10, 4));
    const std::vector<double> v = numbers_after_time(bed[static_cast<size_t>(k + 1)]);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0], (*s.bed_fraction[static_cast<size_t>(k)])(c12), 1e-4);
    EXPECT_NEAR(v[1], (*s.bed_fraction[static_cast<size_t>(k)])(bank), 1e-4);
    // The two classes' shares at cell 12 add to 1, as make built them.
    EXPECT_NEAR(v[0] + (k == 0 ? (*s.bed_fraction[1])(c12) : (*s.bed_fraction[0])(c12)), 1.0, 1e-4);
  }
}

TEST(SedimentText, SavePointsOfTheSedimentAndMorphologyGroups) {
  SedCase sc(
      "SEDIMENT_OUTPUT_INTERVAL 0.5 hrs\nMORPH_OUTPUT_INTERVAL 0.5 hrs\n"
      "SAVE_POINT Bar 0 25.0 15.0 SEDIMENT MORPH\n"
      "SAVE_POINT Bank 0 15.0 15.0 SEDIMENT\n");
  FlowModel& m = sc.m();
  OutputContext ctx = sc.context();
  // The same angle goes to the context and to the output settings, and the transport below is
  // turned by it.
  ctx.grid_angle = 30.0;
  m.output.grid_angle = 30.0;
  m.output.save_point_groups[1].on = m.output.save_point_groups[4].on = true;
  save_point_init(m.output, ctx, m.clock, m.grid, sc.c.d);
  // The init keeps both groups on, so both points are placed in the grid.
  ASSERT_TRUE(m.output.save_point_groups[1].on);
  ASSERT_TRUE(m.output.save_point_groups[4].on);
  // 1800 s is 0.5 hrs, the one output time of the 0.5 hrs intervals.
  m.clock.time_sec = m.clock.time_sec_d = 1800.0;
  m.clock.timehrs = 0.5;
  save_point_write(m.output, sc.fields(), m.clock, sc.c.d);
  save_point_close(m.output, sc.c.d);
  // Takes the first line after the line holding "_TS_BEGIN", which is the single record written.
  auto record = [&](const char* var) {
    const std::string text = read_file(sc.c.file(std::string("case_") + var + ".sp"));
    const size_t at = text.find("_TS_BEGIN");
    const std::string rec = text.substr(text.find('\n', at) + 1);
    return rec.substr(0, rec.find('\n'));
  };
  const int i = sc.cell(8), bank = sc.cell(kBank);  // the cells of (25, 15) and (15, 15)
  ASSERT_EQ(m.flow.iwet(bank), 0);
  const OutputSediment& s = sc.sed;
  // The time, like each value, is written as a space plus a 1PE field 11 wide with 4 decimals.
  const std::string h = " " + fort_1pe(0.5, 11, 4);
  auto e = [](double v) { return " " + fort_1pe(v, 11, 4); };
  // The concentration is 0 at the dry bank point, while the diffusivity and beta keep their bank
  // values.
  EXPECT_EQ(record("susp_conc"), h + e((*s.fraction_suspended)(i) * (*s.ct)(i)) + e(0.0));
  EXPECT_EQ(record("susp_epsv"), h + e((*s.susp_epsv)(i)) + e((*s.susp_epsv)(bank)));
  EXPECT_EQ(record("susp_beta"), h + e((*s.susp_beta)(i)) + e((*s.susp_beta)(bank)));
  // The transport turned by the grid angle into the global frame.
  const double a = 30.0 * std::numbers::pi / 180.0, qx = (*s.qtx)(i), qy = (*s.qty)(i);
  const std::string trans = record("trans");
  // Only the first 36 characters are compared, which covers the time and the two turned
  // components.
  EXPECT_EQ(trans.substr(0, 3 * 12),
            h + e(qx * std::cos(a) - qy * std::sin(a)) + e(qx * std::sin(a) + qy * std::cos(a)))
      << trans;
  // The depth is 2.0 at the Bar point alone, since the Bank point lists only SEDIMENT.
  EXPECT_EQ(record("depth"), h + e(2.0));
  // Only Bar asked for MORPH, so the record holds one value after the time.
  EXPECT_EQ(record("morph"), h + e((*s.morph_change)(i)));
}

// The SED and BEDCOMP rows beyond the totals: the residual, the wave-induced transport, the marked
// percentiles ("D90" first), each layer's thickness and then its classes' shares, read back with
// the library's reader. Dry cells read -999 in the SED rows and keep their values in BEDCOMP.
TEST(SedimentDatasets, ResidualWaveTransportPercentilesAndLayersReadBack) {
  SedCase sc("THICKNESS_OUTPUT ON\nBED_FRAC_OUTPUT ON\n");
  FlowModel& m = sc.m();
  const int nd = m.grid.ncellsD;
  auto make = [&](auto value) -> const Array1<double>* {
    Array1<double>& a = sc.arrays.emplace_back(nd, 0.0);
    for (int i = 1; i <= nd; ++i) a(i) = value(i);
    return &a;
  };
  OutputSediment& s = sc.sed;
  s.conc_res = make([](int i) { return -1e-7 * i; });
  s.wave_q = make([](int i) { return 2e-5 * i; });
  s.wave_qx = make([](int i) { return 2e-5 * i * 0.6; });
  s.wave_qy = make([](int i) { return -2e-5 * i * 0.8; });
  // The marks are given with "D90" first, and each comes back under its own name.
  s.percentiles = {{"D90", make([](int i) { return 0.5 + 0.01 * i; })},
                   {"D16", make([](int i) { return 0.1 + 0.001 * i; })},
                   {"D 5", make([](int i) { return 0.05 + 0.001 * i; })}};
  for (int l = 1; l <= 2; ++l)
    s.layers.push_back({make([l](int i) { return 0.1 * l + 0.001 * i; }),
                        {make([l](int i) { return 0.2 * l + 0.001 * i; }),
                         make([l](int) { return 0.5 - 0.1 * l; })}});
  sc.sediment_times();
  m.clock.timehrs = 0.0;
  bool printed = false;
  output_global_datasets(m.output, sc.fields(), m.clock, sc.c.d, printed);
  const int bank = sc.cell(kBank);
  ASSERT_EQ(m.flow.iwet(bank), 0);
  const std::string label = m.output.simulation_label + "/";
  struct Row {
    int group;
    const char* name;
    const char* units;
    const Array1<double>* values;
    bool wet_only;
  };
  const OutputSediment::Layer& l1 = s.layers[0];
  const OutputSediment::Layer& l2 = s.layers[1];
  const Row rows[] = {{og_sed, "Conc_Res", "-", s.conc_res, true},
                      {og_sed, "Wave_Sed_Trans_Onshore", "m^2/s", s.wave_q, true},
                      {og_bedcomp, "D50", "mm", s.d50_mm, false},
                      {og_bedcomp, "D90", "mm", s.percentiles[0].values, false},
                      {og_bedcomp, "D16", "mm", s.percentiles[1].values, false},
                      {og_bedcomp, "D 5", "mm", s.percentiles[2].values, false},
                      {og_bedcomp, "Thickness (1)", "m", l1.thickness, false},
                      {og_bedcomp, "Fraction_01 (1)", "none", l1.fractions[0], false},
                      {og_bedcomp, "Fraction_02 (1)", "none", l1.fractions[1], false},
                      {og_bedcomp, "Thickness (2)", "m", l2.thickness, false},
                      {og_bedcomp, "Fraction_02 (2)", "none", l2.fractions[1], false}};
  for (const Row& r : rows) {
    const testing::Stored st = testing::read_stored(m.output.group(r.group).file, label + r.name);
    ASSERT_TRUE(st.found) << r.name;
    EXPECT_EQ(st.units, r.units) << r.name;
    ASSERT_EQ(st.rows.size(), 1u) << r.name;
    ASSERT_EQ(st.rows[0].size(), static_cast<size_t>(kNx * kNy)) << r.name;
    for (int n = 1; n <= kNx * kNy; ++n) {
      const int i = sc.cell(n);
      // SED rows read -999 at the dry bank; BEDCOMP rows keep the array's value there.
      const double want = r.wet_only && i == bank ? -999.0 : (*r.values)(i);
      // The relative tolerance is given 1e-12 more, so a value of 0 is still matched.
      EXPECT_NEAR(st.rows[0][static_cast<size_t>(n - 1)], want, 1e-6 * std::abs(want) + 1e-12)
          << r.name << " cell " << n;
    }
  }
  const testing::Stored v =
      testing::read_stored(m.output.group(og_sed).file, label + "Wave_Sed_Trans", true);
  ASSERT_EQ(v.rows.size(), 1u);
  const int c3 = sc.cell(3);
  // The vector row interleaves x and y per input cell, so input cell 3 begins at index 2 * 2.
  EXPECT_NEAR(v.rows[0][2 * 2], (*s.wave_qx)(c3), 1e-6 * (*s.wave_qx)(c3));
  // The tolerance is negated because the y component is negative, which keeps it positive.
  EXPECT_NEAR(v.rows[0][2 * 2 + 1], (*s.wave_qy)(c3), -1e-6 * (*s.wave_qy)(c3));

  // Without the switches, marks, debug mode or wave-induced transport: of these only "D50".
  SedCase plain("");
  plain.sediment_times();
  plain.m().clock.timehrs = 0.0;
  printed = false;
  output_global_datasets(plain.m().output, plain.fields(), plain.m().clock, plain.c.d, printed);
  const std::string plabel = plain.m().output.simulation_label + "/";
  // D50 is written even without the switches.
  EXPECT_TRUE(testing::read_stored(plain.m().output.group(og_bedcomp).file, plabel + "D50").found);
  for (const auto& [group, name] :
       {std::pair{og_sed, "Conc_Res"}, std::pair{og_sed, "Wave_Sed_Trans_Onshore"},
        std::pair{og_bedcomp, "D90"}, std::pair{og_bedcomp, "Thickness (1)"}})
    EXPECT_FALSE(testing::read_stored(plain.m().output.group(group).file, plabel + name).found)
        << name;
}

}  // namespace
}  // namespace kav
