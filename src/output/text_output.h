#pragma once
// Text output writers: TSD time series, and the SUPER ASCII files (the "_sol.sup" index and one
// ASCII dataset file per output field, growing by a time step at each output).
#include <span>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/diag.h"

namespace kav {

// Starts a TSD file anew: the line TIME_SERIES and the header (quoted label and name, nval + 1
// columns, nrow rows, the reference date of the day count ref_julian in quotes).
void write_tsd_header(const std::string& file, const std::string& series_label,
                      const std::string& series_name, int nval, int nrow, double ref_julian,
                      Diag& d);
// Appends one row to an existing TSD file: the time (F13.3), a blank and the values (F11.4
// each), at most 10,000 values to a line.
void write_tsd_record(const std::string& file, double time, std::span<const double> values,
                      Diag& d);
// A whole series into an existing TSD file: with index 1 (or below) the file is started anew with
// the header of write_tsd_header (row count 0, so that the reader takes every row to the end of
// the file), and with index below 1 nothing more is written; with index above 1 the rows are
// appended. Rows 1 to max(nrow, 1): times(i) (seconds after the reference date), then
// values(i, 1..nval), in free form with full precision, one line a row. A missing file, or arrays
// that hold fewer rows or values than the counts, stop the run.
void write_tsd_series(const std::string& file, const std::string& series_label, int index,
                      const std::string& series_name, int nval, int nrow, double ref_julian,
                      const Array1<double>& times, const Array2<double>& values, Diag& d);

// Where the SUPER ASCII files go and what they hold.
struct SuperAscii {
  std::string prefix;         // the control file's directory and base name
  int npoints = 0;            // points of a dataset: ncells, or ncellsD in debug mode
  double time_ref_out = 0.0;  // day count of the run's start (RT_JULIAN)
  double grid_angle = 0.0;    // degrees; vectors are written in the global frame
  // When set, the writers only add the name of the dataset file they would write to it.
  std::vector<std::string>* claimed = nullptr;
};

// Creates the index prefix + "_sol.sup" (its SUPER and SCAT2D lines), replacing an old one;
// with keep_listed (a continued run, which appends to the dataset files) the old one's DATA
// lines stay.
void super_files_init(const std::string& prefix, Diag& d, bool keep_listed = false);
// At a hot start: the time steps later than restart_time (hours) cut off every dataset file the
// index lists, in place, from the first one later or a last line that a kill cut short on, so
// that the continued run writes each once and every step up to restart_time stays as written; a
// file that the cut or a stop left without its closing ENDDS line gets it again.
void super_files_restart(const std::string& prefix, double restart_time, Diag& d);
// The dataset files a run writes (`files`), before it writes any: a cold start removes those an
// earlier run left, each begun anew at its first time; a continued run cuts each that the index
// does not list (a run stopped after it began the file, before it listed it) as
// super_files_restart cuts the listed ones, and lists it.
void super_files_claim(const std::string& prefix, const std::vector<std::string>& files,
                       bool cold_start, double restart_time, Diag& d);
// The SUPER ASCII files of a prefix as they stand: the index, the ".xy" file and every dataset
// file the index lists (none when there is no index).
std::vector<std::string> super_files_listed(const std::string& prefix);

// Writes the point file prefix + ".xy" anew: the set's name and the first npoints cells, from the
// last to the first, each with its id and its centre turned by the grid angle (degrees) and moved
// to the origin.
void write_super_xy(const std::string& prefix, const std::string& set_name, const Array1<double>& x,
                    const Array1<double>& y, int npoints, double grid_angle, double origin_x,
                    double origin_y, Diag& d);

// Adds the time step timehrs (hours) of a cell field to the dataset file
// prefix + "_" + tag + ".dat": at time 0, or when the file is missing, the file is written anew
// and listed once in the index (the index created when missing); later outputs replace the
// file's closing ENDDS line by the new step and ENDDS (a cold start's first output into a file an
// earlier run left finds it removed: super_files_claim). A value that is not a number is written
// as -999. With `claimed` set in `s`, only the file's name is added to it.
void write_ascii_scal(const SuperAscii& s, double timehrs, const std::string& name,
                      const std::string& tag, const Array1<double>& values, Diag& d);
void write_ascii_vec(const SuperAscii& s, double timehrs, const std::string& name,
                     const std::string& tag, const Array1<double>& ucomp,
                     const Array1<double>& vcomp, Diag& d);

}  // namespace kav
