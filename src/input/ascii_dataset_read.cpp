// ASCII dataset files: DATASET, OBJTYPE, then BEGSCL or BEGVEC blocks up to their ENDDS card.
#include <fmt/format.h>

#include <fstream>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "input/input.h"

namespace kav {

namespace {

constexpr size_t kCardWordLength = 37;
constexpr size_t kNameLength = 50;
constexpr size_t kTimeUnitsLength = 10;

// One TS card of the block: its status and time from the card line, the activity flags when
// the status is 1, then the values of every point, each read beginning on a new line. The file
// gives a point's components together; the record keeps each component's points together.
template <class Fail>
void read_time_step(FreeFormatReader& in, bool nd_given, AsciiDataset& ds, const Fail& fail) {
  const int line = in.line_number();
  if (!nd_given) fail(fmt::format("  ND must be given before the first TS card (line {})", line));
  std::vector<std::string> v;
  int status = 0;
  double time = 0.0;
  if (!in.reread(3, v) || !parse_int(v[1], status) || !parse_real(v[2], time)) {
    fail(fmt::format("  TS card without a readable status and time at line {}", line));
  }
  if (ds.nt > 0 && status != ds.istat) {
    fail(fmt::format("  TS card at line {} has status {}; the earlier ones have {}", line, status,
                     ds.istat));
  }
  const int k = ds.nt + 1;
  const size_t nd = static_cast<size_t>(ds.nd);
  std::vector<int> flags;
  if (status == 1) {
    const bool whole = in.read(nd, v);
    flags.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      if (!parse_int(v[i], flags[i])) {
        fail(fmt::format("  Activity flag of point {} at step {} cannot be read: {}", i + 1, k,
                         v[i]));
      }
    }
    if (!whole) fail(fmt::format("  The file ends in the activity flags of step {}", k));
  }
  const size_t nc = static_cast<size_t>(ds.ncomp);
  const bool whole = in.read(nd * nc, v);
  std::vector<double> x(v.size());
  for (size_t j = 0; j < v.size(); ++j) {
    if (!parse_real(v[j], x[j])) {
      fail(fmt::format("  Value of point {} at step {} cannot be read (line {}): {}", j / nc + 1, k,
                       in.line_number(), v[j]));
    }
  }
  if (!whole) fail(fmt::format("  The file ends in the values of step {}", k));

  ds.nt = k;
  ds.istat = status;
  ds.times.grow(k);
  ds.times(k) = time;
  if (status == 1) {
    ds.active.grow(ds.nd * k);
    for (int i = 1; i <= ds.nd; ++i)
      ds.active(i + ds.nd * (k - 1)) = flags[static_cast<size_t>(i - 1)];
  }
  ds.values.grow(ds.nd * ds.ncomp * k);
  for (int i = 1; i <= ds.nd; ++i) {
    for (int c = 1; c <= ds.ncomp; ++c) {
      ds.values(i + ds.nd * ((c - 1) + ds.ncomp * (k - 1))) =
          x[static_cast<size_t>((i - 1) * ds.ncomp + (c - 1))];
    }
  }
}

}  // namespace

void read_ascii_block(FreeFormatReader& in, int ncomp, const std::string& kind,
                      std::vector<AsciiDataset>& list, Diag& d) {
  list.emplace_back();
  AsciiDataset& ds = list.back();
  ds.ncomp = ncomp;
  const auto fail = [&](const std::string& why) {
    diag_error(d, {"Problem reading " + kind + "dataset: ", rtrim(ds.name), why});
  };
  bool nd_given = false;
  std::string word;
  std::vector<std::string> v;
  for (;;) {
    if (!in.next_word(word)) fail("  The file ends before ENDDS");
    word = word.substr(0, kCardWordLength);
    const int line = in.line_number();
    if (word == "ENDDS") return;
    if (word == "TS") {
      read_time_step(in, nd_given, ds, fail);
      continue;
    }
    if (word != "OBJTYPE" && word != "ND" && word != "NC" && word != "NAME" &&
        word != "RT_JULIAN" && word != "TIMEUNITS") {
      continue;  // no card of a block (OBJID among them)
    }
    if (!in.reread(2, v)) fail(fmt::format("  {} card without its value at line {}", word, line));
    const std::string& value = v[1];
    const auto bad_value = [&]() {
      fail(fmt::format("  {} card at line {} has the value {}", word, line, value));
    };
    if (word == "OBJTYPE") {
      if (!parse_int(value, ds.objtype)) bad_value();
    } else if (word == "ND") {
      int nd = 0;
      if (!parse_int(value, nd) || nd < 0) bad_value();
      if (ds.nt > 0 && nd != ds.nd) {
        fail(fmt::format("  ND changed from {} to {} after the first TS card (line {})", ds.nd, nd,
                         line));
      }
      ds.nd = nd;
      nd_given = true;
    } else if (word == "NC") {
      if (!parse_int(value, ds.nc)) bad_value();
    } else if (word == "NAME") {
      ds.name = value.substr(0, kNameLength);
    } else if (word == "RT_JULIAN") {
      if (!parse_real(value, ds.rt_julian)) bad_value();
      ds.has_reftime = true;
    } else {
      ds.timeunits = value.substr(0, kTimeUnitsLength);
    }
  }
}

namespace {

// Reads the file to its end, handing each block to `block` with its component count (1 after
// BEGSCL, 2 after BEGVEC); outside a block a read that fails ends the reading quietly.
template <class Block>
void scan_blocks(const std::string& file, Diag& d, Block block) {
  if (!file_exists(file)) diag_error(d, {"Could not find file: " + file});
  std::ifstream f(file);
  if (!f) diag_error(d, {"Could not find file: " + file});
  FreeFormatReader in(f);
  std::string word;
  std::vector<std::string> v;
  while (in.next_word(word)) {
    word = word.substr(0, kCardWordLength);
    if (word == "BEGSCL") {
      block(in, 1);
    } else if (word == "BEGVEC") {
      block(in, 2);
    } else if (word == "OBJTYPE") {
      if (!in.reread(2, v)) break;  // the object type is not kept
    }
  }
}

}  // namespace

AsciiDatasets read_dataset_ascii(const std::string& file, Diag& d) {
  AsciiDatasets out;
  scan_blocks(file, d, [&](FreeFormatReader& in, int ncomp) {
    if (ncomp == 1)
      read_ascii_block(in, 1, "scalar ", out.scal, d);
    else
      read_ascii_block(in, 2, "vector ", out.vec, d);
  });
  return out;
}

std::vector<AsciiDataset> read_dataset_ascii_list(const std::string& file, Diag& d) {
  std::vector<AsciiDataset> list;
  scan_blocks(file, d,
              [&](FreeFormatReader& in, int ncomp) { read_ascii_block(in, ncomp, "", list, d); });
  return list;
}

}  // namespace kav
