// As in the program, every parallel loop runs on one thread unless a test asks for more.
#include <gtest/gtest.h>
#include <omp.h>

namespace {

class OneThread : public ::testing::Environment {
 public:
  void SetUp() override { omp_set_num_threads(1); }
};

[[maybe_unused]] ::testing::Environment* const one_thread =
    ::testing::AddGlobalTestEnvironment(new OneThread);

}  // namespace
