// The laser kaleidoscope's six sizes as the show sequence calls them: the whole show runs
// in-process with auto-advance, and the six frames on screen when each size reads its key are
// taken from just before the card that follows the group.
//
// The show sets thick lines before the fourth size, so the first three draw one pixel wide and
// the last three three pixels wide; the frames tell the two apart by how lit pixels cluster into
// squares.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/globals.h"
#include "framework/overlay_data.h"
#include "framework/startup.h"
#include "pc/events.h"
#include "show/show.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using testing::HarnessOptions;
using testing::RunResult;
using testing::ShowHarness;
using testing::Snapshot;

// The share of lit pixels that belong to a lit 2x2 square. A one-pixel line holds no such square
// of its own, so in a thin picture they come only from crossings and from neighbouring lines of a
// fan; a three-pixel line is made of them.
double ShareInSquares(const Snapshot& frame) {
  int lit = 0;
  int inSquare = 0;
  auto on = [&](int x, int y) { return frame.PixelAt(x, y) != 0; };
  for (int y = 1; y < frame.height - 1; ++y) {
    for (int x = 1; x < frame.width - 1; ++x) {
      if (!on(x, y)) continue;
      ++lit;
      bool any = false;
      for (int dy : {-1, 1})
        for (int dx : {-1, 1}) any = any || (on(x + dx, y) && on(x, y + dy) && on(x + dx, y + dy));
      inSquare += any ? 1 : 0;
    }
  }
  return lit == 0 ? 0.0 : static_cast<double>(inSquare) / lit;
}

int LitBelowRow(const Snapshot& frame, int firstRow) {
  int lit = 0;
  for (int y = firstRow; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) lit += frame.PixelAt(x, y) != 0 ? 1 : 0;
  return lit;
}

TEST(LaserKaleidoscopeSizes, FirstThreeDrawThinLinesAndTheLastThreeThick) {
  HarnessOptions options;
  options.startTimeOfDayCs = 2468;
  options.holdUs = 300'000;
  options.stopAfterUs = 200'000'000;  // a safety net: auto-advance ends the show long before
  ShowHarness harness(options);
  const RunResult result = harness.Run(ShowSequence);

  // The six sizes read the six keys before the card "And Now A Bit Of" / "Graphic Manipulation".
  size_t readsBeforeCard = 0;
  bool cardSeen = false;
  for (const ShowEvent& event : result.events) {
    if (event.kind == EventKind::Card && event.text == "And Now A Bit Of") {
      cardSeen = true;
      break;
    }
    if (event.kind == EventKind::KeyRead) ++readsBeforeCard;
  }
  ASSERT_TRUE(cardSeen);
  ASSERT_GE(readsBeforeCard, 6u);
  ASSERT_LE(readsBeforeCard, result.keyReadFrames.size());

  const int sizes[6] = {300, 200, 100, 50, 10, 2};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(::testing::Message() << "trail length " << sizes[i]);
    const Snapshot& frame = result.keyReadFrames[readsBeforeCard - 6 + i];
    const double share = ShareInSquares(frame);
    if (i < 3) {
      EXPECT_LT(share, 0.85);
    } else {
      EXPECT_GT(share, 0.85);
    }
    // The bottom band, as high as the title page's text plus 7 rows, stays clear (a thick line on
    // the last row reaches one row further).
    EXPECT_EQ(LitBelowRow(frame, 335), 0);
    EXPECT_GT(LitBelowRow(frame, 0), 100);
  }
}

}  // namespace
}  // namespace lumo
