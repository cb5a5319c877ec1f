// The swirling menagerie, the orb of randomness and the circular motion run on the headless
// machine with scripted keys: how much of the drawing area they fill (the pulsating object's
// picture with them), the orb's red field, and the circular motion's title and nine variants.
//
// With LUMO_TEST_FRAMES_DIR set, every frame taken at a key read is also written there as a PNG.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effects/ellipse_and_circle/ellipse_and_circle.h"
#include "effects/graphic_manipulation/graphic_manipulation.h"
#include "framework/globals.h"
#include "kernel/graphics.h"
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
using testing::RunResult;
using testing::ShowHarness;
using testing::Snapshot;

TEST(SwirlAndOrbPictures, FillTheDrawingArea) {
  struct Case {
    const char* name;
    std::function<void()> item;
    int minimumLit;
  };
  const std::vector<Case> cases = {
      {"swirl", SwirlingMenagerie, 20000},
      {"orb", OrbOfRandomness, 50000},
      {"pulsating", PulsatingObject, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowHarness harness(WithKeys(" "));
    const RunResult result = harness.Run(c.item);
    ASSERT_EQ(result.keyReadFrames.size(), 1u);
    EXPECT_GT(LitPixels(result.keyReadFrames[0]), c.minimumLit);
    MaybeWriteFrames(c.name, result);
  }
}

TEST(OrbPicture, RedFieldSurroundsTheDisc) {
  ShowHarness harness(WithKeys(" "));
  const RunResult result = harness.Run(OrbOfRandomness);
  ASSERT_EQ(result.keyReadFrames.size(), 1u);
  const Snapshot& frame = result.keyReadFrames[0];
  // Outside the disc the field is red but for the showers of pixels.
  EXPECT_GT(CountColour(frame, kAreaX, kAreaY, kAreaX + 80, kAreaY + 80, 4), 5000);
}

TEST(CircularMotionPictures, TitleThenNineVariantsOnTheWholeScreen) {
  ShowHarness harness(WithKeys(" 123456789"));
  ViewPortType viewportAfter;
  int litAfter = -1;
  const RunResult result = harness.Run([&] {
    CircularMotionTitle();
    CircularMotion();
    GetViewSettings(viewportAfter);
    litAfter = LitPixels(ShowHarness::Screen());
  });
  EXPECT_EQ(result.Captions(), std::vector<std::string>{""});
  ASSERT_EQ(result.keyReadFrames.size(), 10u);
  const std::vector<Snapshot>& frames = result.keyReadFrames;
  // The title's lines are centred: "CIRCULAR MOTION" in colour 4 across the middle.
  EXPECT_GT(CountColour(frames[0], 150, kAreaY + 100, 490, kAreaY + 160, 4), 300);
  // Variants draw without a caption frame, and each starts on a cleared screen.
  for (size_t v = 1; v <= 9; ++v) {
    SCOPED_TRACE(::testing::Message() << "variant " << v);
    EXPECT_GT(LitPixels(frames[v]), 100);
  }
  // Variant 3 changes the palette between blocks; the next variant starts with it put back.
  EXPECT_NE(frames[3].palette, SavedPalette);
  EXPECT_EQ(frames[4].palette, SavedPalette);
  EXPECT_EQ(frames[7].palette, SavedPalette);
  // Variant 5 plots only on points (x0 + C + S, x0 + C): near the diagonal through (177, 177).
  EXPECT_NE(frames[5].PixelAt(177, 177), 0);
  EXPECT_EQ(viewportAfter.x1, 0);
  EXPECT_EQ(viewportAfter.y2, 349);
  EXPECT_EQ(litAfter, 0);
  MaybeWriteFrames("circular", result);
}

}  // namespace
}  // namespace lumo
