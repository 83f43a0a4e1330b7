// The thread count of a flow step on a shared machine.
#include "numerics/thread_share.h"

#include <omp.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace kav {

namespace {

// The state letter of a task's stat line: after the command name in parentheses, which may
// itself hold blanks and parentheses.
char task_state(const std::filesystem::path& stat) {
  std::ifstream in(stat);
  std::string line;
  if (!std::getline(in, line)) return '?';
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

}  // namespace

bool team_fixed() {
  const char* v = std::getenv("OMP_DYNAMIC");
  if (v == nullptr) return false;
  std::string s(v);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s == "false" || s == "0" || s == "no";
}

int runnable_elsewhere() {
  // The fourth field of /proc/loadavg: runnable tasks/all tasks.
  std::ifstream in("/proc/loadavg");
  double l1 = 0.0, l5 = 0.0, l15 = 0.0;
  std::string tasks;
  if (!(in >> l1 >> l5 >> l15 >> tasks)) return -1;
  const size_t slash = tasks.find('/');
  if (slash == 0 || slash == std::string::npos) return -1;
  int all = 0;
  try {
    all = std::stoi(tasks.substr(0, slash));
  } catch (const std::exception&) {
    return -1;
  }
  int own = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end;
       it.increment(ec))
    if (task_state(it->path() / "stat") == 'R') ++own;
  // The caller itself runs: at least one of the count is its own.
  return std::max(0, all - std::max(own, 1));
}

int share_threads(ThreadShare& share, int cores, int busy_now, int requested) {
  if (requested <= 1 || busy_now < 0) return std::max(requested, 1);
  if (!share.started) std::fill(std::begin(share.recent), std::end(share.recent), busy_now);
  share.started = true;
  share.recent[share.next] = busy_now;
  share.next = (share.next + 1) % ThreadShare::kSamples;
  // Other work seen at each of the last steps: the least of the counts has held throughout.
  const int busy = *std::min_element(std::begin(share.recent), std::end(share.recent));
  return std::clamp(cores - busy, 1, requested);
}

int step_threads(ThreadShare& share, int requested) {
  if (requested <= 1 || team_fixed()) return std::max(requested, 1);
  return share_threads(share, omp_get_num_procs(), runnable_elsewhere(), requested);
}

}  // namespace kav
