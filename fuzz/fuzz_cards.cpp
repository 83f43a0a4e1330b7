// The card reader and its value readers: every line of the input is offered as a card to a
// value reader, and the whole input is read as a control file.
#include <string>
#include <string_view>

#include "core/card.h"
#include "fuzz_input.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  int line_no = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const Card c = make_card(text.substr(start, end - start), "fuzz.kvcards", ++line_no);
    // One value reader per line, chosen by the line's number: a stop is an exception, and
    // every reader on every line would spend the run throwing.
    fuzz::QuietDiag q;
    int status = 0;
    bool on = false;
    switch (line_no % 8) {
      case 0:
        fuzz::run_reader([&] { card_read_real_units(q.d, c, "hrs", "sec", &status); });
        break;
      case 1:
        fuzz::run_reader([&] { card_read_real_units(q.d, c, "m", "m"); });
        break;
      case 2:
        fuzz::run_reader([&] { card_read_real(q.d, c); });
        break;
      case 3:
        fuzz::run_reader([&] { card_read_int(q.d, c); });
        break;
      case 4:
        fuzz::run_reader([&] { card_read_onoff(q.d, c, on); });
        break;
      case 5:
        fuzz::run_reader([&] { card_read_text(q.d, c, 2); });
        break;
      case 6:
        fuzz::run_reader([&] { card_read_date(q.d, c); });
        break;
      default:
        bound_parse_id(c.line);
    }
    start = end + 1;
  }
  const std::string path = fuzz::write_input("cards.kvcards", data, size);
  fuzz::QuietDiag q;
  fuzz::run_reader([&] {
    ControlFile cf(q.d, path);
    Card c;
    while (cf.next_card(c)) {
    }
  });
  return 0;
}
