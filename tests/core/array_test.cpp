/*
 * Checks that arrays index from 1 with the first index varying fastest, that growing keeps earlier
 * values, and, in bounds-checked builds, that indices out of range throw FatalError.
 */
#include "core/array.h"

#include <gtest/gtest.h>

namespace kav {
namespace {

TEST(Array, OneBasedAndFirstIndexFastest) {
  Array2<int> a(3, 2);
  int k = 0;
  for (int i = 1; i <= 2; ++i)
    for (int s = 1; s <= 3; ++s) a(s, i) = ++k;
  // Face slots of one cell lie next to each other.
  for (int v = 0; v < 6; ++v) EXPECT_EQ(a.data()[v], v + 1);
  // Cell 2's slots hold the fourth to sixth values filled, so its column starts at 4.
  EXPECT_EQ(a.col(2)[0], 4);

  Array1<double> b(4, 1.5);
  b(4) = 2.0;
  EXPECT_EQ(b.size(), 4);
  EXPECT_DOUBLE_EQ(b.vec().back(), 2.0);
  // Growing from 4 to 6 keeps b(1) to b(4) and fills b(5) and b(6) with -1.0.
  b.grow(6, -1.0);
  EXPECT_DOUBLE_EQ(b(4), 2.0);
  EXPECT_DOUBLE_EQ(b(6), -1.0);
}

#ifdef KAV_BOUNDS_CHECK
TEST(Array, BoundsCheckedInDebugBuilds) {
  Array1<int> a(3);
  EXPECT_THROW(a(0), FatalError);
  EXPECT_THROW(a(4), FatalError);
  Array2<int> b(2, 2);
  EXPECT_THROW(b(3, 1), FatalError);
}
#endif

}  // namespace
}  // namespace kav
