// The built-in yearly table: its telling rows, its constant columns, years outside it, and
// that the committed table is what its generator writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/captured_diag.h"
#include "support/temp_dir.h"
#include "tides/tides.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::TempDir;

// Holds the five parallel 1-based arrays that tide_const_table fills for one year. The at method
// searches names linearly. On a missing name it records a non-fatal failure and returns 1, so the
// calling test goes on with a valid index instead of reading out of range.
struct Table {
  Array1<std::string> names;
  Array1<double> speeds;
  Array1<int> species;
  Array1<double> f, v;
  explicit Table(int year) { tide_const_table(year, names, speeds, species, f, v); }
  int at(std::string_view name) const {
    for (int k = 1; k <= names.size(); ++k)
      if (names(k) == name) return k;
    ADD_FAILURE() << "no constituent " << name;
    return 1;
  }
};

// Published values of the table (factor, argument in degrees).
struct Telling {
  int year;
  const char* name;
  double f, v;
};
// Every listed year has the same six constituents, which lets each row be checked both against the
// table and against the astronomy.
const Telling kTelling[] = {
    {1850, "M2", 1.031, 300.07}, {1850, "S2", 1.000, 0.00},    {1850, "N2", 1.031, 270.326},
    {1850, "K1", 0.907, 4.66},   {1850, "O1", 0.849, 298.422}, {1850, "K2", 0.788, 190.16},
    {1950, "M2", 0.964, 70.94},  {1950, "S2", 1.000, 0.00},    {1950, "N2", 0.964, 215.40},
    {1950, "K1", 1.111, 8.47},   {1950, "O1", 1.180, 63.12},   {1950, "K2", 1.310, 196.73},
    {2000, "M2", 1.022, 134.71}, {2000, "S2", 1.000, 0.00},    {2000, "N2", 1.022, 6.27},
    {2000, "K1", 0.944, 2.06},   {2000, "O1", 0.908, 136.61},  {2000, "K2", 0.855, 184.78},
    {2014, "M2", 1.031, 10.68},  {2014, "S2", 1.000, 0.00},    {2014, "N2", 1.031, 27.87},
    {2014, "K1", 0.908, 16.27},  {2014, "O1", 0.850, 351.37},  {2014, "K2", 0.790, 211.71},
    {2050, "M2", 1.020, 178.97}, {2050, "S2", 1.000, 0.00},    {2050, "N2", 1.020, 124.57},
    {2050, "K1", 0.950, 18.98},  {2050, "O1", 0.918, 155.95},  {2050, "K2", 0.867, 217.37},
};

// Gives the angular distance in degrees between two arguments, in [0, 180]. Adding 540 keeps the
// fmod operand positive for differences above -540. Example: a = 359, b = 1 gives fmod(898, 360) =
// 178, minus 180 is -2, so the result is 2.
double arg_diff(double a, double b) {
  double d = std::fmod(a - b + 540.0, 360.0) - 180.0;
  return std::abs(d);
}

TEST(TideConstTable, TellingRows) {
  for (const auto& t : kTelling) {
    const Table tab(t.year);
    const int k = tab.at(t.name);
    // The table stores three decimals, so a published factor must match it almost exactly. The
    // argument is allowed 0.015 degrees.
    EXPECT_NEAR(tab.f(k), t.f, 1e-9) << t.name << " " << t.year;
    EXPECT_LE(arg_diff(tab.v(k), t.v), 0.015) << t.name << " " << t.year << ": " << tab.v(k);
  }
}

// The astronomy itself, unrounded, gives the same rows.
TEST(TideConstTable, TellingRowsFromTheAstronomy) {
  CapturedDiag c;
  for (const auto& t : kTelling) {
    Array1<std::string> names(1);
    names(1) = t.name;
    Array1<double> s, f, v;
    tide_run_factors(c.d, t.year, 1, 1, 0.0, 0.0, names, s, f, v);
    // The astronomy is not rounded, so the factor may differ by up to half of the table's last
    // decimal (0.0005).
    EXPECT_NEAR(f(1), t.f, 0.0005 + 1e-9) << t.name << " " << t.year;
    EXPECT_LE(arg_diff(v(1), t.v), 0.015) << t.name << " " << t.year << ": " << v(1);
  }
}

