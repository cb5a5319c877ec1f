// The generated cosine and sine tables hold exactly what this build's library computes for every
// angle they cover, so the native pictures do not change by reading them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "effects/common/turn_tables.h"

namespace lumo {
namespace {

// Equal as numbers and in sign, so a +0 written as -0 shows too.
::testing::AssertionResult SameValue(long double tabled, long double computed) {
  if (tabled == computed && std::signbit(tabled) == std::signbit(computed)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << std::hexfloat << tabled << " tabled, " << computed << " computed";
}

TEST(TurnTables, DegreesHoldThisBuildsCosinesAndSines) {
  if (LDBL_MANT_DIG != 64) GTEST_SKIP() << "the tables hold x87 results";
  size_t tabled = 0;
  for (int degrees = 0; degrees <= 360; ++degrees) {
    SCOPED_TRACE(::testing::Message() << degrees << " degrees");
    const ExtendedTurn* turn = DegreeTurn(degrees);
    if (turn == nullptr) continue;
    ++tabled;
    const long double angle = DegreeAngle(degrees);
    ASSERT_TRUE(SameValue(turn->cos, std::cos(angle)));
    ASSERT_TRUE(SameValue(turn->sin, std::sin(angle)));
  }
  EXPECT_EQ(tabled, kTabledDegrees);
}

// Each polygon size's vertices are all in the table: whole multiples of 360 div n.
TEST(TurnTables, DegreesCoverEveryRegularPolygonsVertices) {
  for (int n = 1; n <= kTabledPolygonSides; ++n) {
    for (int k = 1; k <= n; ++k) EXPECT_NE(DegreeTurn(k * (360 / n)), nullptr) << n << " " << k;
  }
  EXPECT_EQ(DegreeTurn(1), nullptr);
  EXPECT_EQ(DegreeTurn(-1), nullptr);
  EXPECT_EQ(DegreeTurn(361), nullptr);
}

TEST(TurnTables, CircularStepsHoldThisBuildsCosinesAndSines) {
  if (LDBL_MANT_DIG != 64) GTEST_SKIP() << "the tables hold x87 results";
  for (int rule = 0; rule < kCircularAngles; ++rule) {
    for (uint16_t n = 0; n <= kTabledSteps[static_cast<size_t>(rule)]; ++n) {
      SCOPED_TRACE(::testing::Message() << "rule " << rule << ", step " << n);
      const auto angleRule = static_cast<CircularAngle>(rule);
      const ExtendedTurn* turn = CircularTurn(angleRule, n);
      ASSERT_NE(turn, nullptr);
      const long double angle = CircularAngleOf(angleRule, n);
      ASSERT_TRUE(SameValue(turn->cos, std::cos(angle)));
      ASSERT_TRUE(SameValue(turn->sin, std::sin(angle)));
    }
  }
  EXPECT_EQ(CircularTurn(CircularAngle::OverPoint501, 201), nullptr);
  EXPECT_EQ(CircularTurn(CircularAngle::OverPoint401, 51), nullptr);
}

}  // namespace
}  // namespace lumo
