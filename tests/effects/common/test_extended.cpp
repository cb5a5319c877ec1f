// The extended-precision sums and products give the x87's results: natively these cases check
// that the table holds what the x87 computes; compiled to WebAssembly
// (tests/web/extended_check.cpp) the same table checks the binary128 rounding.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/common/extended.h"
#include "tests/support/extended_cases.h"

namespace lumo {
namespace {

void ExpectSame(long double computed, long double expected) {
  EXPECT_TRUE(computed == expected && std::signbit(computed) == std::signbit(expected))
      << std::hexfloat << computed << " computed, " << expected << " expected";
}

TEST(Extended, SumsAreTheX87s) {
  for (const testing::ExtendedCase& c : testing::kExtendedSums) {
    SCOPED_TRACE(c.name);
    ExpectSame(ExtendedSum(c.a, c.b), c.x87);
    ExpectSame(ExtendedSum(c.b, c.a), c.x87);
  }
}

TEST(Extended, ProductsAreTheX87s) {
  for (const testing::ExtendedCase& c : testing::kExtendedProducts) {
    SCOPED_TRACE(c.name);
    ExpectSame(ExtendedProduct(c.a, c.b), c.x87);
    ExpectSame(ExtendedProduct(c.b, c.a), c.x87);
  }
}

}  // namespace
}  // namespace lumo
