// Global output files of an ADCIRC run: fort.63 (water level) and fort.64 (velocity).
#include <fmt/format.h>

#include <cmath>

#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "input/input.h"

namespace kav {

namespace {

constexpr double kLargeVelocity = 5.0;  // m/s; beyond it a parent velocity is suspect

// Status of a failed read: -1 the end of the file, 1 a value that is not a number.
constexpr int kEndOfFile = -1;
constexpr int kBadValue = 1;

// The time stamp line of the next record: its first number is the time in seconds.
void read_time_stamp(AdcircFile& f, const std::string& kind, double& timesec, Diag& d) {
  std::vector<std::string> v;
  int ierr = 0;
  if (!f.reader().read(1, v)) {
    ierr = kEndOfFile;
  } else if (!parse_real(v[0], timesec)) {
    ierr = kBadValue;
  }
  if (ierr == 0) return;
  diag_error(d, {"Could not read time stamp information in", "  ADCIRC " + kind + " file",
                 fmt::format("  timesec= {}", timesec), fmt::format("  ierr= {}", ierr),
                 "  File: " + f.file(), fmt::format("  Line: {}", f.reader().line_number())});
}

// A record for another grid would be read out of step with the file without a word.
void check_nodes(const AdcircFile& f, const std::string& kind, int num_nodes, Diag& d) {
  if (num_nodes == f.header_nodes()) return;
  diag_error(d, {"Number of nodes differs from the ADCIRC grid in", "  ADCIRC " + kind + " file",
                 "  File: " + f.file(), fmt::format("  Nodes in the file: {}", f.header_nodes()),
                 fmt::format("  Nodes of the grid: {}", num_nodes)});
}

}  // namespace

int adcirc_read_header(FreeFormatReader& in, const std::string& file, Diag& d) {
  std::vector<std::string> v;
  int nodes = 0;
  // Line 1 is the run's description; line 2 begins with the number of records and of nodes.
  if (!in.read(0, v) || !in.read(2, v) || in.line_number() != 2 || !parse_int(v[1], nodes) ||
      nodes < 1) {
    Lines l = {"Could not read header of ADCIRC file", "  File: " + file};
    if (v.size() == 2) l.push_back("  Number of nodes: " + v[1]);
    diag_error(d, l);
  }
  return nodes;
}

AdcircFile::AdcircFile(const std::string& file, Diag& d) : file_(file), in_(file), reader_(in_) {
  if (!file_exists(file) || !in_) diag_error(d, {"Could not find file: " + file});
  header_nodes_ = adcirc_read_header(reader_, file_, d);
}

void read_fort63(AdcircFile& f, int num_nodes, double& timesec, Array1<double>& wse, Diag& d) {
  const std::string kind = "fort.63";
  KAV_CHECK(wse.size() >= num_nodes);
  check_nodes(f, kind, num_nodes, d);
  read_time_stamp(f, kind, timesec, d);
  std::vector<std::string> v;
  const bool whole = f.reader().read(2 * static_cast<size_t>(num_nodes), v);
  std::vector<double> level(v.size() / 2 + 1, 0.0);
  for (size_t j = 0; j < v.size(); ++j) {
    int node = 0;
    const bool ok = j % 2 == 0 ? parse_int(v[j], node) : parse_real(v[j], level[j / 2]);
    if (!ok) {
      diag_error(
          d,
          {"Could not read water level data in", "  ADCIRC fort.63 file", "  File: " + f.file(),
           fmt::format("  k= {}  Line: {}  Value: {}", j / 2 + 1, f.reader().line_number(), v[j])});
    }
  }
  if (!whole) {
    diag_error(d, {"Could not read water level data in", "  ADCIRC fort.63 file",
                   "  File: " + f.file(), fmt::format("  k= {}  The file ends", v.size() / 2 + 1)});
  }
  for (int k = 1; k <= num_nodes; ++k) wse(k) = level[static_cast<size_t>(k - 1)];
}

void read_fort64(AdcircFile& f, int num_nodes, double& timesec, Array1<double>& un,
                 Array1<double>& vn, Diag& d) {
  const std::string kind = "fort.64";
  KAV_CHECK(un.size() >= num_nodes && vn.size() >= num_nodes);
  check_nodes(f, kind, num_nodes, d);
  read_time_stamp(f, kind, timesec, d);
  std::vector<std::string> v;
  for (int k = 1; k <= num_nodes; ++k) {
    int node = 0;
    int ierr = 0;
    if (!f.reader().read(3, v)) {
      ierr = kEndOfFile;
    } else if (!parse_int(v[0], node) || !parse_real(v[1], un(k)) || !parse_real(v[2], vn(k))) {
      ierr = kBadValue;
    }
    if (ierr != 0) {
      diag_error(d, {"Could not read velocity data in", "  ADCIRC fort.64 file",
                     fmt::format("  k= {}", k), fmt::format("  ierr= {}", ierr),
                     "  File: " + f.file(), fmt::format("  Line: {}", f.reader().line_number())});
    }
    if (std::fabs(un(k)) > kLargeVelocity || std::fabs(vn(k)) > kLargeVelocity) {
      diag_warning(
          d, {"Large velocities found in ", "  ADCIRC fort.64 file", fmt::format("  k= {}", k),
              fmt::format("  un(k)= {}", un(k)), fmt::format("  vn(k)= {}", vn(k))});
    }
  }
}

}  // namespace kav
