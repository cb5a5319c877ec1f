// The extended-precision sums and products compiled to WebAssembly, where long double is
// binary128, against the x87's results in tests/support/extended_cases.h. Built by
// web/CMakeLists.txt and run under node by the page tests; prints each wrong case and exits 1.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "effects/common/extended.h"
#include "tests/support/extended_cases.h"

namespace {

bool Same(long double a, long double b) {
  return a == b && std::signbit(a) == std::signbit(b);
}

int CheckCases(const char* kind, const lumo::testing::ExtendedCase* first,
               const lumo::testing::ExtendedCase* last,
               long double (*operation)(long double, long double)) {
  int wrong = 0;
  for (const lumo::testing::ExtendedCase* c = first; c != last; ++c) {
    for (const long double computed : {operation(c->a, c->b), operation(c->b, c->a)}) {
      if (Same(computed, c->x87)) continue;
      std::printf("%s, %s: %La, the x87 gives %La\n", kind, c->name, computed, c->x87);
      ++wrong;
    }
  }
  return wrong;
}

}  // namespace

int main() {
  using lumo::testing::kExtendedProducts;
  using lumo::testing::kExtendedSums;
  const int wrong =
      CheckCases("sum", std::begin(kExtendedSums), std::end(kExtendedSums), lumo::ExtendedSum) +
      CheckCases("product", std::begin(kExtendedProducts), std::end(kExtendedProducts),
                 lumo::ExtendedProduct);
  std::printf("%d of the extended cases wrong (long double has %d bits)\n", wrong, LDBL_MANT_DIG);
  return wrong == 0 ? 0 : 1;
}
