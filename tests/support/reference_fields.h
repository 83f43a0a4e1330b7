#pragma once
// Stored reference fields of the to-the-bit tests: per case a line "case <name> <count>", then
// the values, one a line, at 17 significant digits so that they read back to the same bits.
#include <fmt/format.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace kav::testing {

inline std::map<std::string, std::vector<double>> read_reference(const std::string& file) {
  std::map<std::string, std::vector<double>> ref;
  std::ifstream in(file);
  std::string tag, name;
  size_t count = 0;
  while (in >> tag >> name >> count && tag == "case") {
    std::vector<double>& v = ref[name];
    v.resize(count);
    for (double& x : v) in >> x;
  }
  return ref;
}

// One case appended to a reference file being written.
inline void write_reference_case(std::ofstream& out, const std::string& name,
                                 const std::vector<double>& v) {
  out << "case " << name << ' ' << v.size() << '\n';
  for (double x : v) out << fmt::format("{:.17g}\n", x);
}

}  // namespace kav::testing
