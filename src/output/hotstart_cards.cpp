#include <initializer_list>
#include <string>

#include "core/clock.h"
#include "core/text_utils.h"
#include "output/output.h"

namespace kav {

namespace {

bool hotstart_is_any(const Card& c, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (c.is(n)) return true;
  return false;
}

// A file name without a folder of its own lies in the control file's folder.
std::string in_folder(const std::string& file, const std::string& flow_path) {
  return split_file_path(file).directory.empty() ? flow_path + file : file;
}

}  // namespace

bool hotstart_cards(HotstartSettings& s, Diag& d, const Card& c, ControlFile&,
                    const std::string& flow_path) {
  if (hotstart_is_any(c, {"INITIAL_STARTUP_FILE", "INITIAL_CONDITION_FILE"})) {
    // Card value: file, and the dataset's path in a model data file: a hot-start file is named
    //   alone (or with the path Datasets/, its closing / included), an ASCII dataset file
    //   alone; the run continues from the file's time and state, with the STARTING_DATE_TIME
    //   and SIMULATION_DURATION of its first start, and its water balance starts anew;
    //   default none: a cold start
    // A value without an extension is a path, and it names the file too.
    const DatasetRef r =
        card_read_dataset(d, c, c.value(1), flow_path, DatasetRef{s.ic_file, s.ic_path});
    s.ic_file = r.file;
    s.ic_path = r.path;
    const std::string upper = uppercase(s.ic_file);
    if (upper.rfind("DEFAULT", 0) == 0 || upper.rfind("NONE", 0) == 0) {
      s.ic_file = "NONE";
      s.cold_start = true;
    } else {
      s.cold_start = false;
      s.ic_file = in_folder(s.ic_file, flow_path);
    }
  } else if (c.is("INITIAL_CONDITION_TIME")) {
    // Card default: none: a cold start
    s.ic_time = card_read_real_units(d, c, "hrs", "hrs");
    s.ic_date_given = false;  // the later card of the two gives the time
    s.ic_time_given = true;
    s.cold_start = false;
  } else if (c.is("INITIAL_CONDITION_DATE_TIME")) {
    // Card default: none
    // The start mode stays as it is: the date only places the initial condition in time.
    const CardDate t = card_read_date(d, c);
    s.ic_date_julian = cal2julian(t.year, t.month, t.day, t.hour, t.minute, t.second);
    s.ic_date_given = true;
  } else if (hotstart_is_any(c, {"HOT_START_OUTPUT_FILE", "HOT_START_FILE"})) {
    // Card default: Hot_Start.h5 in the control file's folder
    // Names the file only; a time or an interval switches the output on.
    s.hot_start_file = in_folder(card_read_text(d, c), flow_path);
    s.hot_start_file_card = card_where(c);
  } else if (c.is("HOT_START_TIME")) {
    // Card default: none: no hot-start file is written at a time
    s.hot_start_out_time = card_read_real_units(d, c, "hrs", "hrs");
    s.hot_start_at_time = true;
    s.hot_start_out = true;
  } else if (hotstart_is_any(c, {"AUTO_HOT_START_INTERVAL", "HOT_START_INTERVAL",
                                 "HOT_START_OUTPUT_INTERVAL"})) {
    // Card default: none: no hot-start file is written at intervals
    s.hot_start_interval = card_read_real(d, c);  // hours, no unit word
    s.hot_start_recurring = true;
    s.hot_start_out = true;
  } else {
    return false;
  }
  return true;
}

void hotstart_cards_done(HotstartSettings& s, double start_time_ref, Diag& d) {
  if (s.ic_date_given) {
    s.ic_time = (s.ic_date_julian - start_time_ref) * 24.0;
    s.ic_time_given = true;
  }
  // The group the initial condition's datasets stand in, with its closing slash: "Datasets" was
  // glued to the dataset names and found none.
  if (!s.ic_path.empty() && !s.ic_path.ends_with('/')) s.ic_path += '/';
  // A file named without a time or an interval would silently never be written.
  if (!s.hot_start_out && !s.hot_start_file_card.empty()) {
    const std::string card = s.hot_start_file_card.substr(0, s.hot_start_file_card.find(','));
    diag_warning(d, {"Card " + card + " has no effect: no hot-start file is written",
                     "  " + s.hot_start_file_card,
                     "  The file is written at the time the card HOT_START_TIME gives, or every "
                     "HOT_START_OUTPUT_INTERVAL hours: give one of them"});
  }
}

}  // namespace kav
