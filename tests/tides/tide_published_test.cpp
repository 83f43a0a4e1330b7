// The astronomy against published yearly tables: the node factors (middle of each year) and
// equilibrium arguments (start of each year, Greenwich) of the free harmonics database that
// Debian ships for XTide (package xtide-data, a TCD file), dumped to text by restore_tide_db
// (package tcd-utils). Those tables come from David Flater's congen, which follows
// Schureman's Manual of Harmonic Analysis and Prediction of Tides, an independent
// implementation of the same astronomy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/captured_diag.h"
#include "support/temp_dir.h"
#include "tides/tides.h"

namespace kav {
namespace {

namespace fs = std::filesystem;
using testing::CapturedDiag;
using testing::TempDir;

std::string find_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const fs::path p = fs::path(dir.empty() ? "." : dir) / program;
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

std::string find_tcd_file() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/share/xtide", ec))
    if (e.path().extension() == ".tcd") return e.path().string();
  return {};
}

struct Published {
  int first_year = 0;
  int years = 0;
  std::map<std::string, std::vector<double>> args, factors;  // by constituent name
};

// The dump's congen part: the constituent count, the names with speeds, the first year, then
// a table of arguments and one of node factors, each as a year count followed by every
// constituent's name and one value per year, and "*END*".
Published read_dump(const std::string& file) {
  std::ifstream in(file);
  std::stringstream tokens;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("End congen output") != std::string::npos) break;
    if (!line.empty() && line[0] == '#') continue;
    tokens << line << '\n';
  }
  Published p;
  int ncons = 0;
  tokens >> ncons;
  std::vector<std::string> names(static_cast<size_t>(ncons));
  for (auto& n : names) {
    double speed;
    tokens >> n >> speed;
  }
  tokens >> p.first_year;
  for (auto* table : {&p.args, &p.factors}) {
    tokens >> p.years;
    for (const auto& n : names) {
      std::string name;
      tokens >> name;
      EXPECT_EQ(name, n);
      auto& values = (*table)[name];
      values.resize(static_cast<size_t>(p.years));
      for (double& v : values) tokens >> v;
    }
    std::string end;
    tokens >> end;
    EXPECT_EQ(end, "*END*");
  }
  EXPECT_TRUE(static_cast<bool>(tokens)) << "dump ended early: " << file;
  return p;
}

double published_arg_diff(double a, double b) {
  return std::abs(std::fmod(a - b + 540.0, 360.0) - 180.0);
}

TEST(TidePublished, YearlyFactorsAndArgumentsMatchXTideTables) {
  const std::string tool = find_on_path("restore_tide_db");
  if (tool.empty()) GTEST_SKIP() << "restore_tide_db not found (Debian package tcd-utils)";
  const std::string tcd = find_tcd_file();
  if (tcd.empty()) GTEST_SKIP() << "no TCD file in /usr/share/xtide (Debian package xtide-data)";

  TempDir tmp;
  // The tool appends ".txt" (and ".xml") to the name it is given.
  const std::string cmd =
      "\"" + tool + "\" \"" + tcd + "\" \"" + tmp.file("harmonics") + "\" >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const Published pub = read_dump(tmp.file("harmonics.txt"));
  ASSERT_LE(pub.first_year, 1850);
  ASSERT_GE(pub.first_year + pub.years - 1, 2050);

  Array1<std::string> names(tide_ncons);
  for (int k = 1; k <= tide_ncons; ++k) names(k) = std::string(tide_run_name(k));
  CapturedDiag c;
  double worst_f = 0, worst_v = 0;
  std::string worst_f_at, worst_v_at;
  for (int year = 1850; year <= 2050; ++year) {
    Array1<double> speeds, f, v;
    tide_run_factors(c.d, year, 1, 1, 0.0, 365.0, names, speeds, f, v);
    const auto row = static_cast<size_t>(year - pub.first_year);
    for (int k = 1; k <= tide_ncons; ++k) {
      const std::string name(tide_constituent(k).name);
      ASSERT_TRUE(pub.factors.count(name)) << name;
      const double df = std::abs(f(k) - pub.factors.at(name)[row]);
      const double dv = published_arg_diff(v(k), pub.args.at(name)[row]);
      // M1 and L2 carry the factor 1 by the table's rule; MSF carries no nodal phase here;
      // M1's argument is defined differently from table to table.
      if (name != "M1" && name != "L2") {
        EXPECT_LE(df, 0.002) << name << " factor " << year << ": " << f(k);
        if (df > worst_f) worst_f = df, worst_f_at = name + " " + std::to_string(year);
      }
      if (name != "MSF" && name != "M1") {
        EXPECT_LE(dv, 0.15) << name << " argument " << year << ": " << v(k);
        if (dv > worst_v) worst_v = dv, worst_v_at = name + " " + std::to_string(year);
      }
    }
  }
  RecordProperty("worst_factor", worst_f_at);
  RecordProperty("worst_argument", worst_v_at);
  std::cout << "largest differences: factor " << worst_f << " (" << worst_f_at << "), argument "
            << worst_v << " deg (" << worst_v_at << ")\n";
}

}  // namespace
}  // namespace kav
