#pragma once
// A dataset of a model data file read back as stored: its units, times and rows (pairs for a
// vector), with the library's own reader.
#include <string>
#include <vector>

#include "kora/kora.h"

namespace kav::testing {

// One dataset of a model data file as stored: its times and its rows (pairs for a vector).
struct Stored {
  bool found = false;
  std::string units;
  std::vector<double> times;
  std::vector<std::vector<double>> rows;
};

inline Stored read_stored(const std::string& file, const std::string& path, bool vector = false) {
  Stored r;
  kora_id f = -1, g = -1;
  kr_status st = 0;
  if (kr_open_file(file, true, f, st) < 0) return r;
  if (kr_open_group(f, path, g, st) >= 0) {
    r.found = true;
    int n = 0, nv = 0;
    kr_get_dataset_num_times(g, n, st);
    kr_get_dataset_num_values(g, nv);
    kr_get_dataset_units(g, r.units);
    r.times.assign(static_cast<size_t>(n), 0.0);
    kr_get_dataset_times(g, n, r.times.data(), st);
    for (int k = 1; k <= n; ++k) {
      std::vector<double> row(static_cast<size_t>(vector ? 2 * nv : nv));
      if (vector)
        kr_read_vector_values_timestep(g, k, nv, 2, row.data(), st);
      else
        kr_read_scalar_values_timestep(g, k, nv, row.data(), st);
      r.rows.push_back(row);
    }
    kr_close_group(g, st);
  }
  kr_close_file(f, st);
  return r;
}

}  // namespace kav::testing
