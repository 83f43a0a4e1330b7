// Input files of a sequence of runs: the second wave file, the counter files, the nested input,
// the spectrum file's header, and the spectra a steered hot start has already used.
#include <cmath>

#include "core/fatal_error.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "wave_model/wave_model_internal.h"

namespace kav {

namespace {

const char* const kEndOfSpectra = "end of file encountered reading boundary spectrum";

// The second wave file's first line (counts and spectra per record) and its frequency list.
bool spec2_header(WaveModel& w, Diag& d) {
  WaveFile& f = w.spec2_file;
  std::string line;
  if (!f.line(line)) return false;
  const auto tok = split_values(wave_columns(line, 1, 80));
  w.wave_nspec_rec2 = 1;
  int* dest[3] = {&w.spec2_nf, &w.spec2_nd, &w.wave_nspec_rec2};
  for (size_t k = 0; k < 3 && k < tok.size(); ++k)
    *dest[k] = wave_int(d, tok[k], f.name(), f.line_number(), "the second wave file's header");
  if (w.spec2_nf < 1 || w.spec2_nd < 1 || w.spec2_nf > kWaveMaxFreq || w.spec2_nd > kWaveMaxFreq)
    diag_error(d, {"The second wave file needs 1 to 50 frequencies and directions: " +
                       std::to_string(w.spec2_nf) + " " + std::to_string(w.spec2_nd),
                   "  File: " + f.name() + ", line " + std::to_string(f.line_number())});
  std::vector<std::string> freq;
  if (!f.values(static_cast<size_t>(w.spec2_nf), freq))
    diag_error(d, {"The second wave file ends in its frequency list", "  File: " + f.name()});
  return true;
}

// Passes over one record of the second wave file: its header line and its spectrum.
bool pass_spec2_record(WaveModel& w) {
  std::string line;
  std::vector<std::string> v;
  return w.spec2_file.line(line) &&
         w.spec2_file.values(static_cast<size_t>(w.spec2_nf * w.spec2_nd), v);
}

void second_wave_file(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  WaveOptions& o = w.opt;
  const std::string path = wave_in_work_dir(ctx, w.file(kWaveSpec2));
  if (file_exists(path) && o.iview != 1) {
    wave_screen(d, {" *** 2nd Wave FILE FOUND ***", "     Read 2nd wave file", " "});
    w.wave_spec2_on = 1;
    w.spec2_file.open(path);
    if (spec2_header(w, d))
      wave_screen(d, {"2nd Wave File header =" + list_int(w.spec2_nf) + list_int(w.spec2_nd) +
                      list_int(w.wave_nspec_rec2)});
  }
  int n = 0;
  const std::string counter = wave_in_work_dir(ctx, "wave1.dat");
  if (ctx.run_mode != 3 && file_exists(counter)) {
    n = wave_counter_read(counter, d);
    if (wave_cycle_name(w.sim_name, 1)) {
      n = 0;
      wave_screen(d, {"*** 2nd Wave Steering No.1 Cycle ***"});
    }
  }
  if (w.wave_spec2_on != 1 || !wave_steering_name(w.sim_name)) return;
  if (wave_cycle_name(w.sim_name, 2)) n = 1;
  // Records of earlier cycles are passed over; a file with fewer records than cycles starts
  // again at its first record.
  bool ended = false;
  for (long long r = 0; r < static_cast<long long>(n) * w.wave_nspec_rec2 && !ended; ++r)
    ended = !pass_spec2_record(w);
  if (!ended) {
    const WaveFile::Mark m = w.spec2_file.mark();
    std::vector<std::string> v;
    double t = 0.0;
    ended = !w.spec2_file.values(1, v) || !parse_real(v[0], t);
    if (!ended) w.spec2_file.seek(m);
  }
  if (ended) {
    w.spec2_file.rewind();
    spec2_header(w, d);
    n = 0;
  }
  wave_counter_write(counter, "wave1.dat", n + 1, d);
}

void nested_input(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  const std::string nest = wave_in_work_dir(ctx, "nest.dat");
  const bool found = file_exists(nest);
  if (found) {
    w.spec_file.open(nest);
    w.nest_in_use = true;
    wave_screen(
        d, {" ", " *** nest.dat FILE FOUND ***", "     Read new nested spectral input file", " "});
  }
  w.wave_nest_cycle = 0;
  const std::string counter = wave_in_work_dir(ctx, "nest1.dat");
  if (file_exists(counter)) {
    w.wave_nest_cycle = wave_counter_read(counter, d);
    if (wave_cycle_name(w.sim_name, 1)) {
      w.wave_nest_cycle = 0;
      wave_screen(d, {"*** Start Steering No.1 Cycle ***"});
    }
  }
  if (found) wave_counter_write(counter, "nest1.dat", w.wave_nest_cycle + 1, d);
}

// Every record of the spectrum file is read through once before the run, with every check of the
// reading: a value that is no number, or a value or a row missing or given twice in a later
// record, would otherwise stop a long run only when its time came, or never be seen when the run
// ends first. A row missing or given twice shifts the values after it by a row: the next record's
// date read as an energy, a spectrum that does not end with its line, or a file that ends inside a
// record stops the reading. With five directions a row and a header hold as many values, and the
// reading may go on some way with rows taken for headers; the last time stamp that broke the
// order before the stop (a row's energy for a stamp) is then named as where it went wrong. A file
// that reads whole is read whatever its stamps: fractional hours, indices counting down and files
// joined are the records as the file gives them, with a warning where a stamp goes back. The file
// is left where the records begin.
void scan_records(WaveModel& w, WaveFile& f, WaveStampOrder& order, Diag& d) {
  for (std::vector<double> head; wave_record_header(f, head, d);) {
    wave_stamp_follows(order, head[0], f);
    wave_spectrum_read(f, w.wave_nf_in, w.wave_nd, nullptr, d);
  }
}

void check_records(WaveModel& w, WaveFile& f, Diag& d) {
  const WaveFile::Mark start = f.mark();
  WaveStampOrder order;
  QuietDiag quiet;
  try {
    scan_records(w, f, order, quiet.d);
  } catch (const FatalError& e) {
    const int stopped = f.line_number();
    f.seek(start);
    if (order.suspect.empty()) {
      WaveStampOrder again;
      scan_records(w, f, again, d);  // the same stop, told to the run
    }
    diag_error(d, {"A record's time stamp does not follow the one before: " + order.suspect,
                   "  (a row of the spectrum read as the header: a value or a row missing or "
                   "given twice)",
                   "  File: " + f.name() + ", line " + std::to_string(order.suspect_line),
                   "  The reading then stops at line " + std::to_string(stopped) + ": " + e.what()});
  }
  if (order.back > 0)
    diag_warning(d, {"A record's time stamp goes back: " + order.first_back,
                     "  " + std::to_string(order.back) +
                         " records stamped earlier than the one before them, in " + f.name(),
                     "  The records are read in the file's order"});
  f.seek(start);
}

void spectrum_header(WaveModel& w, Diag& d) {
  WaveFile& f = w.spec_file;
  const bool nested = w.opt.ibnd != 0;
  std::vector<std::string> tok;
  if (!f.values(nested ? 4 : 2, tok))
    diag_error(d, {"The spectrum input file ends in its header", "  File: " + f.name()});
  const int line = f.line_number();
  w.wave_nf_in = wave_int(d, tok[0], f.name(), line, "the number of frequencies");
  w.wave_nd = wave_int(d, tok[1], f.name(), line, "the number of directions");
  if (nested) {
    w.wave_nspec_rec1 = wave_int(d, tok[2], f.name(), line, "the spectra per record");
    w.wave_nest_azimuth = wave_real(d, tok[3], f.name(), line, "the azimuth");
  }
  if (w.wave_nf_in > kWaveMaxFreq)
    diag_error(d, {"Number of input frequencies " + std::to_string(w.wave_nf_in),
                   "  is larger than then maximum value of " + std::to_string(kWaveMaxFreq),
                   "  File: " + f.name() + ", line " + std::to_string(line)});
  if (w.wave_nf_in < 2 || w.wave_nd < 1 || w.wave_nd > kWaveMaxFreq ||
      (nested && w.wave_nspec_rec1 < 1))
    diag_error(
        d, {"The spectrum input file's header needs 2 to 50 frequencies and 1 to 50 directions: " +
                tok[0] + " " + tok[1],
            "  File: " + f.name() + ", line " + std::to_string(line)});
  w.wave_freq_in = wave_read_reals(f, static_cast<size_t>(w.wave_nf_in), d, "the frequency list");
  // The bins' widths and the regrouping take the frequencies as increasing: equal or falling
  // ones give widths of zero and a spectrum of NaN. Above 1000 Hz (far beyond any water wave)
  // the wave number's square overflows on the way to 1e154 Hz.
  for (size_t k = 0; k < w.wave_freq_in.size(); ++k) {
    const double fk = w.wave_freq_in[k];
    if (!(fk > 0.0 && fk <= 1000.0) || (k > 0 && !(fk > w.wave_freq_in[k - 1])))
      diag_error(d, {"The spectrum input file's frequencies must be positive, increasing and "
                     "at most 1000 Hz: "
                     "frequency " + std::to_string(k + 1) + " is " + wave_num(fk) +
                         (k > 0 ? " after " + wave_num(w.wave_freq_in[k - 1]) : ""),
                     "  File: " + f.name() + ", line " + std::to_string(f.line_number())});
  }
  if (!nested) check_records(w, f, d);
  if (nested) {
    double& a = w.wave_nest_azimuth;
    if (w.wave_azimuth >= 330.0 && std::abs(a) <= 10.0)
      a += 360.0;
    else if (std::abs(w.wave_azimuth) <= 10.0 && a >= 330.0)
      a -= 360.0;
  }
  // The second pass reads its spectra with the spectrum file's counts.
  if (w.wave_spec2_on == 1 && (w.spec2_nf != w.wave_nf_in || w.spec2_nd != w.wave_nd))
    diag_error(
        d, {"The second wave file has " + std::to_string(w.spec2_nf) + " frequencies and " +
                std::to_string(w.spec2_nd) + " directions, the spectrum input file " +
                std::to_string(w.wave_nf_in) + " and " + std::to_string(w.wave_nd),
            "  Second wave file: " + w.spec2_file.name(), "  Spectrum input file: " + f.name()});
}

void date_stamp(WaveModel& w, double t) {
  if (t < 1e8) {
    w.wave_spec_date_hi = 0;
    w.wave_spec_date = static_cast<long long>(t);
  } else {
    w.wave_spec_date_hi = static_cast<long long>(t / 1e5);
    w.wave_spec_date = static_cast<long long>(std::fmod(t, 1e5));
  }
}

// The spectra of the time a hot-started flow model has already simulated. A steered run reads its
// spectrum file again from the first record once it has read the last: the continuation passes
// over the records as that run read them, so that it goes on with the record the run that never
// stopped would read next, however often that run had gone round the file.
void hot_start_skip(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  if (ctx.spectra_read < 0 && !(ctx.steering_interval > 0.0)) return;
  const long long n = ctx.spectra_read >= 0
                          ? ctx.spectra_read
                          : static_cast<long long>(ctx.time_sec / ctx.steering_interval);
  diag_print(d, {" ", "Skipping " + std::to_string(n) + " spectra"});
  WaveFile& f = w.spec_file;
  for (long long k = 0; k < n; ++k) {
    std::vector<double> head;
    bool got = wave_record_header(f, head, d);
    if (!got) got = wave_spectra_rewind(w, head, d);
    if (!got) {
      wave_screen(d, {kEndOfSpectra});
      w.spec_ended = true;
      return;
    }
    date_stamp(w, head[0]);
    wave_spectrum_read(f, w.wave_nf_in, w.wave_nd, nullptr, d);
  }
}

}  // namespace

void wave_cycles_init(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  WaveOptions& o = w.opt;
  if (ctx.run_mode == 3) o.irs = w.runup.count() >= 1 ? 2 : 1;
  if (o.ikora == 0) {
    w.isteer = wave_steering_name(w.sim_name) ? 1 : 0;
    if (w.isteer == 1) {
      bool ok = false;
      const int v = wave_name_date(w.sim_name, ok);
      if (ok)
        w.iidate = v;
      else
        diag_warning(d, {"No cycle number before \"swsteer\" in the simulation file's name: the "
                         "records without a date are numbered from 0",
                         "  File: " + w.sim_name});
    }
  }
  wave_results_open(w, ctx, d);

  bool skip_second = false;
  if (o.iprp == 2 && o.iview == 2) {
    wave_screen(d, {"*** Conflict: iprp(=iview)= 2, reset to 0 ***"});
    o.iprp = 0;
  } else if (o.iprp == 2 && o.iview == 1) {
    wave_screen(d, {"*** Given: iview=1 but iprp=2, reset to 0 ***"});
    o.iview = 0;
    skip_second = true;
  }
  if (!skip_second) {
    if (o.iview >= 1) second_wave_file(w, ctx, d);
    if (o.iprp == 1 && w.wave_spec2_on == 0) o.iview = 0;
  }

  if (o.ibnd != 0) nested_input(w, ctx, d);
  spectrum_header(w, d);
  if (ctx.run_mode == 3 && ctx.steer_cycle <= 1 && !ctx.cold_start) hot_start_skip(w, ctx, d);
  wave_results_headers(w, ctx, d);
}

}  // namespace kav
