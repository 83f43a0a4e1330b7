#pragma once
// Readers of the data files that the control file names: XYS curves, TSD time series, ASCII
// dataset files, time-step datasets and one-dimensional arrays of model data files, and the
// global output files of an ADCIRC run.
//
// Every reader takes a file path and returns its data, or stops the run through diag_error
// (FatalError) with a message naming the file, the line or dataset and the value; none returns
// partly read data. Reals are double; the files' single-precision numbers are widened.
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/diag.h"
#include "grid/grid.h"
#include "input/free_format.h"

namespace kav {

// ---- XYS curves ----

// x (the time in hours of the run's clock) and y of each point, in file order.
struct XysCurve {
  int npts = 0;
  Array1<double> xval;
  Array1<double> yval;
};

// Line 1: a keyword (not examined), an identifier and the number of points; then the 2 npts
// numbers x1 y1 x2 y2 ... from line 2 on, however they are spread over the lines.
XysCurve read_xys(const std::string& file, Diag& d);

// ---- TSD time series ----

struct TsdSeries {
  std::string series_label;
  std::string series_name;
  int nval = 0;  // value columns (the header's columns less the time column)
  int nrow = 0;
  double ref_julian = 0.0;  // the reference date as a day count (cal2julian)
  Array1<double> times;     // seconds after the reference date
  Array2<double> values;    // values(i, j): row i, value column j
};

// An optional line TIME_SERIES, the header (label, name, columns, rows, "MM/DD/YYYY hh:mm:ss"),
// then one row per time, each beginning on a new line. A header row count of 0 reads rows to the
// end of the file. An unquoted date is taken as its date and time words.
TsdSeries read_tsd(const std::string& file, Diag& d);

// ---- ASCII dataset files ----

// One dataset block (BEGSCL: one component per point, BEGVEC: two), its time steps in order.
struct AsciiDataset {
  std::string name;  // at most 50 characters
  int objtype = 0;
  int nd = 0;  // points per time step
  int nc = 0;  // cells, as the file says
  int nt = 0;  // time steps read
  bool has_reftime = false;
  double rt_julian = -1.0;
  int istat = 0;                      // status of the TS cards (all alike)
  Array1<double> times;               // time of each step, in timeunits
  std::string timeunits = "seconds";  // at most 10 characters
  int ncomp = 1;
  Array1<int> active;     // nd flags per step, only when the status is 1
  Array1<double> values;  // point fastest, then component, then step

