#pragma once
// A message written at most once per subject (a boundary string, say) and time step: the
// repeats within a step are counted, for one line at the end of the run.
#include <algorithm>
#include <vector>

namespace kav {

struct OncePerStep {
  std::vector<char> written;  // by subject (0-based): written in this step
  long long repeats = 0;      // the messages not written, over the run

  // True the first time a subject asks in a time step; later asks in the step are counted.
  bool first(int subject) {
    if (subject < 0) return true;
    const auto s = static_cast<size_t>(subject);
    if (written.size() <= s) written.resize(s + 1, 0);
    if (written[s] != 0) {
      ++repeats;
      return false;
    }
    written[s] = 1;
    return true;
  }
  void new_step() { std::fill(written.begin(), written.end(), 0); }
};

}  // namespace kav