TEST(TideConstTable, ConstantColumnsRangesAndExtremes) {
  // Starting at 10 and 0 lets the first factor replace both bounds. The strict comparisons below
  // keep the earliest year and lowest index on ties.
  double fmin = 10, fmax = 0;
  int ymin = 0, ymax = 0;
  std::string nmin, nmax;
  for (int year = 1850; year <= 2050; ++year) {
    const Table tab(year);
    for (const char* name : {"S2", "S4", "S6", "S1", "M1", "SSA", "SA", "T2", "R2", "P1", "L2"})
      EXPECT_EQ(tab.f(tab.at(name)), 1.0) << name << " " << year;
    for (const char* name : {"S2", "S4", "S6"}) EXPECT_EQ(tab.v(tab.at(name)), 0.0) << name;
    EXPECT_EQ(tab.v(tab.at("S1")), 180.0) << year;
    for (int k = 1; k <= tide_ncons; ++k) {
      EXPECT_GE(tab.v(k), 0.0) << tab.names(k) << " " << year;
      EXPECT_LT(tab.v(k), 360.0) << tab.names(k) << " " << year;
      // Three decimals exactly.
      EXPECT_NEAR(tab.f(k) * 1000.0, std::round(tab.f(k) * 1000.0), 1e-6);
      EXPECT_NEAR(tab.v(k) * 1000.0, std::round(tab.v(k) * 1000.0), 1e-6);
      if (tab.f(k) < fmin) fmin = tab.f(k), ymin = year, nmin = tab.names(k);
      if (tab.f(k) > fmax) fmax = tab.f(k), ymax = year, nmax = tab.names(k);
    }
  }
  // Both extremes belong to OO1, so any change to its factor formula or rounding shows up here.
  EXPECT_EQ(fmin, 0.485);
  EXPECT_EQ(nmin, "OO1");
  EXPECT_EQ(ymin, 1867);
  EXPECT_EQ(fmax, 1.780);
  EXPECT_EQ(nmax, "OO1");
  EXPECT_EQ(ymax, 1932);
}

TEST(TideConstTable, YearsOutsideTheTable) {
  // The years just past each end of the 1850 to 2050 range take factor 1 and argument 0. Names,
  // speeds and species are still filled.
  for (int year : {1849, 2051}) {
    const Table tab(year);
    ASSERT_EQ(tab.names.size(), tide_ncons);
    for (int k = 1; k <= tide_ncons; ++k) {
      EXPECT_EQ(tab.f(k), 1.0);
      EXPECT_EQ(tab.v(k), 0.0);
    }
    EXPECT_EQ(tab.names(1), "M2");
    EXPECT_EQ(tab.speeds(1), 28.984104);
    EXPECT_EQ(tab.species(1), 2);
    EXPECT_EQ(tab.names(16), "LDA2");
    EXPECT_EQ(tab.names(37), "MS4");
    EXPECT_EQ(tab.speeds(37), 58.984104);
    EXPECT_EQ(tab.species(36), 8);
    EXPECT_EQ(tab.species(22), 0);
  }
}

TEST(TideConstTable, RepeatedCallsAgree) {
  // Two tables for the same year must agree in every column. A different year computed between
  // them must not change a later result.
  const Table a(1932), b(1932);
  EXPECT_EQ(a.names, b.names);
  EXPECT_EQ(a.speeds, b.speeds);
  EXPECT_EQ(a.species, b.species);
  EXPECT_EQ(a.f, b.f);
  EXPECT_EQ(a.v, b.v);
  // A call for another year in between leaves nothing behind.
  const Table other(1867);
  const Table c(1932);
  EXPECT_EQ(a.f, c.f);
  EXPECT_EQ(a.v, c.v);
}

// Longer caller arrays keep their size; only the first 37 entries are filled.
TEST(TideConstTable, LongerArraysKeepTheirSize) {
  // Sentinel values in the extra slots show whether the call resized the arrays or wrote past
  // entry 37.
  Array1<std::string> names(40, "x");
  Array1<double> speeds(40, -1.0), f(40, -1.0), v(40, -1.0);
  Array1<int> species(40, -1);
  tide_const_table(2000, names, speeds, species, f, v);
  EXPECT_EQ(names.size(), 40);
  EXPECT_EQ(names(37), "MS4");
  EXPECT_EQ(names(38), "x");
  EXPECT_EQ(f(38), -1.0);
}

TEST(TideTables, CommittedTablesEqualGeneratorOutput) {
  TempDir tmp;
  const std::string out = tmp.file("tide_tables.cpp");
  // Both paths are quoted so that directories containing spaces still form one argument each.
  const std::string cmd = std::string("\"") + TIDE_TABLE_GEN_PATH + "\" \"" + out + "\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string generated = testing::read_file(out);
  const std::string committed =
      testing::read_file(std::string(KAV_SOURCE_DIR) + "/src/tides/tide_tables.cpp");
  // Checked separately so that two empty files do not pass as equal.
  ASSERT_FALSE(generated.empty());
  EXPECT_TRUE(generated == committed)
      << "src/tides/tide_tables.cpp is stale: cmake --build build --target tide_tables";
}

}  // namespace
}  // namespace kav