  double value(int i, int c, int k) const { return values(i + nd * ((c - 1) + ncomp * (k - 1))); }
  int flag(int i, int k) const { return active(i + nd * (k - 1)); }
};

// The scalar and the vector datasets of a file, each list in file order.
struct AsciiDatasets {
  std::vector<AsciiDataset> scal;
  std::vector<AsciiDataset> vec;
};

// Reads every block of the file (DATASET, OBJTYPE, BEGSCL/BEGVEC ... ENDDS). Inside a block,
// anything that cannot be read is fatal with "Problem reading scalar dataset: " or "Problem
// reading vector dataset: ", the name and what went wrong; outside, reading ends quietly.
AsciiDatasets read_dataset_ascii(const std::string& file, Diag& d);

// Every block of the file, scalar and vector alike, in one list in file order (each record's
// ncomp says its kind); a block that cannot be read is fatal with "Problem reading dataset: "
// and its name.
std::vector<AsciiDataset> read_dataset_ascii_list(const std::string& file, Diag& d);

// One block from the line after its BEGSCL (ncomp 1) or BEGVEC (ncomp 2) line to its ENDDS
// line, appended to `list`. `kind` names the block in the fatal message ("scalar " or
// "vector ").
void read_ascii_block(FreeFormatReader& in, int ncomp, const std::string& kind,
                      std::vector<AsciiDataset>& list, Diag& d);

// ---- Time-step datasets of model data files ----
//
// A dataset group at `path` in `file` with one row per time step of ncellsfull values (on a
// mesh: one per node), or ncellsfull pairs for a vector. The row is placed on the active cells:
// on a mesh each cell takes the mean of its nodes, otherwise the value of its input-grid cell.
// Entries beyond the active cells (dummy cells) keep the caller's values. A row longer than the
// grid is read up to ncellsfull values with a warning; a shorter one cannot be read.
// Each returns the status of its last library call (0 or more), or the code given below.

// Time step 1. A file or dataset that cannot be opened is fatal. read_kora_scal returns -1,
// values untouched, when the row cannot be read after that, and the caller names the data it
// wanted; read_kora_scal_or_stop and read_kora_vec stop the run there too.
int read_kora_scal(const GridGeometry& g, const std::string& file, const std::string& path,
                   Array1<double>& values, Diag& d);
int read_kora_scal_or_stop(const GridGeometry& g, const std::string& file,
                           const std::string& path, Array1<double>& values, Diag& d);
int read_kora_vec(const GridGeometry& g, const std::string& file, const std::string& path,
                  Array1<double>& u, Array1<double>& v, Diag& d);

// Time step `step` and its time. -2 silently when the dataset is missing; 3 with a warning when
// the step cannot be read, time and values untouched; a time that cannot be read is -999 with a
// warning, the values still delivered.
int read_kora_scal_step(const GridGeometry& g, const std::string& file, const std::string& path,
                        int step, double& time, Array1<double>& values, Diag& d);
int read_kora_vec_step(const GridGeometry& g, const std::string& file, const std::string& path,
                       int step, double& time, Array1<double>& u, Array1<double>& v, Diag& d);

// The last time step, the number of steps, its time and the reference time. -2 silently when the
// dataset is missing; a row that cannot be read is fatal; a time or reference time that cannot
// be read is -999 with a warning.
int read_kora_scal_last(const GridGeometry& g, const std::string& file, const std::string& path,
                        int& ntimes, Array1<double>& values, double& reftime, double& time,
                        Diag& d);
int read_kora_vec_last(const GridGeometry& g, const std::string& file, const std::string& path,
                       int& ntimes, Array1<double>& u, Array1<double>& v, double& reftime,
                       double& time, Diag& d);
// The step nearest to `time` (in the dataset's unit; of equally near steps the first) and the
// reference time. -2 silently when the dataset is missing; a warning "Could not find time: " when
// no step lies within 0.001 of it (the nearest is read all the same); a row that cannot be read
// is fatal; times that cannot be read give a warning and the first step.
int read_kora_scal_time(const GridGeometry& g, const std::string& file, const std::string& path,
                        double time, Array1<double>& values, double& reftime, Diag& d);
int read_kora_vec_time(const GridGeometry& g, const std::string& file, const std::string& path,
                       double time, Array1<double>& u, Array1<double>& v, double& reftime,
                       Diag& d);
// The same for a water level: on a mesh a cell takes the mean of its nodes that hold water
// (interp_node2cell_level).
int read_kora_level_last(const GridGeometry& g, const std::string& file, const std::string& path,
                         int& ntimes, Array1<double>& values, double& reftime, double& time,
                         Diag& d);

// The last time step of a dataset whose rows hold one value (b null) or one pair per active
// cell, cells 1 to n in order, and its time. -2 silently when the dataset is missing; a row of
// another length is fatal ("Invalid initial conditions size"), as is one that cannot be read.
int read_kora_cells_last(const std::string& file, const std::string& path, int n, int& ntimes,
                         Array1<double>& a, Array1<double>* b, double& time, Diag& d);

// The one-dimensional array `name` of the group `group` (a curve such as "Times" or "Flow").
// Fatal, naming the file, group and array, when it cannot be read.
Array1<double> read_kora_series(const std::string& file, const std::string& group,
                                const std::string& name, Diag& d);
// The one-dimensional real array `name` of a group already open (`group` a model data file
// handle): false when it cannot be read or its length is not n (n < 0: any length). The one
// reader of such arrays; the callers word their own messages.
bool read_kora_array(std::int64_t group, const std::string& name, int n, Array1<double>& out);

// ---- ADCIRC global output (fort.63 water level, fort.64 velocity) ----

// An ADCIRC output file open for reading its time records in order. Opening reads the two
// header lines; the node count of the second is the count every record must have.
class AdcircFile {
 public:
  // "Could not find file: " when missing; an unreadable header is fatal.
  AdcircFile(const std::string& file, Diag& d);
  AdcircFile(const AdcircFile&) = delete;
  AdcircFile& operator=(const AdcircFile&) = delete;

  const std::string& file() const { return file_; }
  int header_nodes() const { return header_nodes_; }
  FreeFormatReader& reader() { return reader_; }

 private:
  std::string file_;
  std::ifstream in_;
  FreeFormatReader reader_;
  int header_nodes_ = 0;
};

// Reads the two header lines and returns the node count (the second value of line 2).
int adcirc_read_header(FreeFormatReader& in, const std::string& file, Diag& d);

// The next record: its time in seconds and the water level of every node (position k takes the
// k-th pair, whatever node number the file gives). num_nodes must be the header's count. Any
// failure is fatal.
void read_fort63(AdcircFile& f, int num_nodes, double& timesec, Array1<double>& wse, Diag& d);
// The same for the two velocity components; a component beyond 5 in magnitude warns once for
// its node.
void read_fort64(AdcircFile& f, int num_nodes, double& timesec, Array1<double>& un,
                 Array1<double>& vn, Diag& d);

}  // namespace kav
