#pragma once
// The run as a whole: run mode, input files and version, set by the entry routine and the run
// set-up before any model exists.
#include <string>

namespace kav {

struct RunControl {
  // 1 wave model only; 2 flow model only; 3 flow model steering the wave model; 4 wave fields
  // read from datasets; 5 constant waves. Code that depends on waves tests run_mode >= 3.
  int run_mode = 3;
  bool flow_given = false;
  bool steering_flag = false;
  bool flp_given = false;  // a flow marker file (.flp) was named

  std::string flow_path;     // directory of the control file, with its trailing separator
  std::string control_file;  // the control file, with flow_path in front once set up
  std::string base_name;     // root of the output file names
  std::string wave_path;
  std::string wave_sim_file;
  std::string wave_name;

  double version = 4.1;
  int revision = 49;
  int release_flag = -1;  // odd: a release build
  std::string build_date = "11/14/2014";
  double input_version = 0.0;  // card KAV_VERSION

  // Default names that the run set-up derives from the control file; the grid cards and
  // PARAMS_FILE may replace them.
  std::string grid_file;
  std::string telescoping_file;
  std::string input_file_buf;
};

}  // namespace kav
