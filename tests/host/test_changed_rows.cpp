// The one changed-row scan the back ends share: which rows it names when nothing, the first row,
// the last row, one middle row or every row changed, and that a change only at the far end of a
// row is seen as well as one at its start.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/changed_rows.h"

namespace lumo {
namespace {

constexpr int kWidth = 7;
constexpr int kHeight = 5;

struct ChangedRowsCase {
  const char* name;
  std::vector<int> changedRows;  // the rows whose pixels differ
  int column;                    // where in each of them
  bool empty;
  int first;
  int last;
};

class ChangedRowsTest : public testing::TestWithParam<ChangedRowsCase> {};

TEST_P(ChangedRowsTest, NamesTheFirstAndLastRowThatDiffer) {
  const ChangedRowsCase& c = GetParam();
  const std::vector<uint8_t> before(kWidth * kHeight, 3);
  std::vector<uint8_t> after = before;
  for (int row : c.changedRows) after[static_cast<size_t>(row * kWidth + c.column)] = 9;
  const ChangedRowSpan span = ChangedRows(before.data(), after.data(), kWidth, kHeight);
  EXPECT_EQ(span.Empty(), c.empty);
  if (c.empty) {
    EXPECT_EQ(span.Count(), 0);
    return;
  }
  EXPECT_EQ(span.first, c.first);
  EXPECT_EQ(span.last, c.last);
  EXPECT_EQ(span.Count(), c.last - c.first + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, ChangedRowsTest,
    testing::Values(ChangedRowsCase{"NoneChanged", {}, 0, true, 0, -1},
                    ChangedRowsCase{"FirstOnly", {0}, 0, false, 0, 0},
                    ChangedRowsCase{"LastOnly", {kHeight - 1}, kWidth - 1, false, 4, 4},
                    ChangedRowsCase{"OneMiddleRow", {2}, 3, false, 2, 2},
                    ChangedRowsCase{"TwoApart", {1, 3}, kWidth - 1, false, 1, 3},
                    ChangedRowsCase{"All", {0, 1, 2, 3, 4}, 5, false, 0, 4}),
    [](const testing::TestParamInfo<ChangedRowsCase>& param) { return param.param.name; });

}  // namespace
}  // namespace lumo
