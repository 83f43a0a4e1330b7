// As in the program, every parallel loop runs on one thread unless a test asks for more, or the
// environment variable KAV_TEST_THREADS asks for a count (the ThreadSanitizer run uses 4).
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdlib>

namespace {

class OneThread : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* n = std::getenv("KAV_TEST_THREADS");
    omp_set_num_threads(n ? std::max(1, std::atoi(n)) : 1);
  }
};

[[maybe_unused]] ::testing::Environment* const one_thread =
    ::testing::AddGlobalTestEnvironment(new OneThread);

}  // namespace
