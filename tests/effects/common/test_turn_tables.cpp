// The generated cosine and sine tables hold exactly what this build's library computes for every
// angle they cover, so the native pictures do not change by reading them; and they agree with
// values worked out another way (a few known exactly, every one in double precision), so that a
// fault the generator and this build's library share cannot pass.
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

// Values known without a cosine: the axes and 60 degrees come out exact in extended precision, the
// pentagon's and the square's angles are roots, and near zero what is left is the error of the
// extended-precision pi in the angle, which pi's digits give: pi - 0xc.90fdaa22168c235p-2.
TEST(TurnTables, DegreesGiveTheValuesKnownWithoutACosine) {
  constexpr long double kPiError = -5.0165576126683320236e-20L;
  const long double root3 = std::sqrt(3.0L) / 2;
  const long double root5 = std::sqrt(5.0L);
  struct Known {
    int degrees;
    long double cos, sin;
    long double cosTolerance, sinTolerance;  // 0: exactly
  };
  const Known known[] = {
      {36, (1 + root5) / 4, std::sqrt((5 - root5) / 8), 1e-18L, 1e-18L},
      {45, std::sqrt(0.5L), std::sqrt(0.5L), 1e-19L, 1e-19L},
      {60, 0.5L, root3, 0, 1e-18L},
      {72, (root5 - 1) / 4, std::sqrt((5 + root5) / 8), 1e-18L, 1e-18L},
      {90, kPiError / 2, 1, 1e-30L, 0},
      {180, -1, kPiError, 0, 1e-30L},
      {270, 0, -1, 1e-18L, 0},
      {300, 0.5L, -root3, 0, 1e-18L},
      {360, 1, -2 * kPiError, 0, 1e-30L},
  };
  for (const Known& k : known) {
    SCOPED_TRACE(::testing::Message() << k.degrees << " degrees");
    const ExtendedTurn* turn = DegreeTurn(k.degrees);
    ASSERT_NE(turn, nullptr);
    EXPECT_LE(std::fabs(turn->cos - k.cos), k.cosTolerance) << std::hexfloat << turn->cos;
    EXPECT_LE(std::fabs(turn->sin - k.sin), k.sinTolerance) << std::hexfloat << turn->sin;
  }
}

// Every tabled angle against the double-precision library, from the angle worked out in double:
// another formula, another cosine, the same numbers to a few units in the last place of a double.
TEST(TurnTables, EveryAngleAgreesWithDoublePrecision) {
  constexpr double kPi = 3.14159265358979323846;
  for (int degrees = 0; degrees <= 360; ++degrees) {
    const ExtendedTurn* turn = DegreeTurn(degrees);
    if (turn == nullptr) continue;
    SCOPED_TRACE(::testing::Message() << degrees << " degrees");
    const double angle = degrees * kPi / 180;
    EXPECT_NEAR(static_cast<double>(turn->cos), std::cos(angle), 1e-15);
    EXPECT_NEAR(static_cast<double>(turn->sin), std::sin(angle), 1e-15);
  }
  // The circular motion's rules, as its effects write them; angles reach 900 radians, where a
  // double's angle is good to about 1e-13.
  const auto angleOf = [](CircularAngle rule, double n) {
    switch (rule) {
      case CircularAngle::TimesPoint2:
        return n * 0.2;
      case CircularAngle::OverPoint2:
        return n / 0.2;
      case CircularAngle::OverPoint501:
        return n / 0.501;
      case CircularAngle::TimesPoint3:
        return n * 0.3;
      case CircularAngle::OverPoint5102:
        return n / 0.5102;
      case CircularAngle::OverPoint401:
        return n / 0.401;
      case CircularAngle::TimesPoint1:
        return n * 0.1;
    }
    return 0.0;
  };
  for (int rule = 0; rule < kCircularAngles; ++rule) {
    const auto angleRule = static_cast<CircularAngle>(rule);
    for (uint16_t n = 0; n <= kTabledSteps[static_cast<size_t>(rule)]; ++n) {
      SCOPED_TRACE(::testing::Message() << "rule " << rule << ", step " << n);
      const ExtendedTurn* turn = CircularTurn(angleRule, n);
      ASSERT_NE(turn, nullptr);
      const double angle = angleOf(angleRule, n);
      EXPECT_NEAR(static_cast<double>(turn->cos), std::cos(angle), 1e-12);
      EXPECT_NEAR(static_cast<double>(turn->sin), std::sin(angle), 1e-12);
    }
  }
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
