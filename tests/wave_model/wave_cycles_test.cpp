// Runs of a sequence: cycle names, counter files, the second wave file, nested input, the
// spectrum header and a steered hot start.
#include <gtest/gtest.h>

#include "core/fatal_error.h"
#include "wave_case.h"

namespace kav {
namespace {

using testing::has;
using testing::read_file;
using testing::WaveCase;

// Each row gives what the three name checks return. A name ending in swsteer.sim counts as
// steering. The digits just before that ending give the date, or 0 when there are none. Cycle 1 or
// 2 is recognised only when those digits are exactly 1 or 2, so 12 and 1234567 are neither. A
// folder given with backslashes gives the same results as one given with slashes.
TEST(WaveCycleNames, Table) {
  struct Case {
    const char* name;
    bool steering, first, second;
    int date;
  };
  const Case cases[] = {
      {"C:\\runs\\1swsteer.sim", true, true, false, 1},
      {"/runs/1swsteer.sim", true, true, false, 1},
      {"/runs/2swsteer.sim", true, false, true, 2},
      {"/runs/12swsteer.sim", true, false, false, 12},
      {"run1234567swsteer.sim", true, false, false, 1234567},
      {"/runs/bay.sim", false, false, false, 0},
      {"swsteer.sim", true, false, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wave_steering_name(c.name), c.steering) << c.name;
    EXPECT_EQ(wave_cycle_name(c.name, 1), c.first) << c.name;
    EXPECT_EQ(wave_cycle_name(c.name, 2), c.second) << c.name;
    // ok is passed by reference; its value after the call is not checked here.
    bool ok = false;
    EXPECT_EQ(wave_name_date(c.name, ok), c.date) << c.name;
  }
}

TEST(WaveCycles, FirstCycleNameResetsCounters) {
  WaveCase c;
  // A cycle-1 name with nesting on: the start-up resets the nest counter whatever the file held,
  // and announces the first steering cycle.
  const std::string sim = c.t.write("1swsteer.sim", "KAV       0 0 0\n");
  c.ctx.sim_arg = sim;
  c.t.write("options.std", "1 !ibnd\n");
  // The nested header declares 3 frequencies and 2 directions, the same counts as spec.in.
  c.t.write("nest.dat", "3 2 1 0.0\n0.05 0.1 0.15\n");
  c.t.write("nest1.dat", "7\n");
  c.start();
  EXPECT_EQ(c.w.isteer, 1);
  EXPECT_EQ(c.w.iidate, 1);
  EXPECT_EQ(c.w.wave_nest_cycle, 0);
  EXPECT_TRUE(c.w.nest_in_use);
  // The file held 7. Cycle 1 rewrites it as 1 in a right-aligned field 12 characters wide, while
  // wave_nest_cycle holds 0, one less than the value written.
  EXPECT_EQ(read_file(c.t.file("nest1.dat")), "           1\n");
  EXPECT_TRUE(has(c.screen(), "*** Start Steering No.1 Cycle ***\n"));
  EXPECT_TRUE(has(c.screen(), " *** Modify nest1.dat for correct cycle?\n"));
}

TEST(WaveCycles, DateFromTheNameAndCounterFromTheFile) {
  WaveCase c;
  c.ctx.sim_arg = c.t.write("12swsteer.sim", "KAV       0 0 0\n");
  c.t.write("options.std", "1 !ibnd\n");
  c.t.write("nest.dat", "3 2 1 0.0\n0.05 0.1 0.15\n");
  // The name 12swsteer.sim is neither cycle 1 nor 2, so the counter is taken from the file: 3 is
  // read into wave_nest_cycle and the file is advanced to 4.
  c.t.write("nest1.dat", "3\n");
  c.start();
  EXPECT_EQ(c.w.iidate, 12);
  EXPECT_EQ(c.w.wave_nest_cycle, 3);
  EXPECT_EQ(read_file(c.t.file("nest1.dat")), "           4\n");
}

TEST(WaveCycles, IprpTwoWithIviewOneOpensNoSecondFile) {
  WaveCase c;
  // iview=1 asks for the second wave file, but iprp=2 forces iview back to 0, so wave.spc stays
  // unopened though it exists.
  c.t.write("options.std", "2 !iprp\n1 !iview\n");
  c.t.write("wave.spc", "3 2\n0.05 0.1 0.15\n");
  c.start();
  EXPECT_TRUE(has(c.screen(), "*** Given: iview=1 but iprp=2, reset to 0 ***\n"));
  EXPECT_EQ(c.w.opt.iview, 0);
  EXPECT_EQ(c.w.wave_spec2_on, 0);
}

// One record of the second wave file: a header line that begins with the index, then 3 rows of 2
// values, matching the 3 frequencies by 2 directions of its header.
std::string spec2_record(int index) {
  return std::to_string(index) + " 5.0 0.0 0.1 0.0 0.0 0.0 0.0\n1 2\n3 4\n5 6\n";
}

TEST(WaveCycles, SecondWaveFileRewoundWhenItHasFewerRecordsThanCycles) {
  WaveCase c;
  c.ctx.sim_arg = c.t.write("5swsteer.sim", "KAV       0 0 0\n");
  c.t.write("options.std", "0 !iprp\n2 !iview\n");
  c.t.write("wave.spc", "3 2 1\n0.05 0.1 0.15\n" + spec2_record(1) + spec2_record(2));
  // A counter of 2 would skip both records of the file and reach its end, so the file is rewound
  // to record 1 and the counter rewritten as 1.
  c.t.write("wave1.dat", "2\n");
  c.start();
  EXPECT_EQ(c.w.wave_spec2_on, 1);
  EXPECT_EQ(read_file(c.t.file("wave1.dat")), "           1\n");
  EXPECT_TRUE(has(c.screen(), " *** 2nd Wave FILE FOUND ***\n"));
  // The next line read is the first record's header.
  std::string line;
  ASSERT_TRUE(c.w.spec2_file.line(line));
  EXPECT_EQ(line.substr(0, 6), "1 5.0 ");

  // A counter of 1 skips one record, so record 2 comes next and the counter written is 2: the
  // written value is the index of the next record.
  WaveCase one;  // a counter of 1 leaves the file at its second record
  one.ctx.sim_arg = one.t.write("5swsteer.sim", "KAV       0 0 0\n");
  one.t.write("options.std", "0 !iprp\n2 !iview\n");
  one.t.write("wave.spc", "3 2 1\n0.05 0.1 0.15\n" + spec2_record(1) + spec2_record(2));
  one.t.write("wave1.dat", "1\n");
  one.start();
  EXPECT_EQ(read_file(one.t.file("wave1.dat")), "           2\n");
  ASSERT_TRUE(one.w.spec2_file.line(line));
  EXPECT_EQ(line.substr(0, 6), "2 5.0 ");
}

TEST(WaveCycles, SecondWaveFileOfOtherCountsStops) {
  WaveCase c;
  c.t.write("options.std", "0 !iprp\n2 !iview\n");
  // The second file's header declares 4 frequencies against spec.in's 3; the stop names both files
  // so the user can tell which one to change.
  c.t.write("wave.spc", "4 2 1\n0.05 0.1 0.15 0.2\n");
  const std::string s = c.stop();
  EXPECT_TRUE(has(s,
                  "ERROR: The second wave file has 4 frequencies and 2 directions, the "
                  "spectrum input file 3 and 2"))
      << s;
  EXPECT_TRUE(has(s, c.t.file("wave.spc")));
  EXPECT_TRUE(has(s, c.t.file("spec.in")));
}

TEST(WaveCycles, FrequencyLimitOfBothInputs) {
  // 51 frequencies, one over the limit of 50. All 51 values are equal, yet the count error is the
  // one reported.
  std::string header = "51 2\n";
  for (int k = 1; k <= 51; ++k) header += "0.01 ";
  WaveCase c;
  c.t.write("spec.in", header + "\n");
  EXPECT_TRUE(has(c.stop(),
                  "ERROR: Number of input frequencies 51\n"
                  "  is larger than then maximum value of 50\n"));
  WaveCase n;
  n.t.write("options.std", "1 !ibnd\n");
  // The nested header alone, with no frequency line, is enough for the count to stop the run.
  n.t.write("nest.dat", "51 2 1 0.0\n");
  EXPECT_TRUE(has(n.stop(), "ERROR: Number of input frequencies 51"));
}

// Frequencies that do not rise give bins of no width, and the regrouping then divides zero by
// zero; absurdly high ones overflow the wave number: the header stops the run instead, in the
// spectrum file and in a nested input alike.
TEST(WaveCycles, FrequenciesMustBePositiveAndRise) {
  struct Case {
    const char* list;
    const char* message;
  };
  // The last list writes its exponent with d, which is read as 1e+250. Values of 0 or below fail
  // on their own, so their message has no "after" part.
  const Case cases[] = {
      {"0.05 0.05 0.15", "frequency 2 is 0.05 after 0.05"},
      {"0.05 0.15 0.1", "frequency 3 is 0.1 after 0.15"},
      {"0 0.1 0.15", "frequency 1 is 0\n"},
      {"-0.05 0.1 0.15", "frequency 1 is -0.05\n"},
      {"0.05 0.1 1d250", "frequency 3 is 1e+250 after 0.1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.list);
    for (bool nested : {false, true}) {
      WaveCase c;
      if (nested) {
        c.t.write("options.std", "1 !ibnd\n");
        c.t.write("nest.dat", std::string("3 2 1 0.0\n") + k.list + "\n");
      } else {
        c.t.write("spec.in", std::string("3 2\n") + k.list + "\n");
      }
      const std::string s = c.stop();
      EXPECT_TRUE(has(s,
                      "ERROR: The spectrum input file's frequencies must be positive, "
                      "increasing and at most 1000 Hz: " +
                          std::string(k.message)))
          << s;
      EXPECT_TRUE(has(s, c.t.file(nested ? "nest.dat" : "spec.in") + ", line 2")) << s;
    }
  }
}

// Rising frequencies can still be so far apart, or energies so large, that the height
// overflows: the run stops instead of scaling the spectrum by NaN.
TEST(WaveCycles, HeightThatOverflowsStops) {
  WaveCase c;
  c.t.write("spec.in",
            "3 2\n0.05 0.1 1000\n1 0 0 0.1 0\n1e306 1e306\n1e306 1e306\n1e306 1e306\n");
  // The model was never started here; wave_model_run is called on its own and the reading of
  // spec.in throws.
  EXPECT_THROW(wave_model_run(c.w, c.ctx, c.q.d), FatalError);
  const std::string s = c.screen();
  // Energies of a date stamp's size or more are refused as they are read, before any sum of
  // them could overflow.
  EXPECT_TRUE(has(s, "ERROR: An energy of the size of a date stamp in the spectrum: 1e306")) << s;
  EXPECT_TRUE(has(s, c.t.file("spec.in"))) << s;
}

TEST(WaveCycles, SteeredHotStartSkipsUsedSpectra) {
  WaveCase c;
  const std::string diag = c.t.file("KAV_DIAG.txt");
  c.q.d.diag_file = diag;
  std::string spec = "3 2\n0.05 0.1 0.15\n";
  // Five records dated 2014010101 to 2014010105, each followed by 3 rows of 2 energies.
  for (int k = 1; k <= 5; ++k)
    spec += std::to_string(2014010100 + k) + " 0 0 0.1 0\n1 2\n3 4\n5 6\n";
  c.t.write("spec.in", spec);
  c.ctx.run_mode = 3;
  c.ctx.steer_cycle = 1;
  c.ctx.cold_start = false;
  // 10.5 h into a 3 h steering interval: floor(10.5 / 3) = 3 spectra are skipped, so record 4 is
  // next.
  c.ctx.time_sec = 10.5 * 3600.0;
  c.ctx.steering_interval = 3.0 * 3600.0;
  c.ctx.wave_path = c.t.dir();
  c.ctx.wave_sim_file = "case.sim";
  c.start();
  EXPECT_TRUE(has(c.screen(), "\nSkipping 3 spectra\n"));
  EXPECT_TRUE(has(read_file(diag), "\nSkipping 3 spectra\n"));
  // The date of the last skipped record, 2014010103, is kept split: 20140 and its last five
  // digits, 10103.
  EXPECT_EQ(c.w.wave_spec_date_hi, 20140);
  EXPECT_EQ(c.w.wave_spec_date, 10103);
  std::string line;
  ASSERT_TRUE(c.w.spec_file.line(line));
  EXPECT_EQ(line.substr(0, 10), "2014010104");
  EXPECT_EQ(c.w.opt.irs, 1);
}

TEST(WaveCycles, LaterSteeringCycleKeepsTheStartUp) {
  WaveCase c;
  c.ctx.run_mode = 3;
  c.ctx.steer_cycle = 1;
  c.ctx.wave_path = c.t.dir();
  c.ctx.wave_sim_file = "case.sim";
  c.start();
  const std::string first = c.screen();
  // Marks the state that the second start-up must undo: a later cycle resets imod to 0.
  c.w.imod = 3;
  // Options that cannot be parsed prove that a later steering cycle reads no option file.
  c.t.write("options.std", "garbage that would stop a start-up\n");
  c.ctx.steer_cycle = 2;
  c.start();
  EXPECT_EQ(c.screen(), first);  // nothing read, nothing written
  EXPECT_EQ(c.w.imod, 0);
  // The option value from the first start-up is still in place.
  EXPECT_EQ(c.w.opt.iwvbk, 2);
}

}  // namespace
}  // namespace kav
