// The records of the spectral input: the spectrum file or "nest.dat" for the first pass, the
// second wave file for the second, and the further boundary points of a nested record.
#include <algorithm>
#include <cmath>

#include "core/fortran_format.h"
#include "core/tokenizer.h"
#include "wave_model/wave_model_internal.h"

namespace kav {

namespace {

const char* const kEndOfSpectra = "end of file encountered reading boundary spectrum";

// A record's date-time stamp must fit the integer parts it is split into.
double checked_stamp(Diag& d, const WaveFile& f, double t) {
  if (!(std::abs(t) < 1e17))
    diag_error(d, {"The record's date-time stamp is out of range: " + list_real(t),
                   "  File: " + f.name() + ", line " + std::to_string(f.line_number())});
  return t;
}

void stamp_from(WaveModel& w, double t) {
  if (t < 1e8) {
    w.wave_spec_date_hi = 0;
    w.wave_spec_date = static_cast<long long>(t);
  } else {
    w.wave_spec_date_hi = static_cast<long long>(t / 1e5);
    w.wave_spec_date = static_cast<long long>(std::fmod(t, 1e5));
  }
}

// Up to eight numbers of a record header line; a value that is no number stops the run.
std::vector<double> header_values(Diag& d, const WaveFile& f, const std::string& line) {
  std::vector<double> v;
  for (const auto& tok : split_values(wave_columns(line, 1, 150))) {
    if (v.size() == 8) break;
    v.push_back(wave_real(d, tok, f.name(), f.line_number(), "a value of the record's header"));
  }
  return v;
}

std::string file_line(const WaveFile& f) {
  return "  File: " + f.name() + ", line " + std::to_string(f.line_number());
}

// The spectrum values of a record into `e` (frequency fastest), read free-form: its values may be
// wrapped over lines in any way, but the last of them ends its line, so that a value missing or
// given twice stops the run where it is instead of shifting every later value into another
// frequency, direction or record. An energy is never negative, and never of the size of a date
// stamp: that is a record's header taken as a row of the spectrum before it.
bool spectrum_values(WaveModel& w, WaveFile& f, Array2<double>& e, Diag& d) {
  e.resize(kWaveMaxFreq, kWaveMaxFreq, 0.0);
  wave_spectrum_read(f, w.wave_nf_in, w.wave_nd, &e, d);
  return true;
}

bool pass_record(WaveModel& w, WaveFile& f) {
  std::string l;
  std::vector<std::string> v;
  return f.line(l) && f.values(static_cast<size_t>(w.wave_nf_in * w.wave_nd), v);
}

// The header line of the current nested record, after the records of earlier cycles. "nest.dat"
// that ends early repeats its last record; one that holds none stops the run.
bool nested_header_line(WaveModel& w, Diag& d, std::string& line) {
  WaveFile& f = w.spec_file;
  const long long per = w.wave_nspec_rec;
  auto pass_cycles = [&](long long cycles, long long& passed) {
    for (passed = 0; passed < cycles; ++passed)
      for (long long r = 0; r < per; ++r)
        if (!pass_record(w, f)) return false;
    return true;
  };
  long long passed = 0;
  if (!w.nest_in_use) {
    if (!pass_cycles(w.wave_nest_cycle, passed)) {
      wave_screen(d, {kEndOfSpectra});
      return false;
    }
    return f.line(line);
  }
  bool ok = pass_cycles(w.wave_nest_cycle, passed) && f.line(line);
  long long n = passed + 1;
  while (!ok) {
    if (n <= 1)
      diag_error(d, {"The nested spectral input holds no record to use",
                     "  File: " + f.name() + ", line " + std::to_string(f.line_number())});
    wave_screen(d, {" ", " *** Reset Input Spectrum to No." + list_int(n - 1), " "});
    f.rewind();
    std::vector<std::string> tok;
    if (!f.values(4, tok) || !f.values(static_cast<size_t>(w.wave_nf_in), tok))
      diag_error(d, {"The nested spectral input ends in its header", "  File: " + f.name()});
    ok = pass_cycles(std::max(0LL, n - 2), passed);
    if (!ok) {
      n = passed + 1;
      continue;
    }
    ok = f.line(line);
    if (!ok) n -= 1;
  }
  return true;
}

void show_stamp(WaveModel& w, Diag& d) {
  const long long hi = w.wave_spec_date_hi;
  long long& date = w.wave_spec_date;
  std::string s = "Wave Input Index =";
  if (hi < 1) {
    date = std::max({date, static_cast<long long>(w.itms), static_cast<long long>(w.iidate)});
    s += fort_i(date, 8);
  } else if (date >= 10000) {
    s += fort_i(hi, 8) + fort_i(date, 5);
  } else {
    s += fort_i(hi / 10, 7) + fort_i(date + 100000 * (hi % 10), 6);
  }
  wave_screen(d, {s, " "});
}

void set_first_point(WaveModel& w, const std::vector<double>& v) {
  w.wave_pt_x.assign(1, v.size() > 5 ? v[5] : 0.0);
  w.wave_pt_y.assign(1, v.size() > 6 ? v[6] : 0.0);
  w.wave_pt_height.assign(1, v.size() > 7 ? v[7] : 0.0);
}

}  // namespace

bool wave_record_header(WaveFile& f, std::vector<double>& v, Diag& d) {
  std::vector<std::string> tok;
  v.clear();
  const bool got = f.values(5, tok);
  if (!got && !tok.empty())
    diag_error(d, {"The spectrum file ends inside a record's header: " +
                       std::to_string(tok.size()) + " of its 5 values found",
                   file_line(f)});
  if (!got) return false;
  // The header stands on its own: a line that holds more is a row of the spectrum.
  if (f.passed_over() > 0)
    diag_error(d, {"A record's header holds more than its 5 values: " +
                       std::to_string(5 + f.passed_over()) + " values on its line",
                   "  (a row of the spectrum given twice, or one too many)", file_line(f)});
  for (const auto& t : tok)
    v.push_back(wave_real(d, t, f.name(), f.line_number(), "a value of the record's header"));
  return true;
}

bool wave_spectra_rewind(WaveModel& w, std::vector<double>& v, Diag& d) {
  WaveFile& f = w.spec_file;
  f.rewind();
  std::string l;
  std::vector<std::string> freq;
  return f.line(l) && f.values(static_cast<size_t>(w.wave_nf_in), freq) &&
         wave_record_header(f, v, d);
}

void wave_spectrum_read(WaveFile& f, int nf, int nd, Array2<double>* e, Diag& d) {
  const size_t want = static_cast<size_t>(nf) * static_cast<size_t>(nd);
  size_t got = 0;
  for (std::string line; got < want;) {
    // The record's header has been read: a file that ends before all its values is cut short,
    // and taking it as the end of the spectra would end the run early with fewer records.
    if (!f.line(line))
      diag_error(d, {"The spectrum file ends inside a record: " + std::to_string(got) + " of its " +
                         std::to_string(want) + " spectrum values found",
                     file_line(f)});
    const std::vector<std::string> tok = split_values(line);
    size_t k = 0;
    for (; k < tok.size() && got < want; ++k, ++got) {
      const double v = wave_real(d, tok[k], f.name(), f.line_number(), "a spectrum value");
      const int fk = static_cast<int>(got / static_cast<size_t>(nd)) + 1;
      const int dm = static_cast<int>(got % static_cast<size_t>(nd)) + 1;
      const std::string where =
          " (frequency " + std::to_string(fk) + ", direction " + std::to_string(dm) + ")";
      if (v < 0.0)
        diag_error(d, {"A negative energy in the spectrum: " + tok[k] + where, file_line(f)});
      if (v >= kWaveStampSize)
        diag_error(d, {"An energy of the size of a date stamp in the spectrum: " + tok[k] + where,
                       "  (the next record's header read as values of this one: a value or a "
                       "row missing)",
                       file_line(f)});
      if (e != nullptr) (*e)(fk, dm) = v;
    }
    if (k < tok.size())
      diag_error(d, {"A record's spectrum does not end with its line: its " +
                         std::to_string(want) + " values end with " +
                         std::to_string(tok.size() - k) + " more on the line",
                     "  (a value or a row missing or given twice shifts every later value)",
                     file_line(f)});
  }
}

void wave_stamp_follows(WaveStampOrder& o, double t, const WaveFile& f) {
  const bool whole = std::floor(t) == t;
  const bool date = t >= kWaveStampSize;
  if (o.seen) {
    // A row of the spectrum read as a header has an energy for its time stamp: a fraction, a value
    // below an index, or no date where the records carry dates. Stamps in fractional hours, or
    // counting down, or of two files joined, show the same: only a file that then fails to read
    // whole tells a row read as a header.
    const bool alike =
        date == o.date && (!date || std::floor(std::log10(t)) == std::floor(std::log10(o.last)));
    const bool earlier = alike && t < o.last;
    std::string why;
    if (o.whole && !whole)
      why = "a fraction where the records before carry whole numbers";
    else if (o.date && !date)
      why = "no date where the records before carry dates";
    else if (earlier)
      why = "earlier than the record before";
    const std::string after =
        wave_num(t) + " after " + wave_num(o.last) + " (line " + std::to_string(o.line) + ")";
    if (!why.empty()) {
      o.suspect = after + ", " + why;
      o.suspect_line = f.line_number();
    }
    if (earlier && o.back++ == 0)
      o.first_back = after + ", line " + std::to_string(f.line_number());
  }
  o.seen = true;
  o.whole = whole;
  o.date = date;
  o.last = t;
  o.line = f.line_number();
}

bool wave_record_read(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  WaveFile& f = w.spec_file;
  w.wave_pt_x.assign(1, 0.0);
  w.wave_pt_y.assign(1, 0.0);
  w.wave_pt_height.assign(1, 0.0);
  auto assign = [&](const std::vector<double>& v) {
    double* dest[5] = {nullptr, &w.wave_in_value, &w.wave_in_dir, &w.wave_fp, &w.wave_in_eta};
    for (size_t k = 1; k < 5 && k < v.size(); ++k) *dest[k] = v[k];
  };
  if (w.opt.ibnd != 0) {
    std::string line;
    if (!nested_header_line(w, d, line)) return false;
    const auto v = header_values(d, f, line);
    assign(v);
    set_first_point(w, v);
    if (v.size() >= 8) stamp_from(w, checked_stamp(d, f, v[0]));
  } else {
    std::vector<double> v;
    const bool got = wave_record_header(f, v, d);
    if (!got && ctx.run_mode != 3) return false;
    if (!got) {
      wave_screen(d, {" ", " *** Reset Input Spectrum ***", " "});
      if (!wave_spectra_rewind(w, v, d)) {
        wave_screen(d, {kEndOfSpectra});
        return false;
      }
    }
    assign(v);
    if (got) {
      stamp_from(w, checked_stamp(d, f, v[0]));
    } else {
      // Read again from the start, the records keep counting on from the last one.
      checked_stamp(d, f, v[0]);
      w.wave_spec_date_hi = static_cast<long long>(v[0] / 1e5);
      w.wave_spec_date = static_cast<long long>(std::fmod(v[0], 1e5)) + w.itms - 1;
    }
  }
  if (w.wave_spec_flag == 1) w.wave_in_value = 0.0;
  show_stamp(w, d);
  if (!spectrum_values(w, f, w.wave_spec, d)) return false;
  return true;
}

bool wave_record2_read(WaveModel& w, Diag& d) {
  WaveFile& f = w.spec2_file;
  std::string line;
  if (!f.line(line)) {
    wave_screen(d, {kEndOfSpectra});
    return false;
  }
  {
    const auto v = header_values(d, f, line);
    if (v.size() == 8) {
      double dir = v[2];
      if (std::abs(v[1]) < 0.001) dir = 0.0;
      w.wave_in_dir = dir;
      w.wave_in_value = v[1];
      if (std::abs(v[3]) > 0.001) w.wave_fp = v[3];
      if (w.wave_spec_flag == 1) w.wave_in_value = 0.0;
      set_first_point(w, v);
      wave_screen(d, {"Wave Spc Input Index =" +
                      list_int(static_cast<long long>(checked_stamp(d, f, v[0])))});
    }
  }
  return spectrum_values(w, f, w.wave_spec, d);
}

bool wave_record_points(WaveModel& w, const WaveRunContext&, Diag& d,
                        std::vector<Array2<double>>& spectra) {
  const bool second = w.wave_view_pass == 2;
  WaveFile& f = second ? w.spec2_file : w.spec_file;
  spectra.clear();
  if (w.wave_nspec_rec > kWaveMaxList - 2)
    diag_error(d, {"A nested record holds " + std::to_string(w.wave_nspec_rec) +
                       " boundary points, more than " + std::to_string(kWaveMaxList - 2),
                   "  File: " + f.name()});
  for (int p = 2; p <= w.wave_nspec_rec; ++p) {
    std::string line;
    if (!f.line(line)) return false;
    const auto v = header_values(d, f, line);
    w.wave_pt_x.push_back(v.size() > 5 ? v[5] : 0.0);
    w.wave_pt_y.push_back(v.size() > 6 ? v[6] : 0.0);
    w.wave_pt_height.push_back(v.size() > 7 ? v[7] : 0.0);
    if (!second && !v.empty()) {
      checked_stamp(d, f, v[0]);
      if (v[0] < 1e8) {
        w.wave_spec_date_hi = 0;
        w.wave_spec_date = std::max({static_cast<long long>(w.itms), static_cast<long long>(v[0]),
                                     static_cast<long long>(w.iidate)});
      } else {
        stamp_from(w, v[0]);
      }
    }
    if (v.size() > 1) w.wave_in_value = std::max(w.wave_in_value, v[1]);
    if (v.size() > 4) w.wave_in_eta = std::max(w.wave_in_eta, v[4]);
    if (v.size() > 3) w.wave_fp = second ? v[3] : std::min(w.wave_fp, v[3]);
    Array2<double> e;
    if (!spectrum_values(w, f, e, d)) return false;
    spectra.push_back(std::move(e));
  }
  return true;
}

}  // namespace kav
