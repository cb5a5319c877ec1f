// The 3-D bars in slow motion run on the headless machine until a scripted key: the caption, the
// outlines piling up, and nothing drawn beyond the reach of the rightmost bar's depth.
//
// With LUMO_TEST_FRAMES_DIR set, every frame taken at a key read is also written there as a PNG.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/random_objects/random_objects.h"
#include "tests/effects/effect_show.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using effect_show::CountColour;
using effect_show::LitPixels;
using effect_show::MaybeWriteFrames;
using effect_show::ellipses::WithKeys;
using testing::kAreaX;
using testing::kAreaY;
using testing::kSecond;
using testing::RunResult;
using testing::ShowHarness;
using testing::Snapshot;

TEST(BarsPicture, BarsPileUpWithTheirFacesInTheBackground) {
  ShowHarness harness(WithKeys(" ", 3 * kSecond));
  const RunResult result = harness.Run(BarsInSlowMotion);
  EXPECT_EQ(result.Captions(), std::vector<std::string>{"3-D BARS IN SLOW MOTION"});
  ASSERT_EQ(result.keyReadFrames.size(), 1u);
  // About thirty bars in three seconds at 100 ms each: plenty of outlines, and no bar drawn
  // beyond x 600 + 10 of depth.
  const Snapshot& frame = result.keyReadFrames[0];
  EXPECT_GT(LitPixels(frame), 3000);
  EXPECT_EQ(CountColour(frame, kAreaX + 612, kAreaY, 638, kAreaY + 300, 0),
            (638 - kAreaX - 612 + 1) * 301);
  MaybeWriteFrames("bars", result);
}

}  // namespace
}  // namespace lumo
