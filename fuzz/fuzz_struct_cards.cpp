// The structure cards and blocks: the whole input is read as a control file whose cards are
// offered to the structure reader.
#include <string>

#include "core/card.h"
#include "fuzz_input.h"
#include "structures/structures.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::write_input("struct.kvcards", data, size);
  fuzz::QuietDiag q;
  fuzz::run_reader([&] {
    Structures s;
    struct_default(s);
    ControlFile cf(q.d, path);
    Card c;
    while (cf.next_card(c)) struct_cards(s, q.d, c, cf);
  });
  return 0;
}
