// The user pattern table of the bar patterns: its nine patterns step from sparse dots to almost
// solid.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "effects/graphic_manipulation/bar_patterns.h"

namespace lumo {
namespace {

TEST(UserPatterns, StepFromSparseDotsToAlmostSolid) {
  const int expectedSetPixels[] = {2, 4, 8, 16, 24, 32, 40, 48, 56};
  for (size_t p = 0; p < UserPatterns.size(); ++p) {
    SCOPED_TRACE(::testing::Message() << "pattern " << p + 1);
    int set = 0;
    for (uint8_t row : UserPatterns[p]) set += std::popcount(row);
    EXPECT_EQ(set, expectedSetPixels[p]);
  }
}

}  // namespace
}  // namespace lumo
