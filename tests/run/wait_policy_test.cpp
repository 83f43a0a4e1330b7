// The program's wait policy of the OpenMP threads, as the runtime reports it in effect
// (OMP_DISPLAY_ENV=VERBOSE): the program's bounded spin count unless the user's environment
// chose a policy.
#include "run/wait_policy.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace kav {
namespace {

struct Started {
  int status = -1;
  std::string screen;
};

// Runs the program on a control file that does not exist, with the environment changed by
// env (arguments of env(1)), the runtime's report switched on and nothing at the console.
Started start_program(const testing::TempDir& t, const std::string& env) {
  const std::string cmd = "env -u OMP_WAIT_POLICY -u GOMP_SPINCOUNT -u KMP_BLOCKTIME " + env +
                          " OMP_DISPLAY_ENV=VERBOSE " + KAV2D_PATH + " " + t.file("none.kvcards") +
                          " < /dev/null > " + t.file("screen.txt") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, testing::read_file(t.file("screen.txt"))};
}

// The value of the runtime's last report of a setting ("" when none).
std::string reported(const std::string& screen, const std::string& name) {
  const std::string key = "  " + name + " = '";
  const size_t at = screen.rfind(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size();
  return screen.substr(from, screen.find('\'', from) - from);
}

TEST(WaitPolicy, BoundedSpinsUnlessTheUserChose) {
  struct Case {
    const char* env;
    const char* policy;
    const char* spins;  // the spins before a waiting thread sleeps ("0": it sleeps at once)
  };
  const char* const runtime_default = "300000";  // the GNU runtime's own count, nothing set
  const Case cases[] = {
      {"", "PASSIVE", omp_default_spin_count},                  // the program's default
      {"OMP_WAIT_POLICY=", "PASSIVE", omp_default_spin_count},  // set to nothing
      {"GOMP_SPINCOUNT=", "PASSIVE", omp_default_spin_count},   // set to nothing
      {"OMP_WAIT_POLICY=ACTIVE", "ACTIVE", nullptr},            // the user's policy wins
      {"OMP_WAIT_POLICY=passive", "PASSIVE", "0"},              // taken as it is
      {"GOMP_SPINCOUNT=1000", "PASSIVE", "1000"},               // the user's count wins
      {"KMP_BLOCKTIME=200", "PASSIVE", runtime_default},        // another runtime's: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    testing::TempDir t;
    const Started s = start_program(t, c.env);
    // The GNU runtime reports its spin count; another runtime reports otherwise, or nothing.
    const std::string spin = reported(s.screen, "GOMP_SPINCOUNT");
    if (spin.empty()) GTEST_SKIP() << "the OpenMP runtime does not report a spin count";
    EXPECT_EQ(reported(s.screen, "OMP_WAIT_POLICY"), c.policy);
    if (c.spins != nullptr) {
      EXPECT_EQ(spin, c.spins);
    } else {
      EXPECT_NE(spin, "0");
    }
    // The run itself goes on as usual: its arguments reach it and its status comes back.
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.screen.find("none.kvcards does not exist"), std::string::npos) << s.screen;
  }
}

}  // namespace
}  // namespace kav
