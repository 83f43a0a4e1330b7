#include "core/fortran_format.h"
#include "core/tokenizer.h"
#include "run/card.h"
#include "run/debug.h"
#include "run/flow_driver.h"
#include "run/text_utils.h"

namespace kav {

namespace {

void screen(Diag& d, const std::string& s) {
  *d.out << list_record(s) << '\n';
  d.out->flush();
}

// KAV_VERSION is read wherever it stands, after END_PARAMETERS too.
void version_pass(FlowModel& m) {
  ControlFile cf(m.diag, m.run.control_file);
  Card c;
  while (cf.next_card(c)) {
    if (c.name.rfind("KAV_VERSION", 0) == 0) {
      double v = 0.0;
      if (!parse_real(c.value(1), v))
        diag_error(m.diag, {"Invalid Card Specification: ", c.line, "  Invalid Card Value"});
      m.run.input_version = v;
      return;
    }
  }
}

void set_defaults(FlowModel& m) {
  screen(m.diag, "Setting Module Defaults");
  hotstart_default(m.hotstart);
  output_default(m.output);
  debug_default(m.diag);
  if (m.run.flp_given) output_apply_flow_marker(m.output, m.hotstart);
}

bool offer_card(FlowModel& m, const Card& c, ControlFile& /*cf*/) {
  if (steer_cards_check(c)) return true;
  if (debug_cards(m.diag, c)) return true;
  return false;
}

void card_pass(FlowModel& m) {
  const SplitPath sp = split_file_path(m.run.control_file);
  screen(m.diag, "Reading KAV-Flow Card File: " + sp.name + "." + sp.extension);
  ControlFile cf(m.diag, m.run.control_file);
  Card c;
  while (cf.next_card(c)) {
    if (c.name.rfind("END_PARAMETERS", 0) == 0) break;
    if (!offer_card(m, c, cf)) diag_print(m.diag, {list_record(rtrim(c.name) + " not found")});
  }
}

}  // namespace

void flow_init(FlowModel& m) {
  version_pass(m);
  set_defaults(m);
  card_pass(m);
  if (m.hotstart.cold_start && m.hotstart.hot_start_out) delete_file(m.hotstart.hot_start_file);

  // Run summary.
  steer_print(m.run, m.steer, m.diag);
  debug_print(m.diag);
}

}  // namespace kav
