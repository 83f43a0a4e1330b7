#pragma once
// What the program's screen says of each flow step: the last outer iteration of every attempt
// and the water balance lines.
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kav::testing {

// The last outer iteration of every attempt at a step: the one the convergence writes, or the
// budget's.
inline std::vector<int> last_iterations(const std::string& screen) {
  std::vector<int> last;
  std::istringstream lines(screen);
  const std::regex iter_line(R"(^ +([0-9]+) +[-+0-9.E]+ +[-+0-9.E]+ +[-+0-9.E]+ *$)");
  for (std::string l; std::getline(lines, l);) {
    std::smatch mm;
    if (l.rfind("ntime=", 0) == 0) last.push_back(0);
    if (!last.empty() && std::regex_match(l, mm, iter_line)) last.back() = std::stoi(mm[1].str());
  }
  return last;
}

// Every step's balance line of the kind given ("Current" or "Cumulative"), in percent.
inline std::vector<double> mass_errors(const std::string& screen,
                                       const std::string& kind = "Current") {
  const std::regex line(kind + " Water Percent Mass Error: +([-+0-9.E]+)");
  std::vector<double> errors;
  for (auto it = std::sregex_iterator(screen.begin(), screen.end(), line);
       it != std::sregex_iterator(); ++it) {
    errors.push_back(std::stod((*it)[1].str()));
  }
  return errors;
}

// The cumulative balance at the end of the run (%); NaN when the run wrote none.
inline double last_cumulative_error(const std::string& screen) {
  const std::vector<double> e = mass_errors(screen, "Cumulative");
  return e.empty() ? NAN : e.back();
}

}  // namespace kav::testing
