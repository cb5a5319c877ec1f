// The ellipse and circle effects run on the headless machine with scripted keys: how each item
// ends on its key (and the bars, swirl, orb and circular motion that run beside them), captions,
// colours at chosen pixels of the finished pictures, and the palette put back.
//
// With LUMO_TEST_FRAMES_DIR set, every frame taken at a key read is also written there as a PNG,
// so the pictures can be looked at.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "effects/ellipse_and_circle/ellipse_and_circle.h"
#include "effects/ellipse_and_circle/ellipse_arithmetic.h"
#include "effects/graphic_manipulation/graphic_manipulation.h"
#include "effects/random_objects/random_objects.h"
#include "framework/globals.h"
#include "kernel/graphics.h"
#include "pc/events.h"
#include "tests/effects/effect_show.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using effect_show::AreaPixel;
using effect_show::CountColour;
using effect_show::MaybeWriteFrame;
using effect_show::MaybeWriteFrames;
using effect_show::ellipses::WithKeys;
using testing::HarnessOptions;
using testing::ItemEnding;
using testing::kAreaX;
using testing::kAreaY;
using testing::kSecond;
using testing::RunItem;
using testing::RunResult;
using testing::ShowHarness;
using testing::Snapshot;

// ---- How each item ends on its keys ----

struct EndingCase {
  const char* name;
  std::function<void()> item;
  std::string keys;
  bool returns;  // false: a key ended the program
  int keyReads;  // keys the item itself reads
};

TEST(EllipseEndings, EachItemEndsOnItsKeysAsItsRulesSay) {
  const std::string esc = "\x1b";
  const std::vector<EndingCase> cases = {
      {"bars, Space", BarsInSlowMotion, " ", true, 1},
      {"bars, Esc", BarsInSlowMotion, esc, false, 1},
      {"web, Space", EllipticalWeb, " ", true, 1},
      {"web, Esc", EllipticalWeb, esc, false, 1},
      {"tunnel, Space", TunnelPulsations, " ", true, 1},
      {"tunnel, Esc", TunnelPulsations, esc, false, 1},
      {"swirl, Space", SwirlingMenagerie, " ", true, 1},
      {"swirl, Esc", SwirlingMenagerie, esc, false, 1},
      {"orb, Space", OrbOfRandomness, " ", true, 1},
      {"orb, Esc", OrbOfRandomness, esc, false, 1},
      {"circular motion title, Space", CircularMotionTitle, " ", true, 1},
      {"circular motion title, Esc", CircularMotionTitle, esc, false, 1},
      {"circular motion, a key per variant", CircularMotion, "123456789", true, 9},
      {"circular motion, Esc in variant 4", CircularMotion, "123" + esc, false, 4},
      {"saturn, Space", SaturnAndMoons, " ", true, 1},
      {"saturn, Esc", SaturnAndMoons, esc, false, 1},
      {"pulsating object, Space", PulsatingObject, " ", true, 1},
      {"pulsating object, Esc", PulsatingObject, esc, false, 1},
      // The cycling's key is flushed, not read: Esc there only moves on to the second picture.
      {"flower, Esc then Space", EllipticalFlower, esc + " ", true, 1},
      {"flower, Space then Esc", EllipticalFlower, " " + esc, false, 1},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ItemEnding ending = RunItem(WithKeys(c.keys), c.item);
    EXPECT_FALSE(ending.result.stopped);
    EXPECT_EQ(ending.result.exitCode, 0);
    EXPECT_EQ(ending.returned, c.returns);
    EXPECT_EQ(ending.result.Count(EventKind::KeyRead), c.keyReads);
    if (c.returns) {
      EXPECT_FALSE(ending.keyLeft) << "the ending key is consumed";
    }
  }
}

// ---- Palettes put back ----

TEST(EllipsePalettes, EffectsThatFlashThePalettePutTheSavedOneBackAfterTheirKey) {
  struct Case {
    const char* name;
    std::function<void()> item;
    std::string keys;
    std::vector<std::string> captions;
  };
  const std::vector<Case> cases = {
      {"tunnel", TunnelPulsations, " ", {"PULSATIONS FROM THE TUNNEL"}},
      {"swirl", SwirlingMenagerie, " ", {"A SWIRLING MENAGERIE OF COLOR AND ILLUSION"}},
      {"orb", OrbOfRandomness, " ", {"THE ORB OF RANDOMNESS"}},
      {"flower",
       EllipticalFlower,
       "  ",
       {"AN ELLIPTICAL FLOWER IN AN ARRAY OF COLORS",
        "MEANDERING ELLIPSES DEVOID OF FIXED ASPECT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaletteType after;
    ShowHarness harness(WithKeys(c.keys));
    const RunResult result = harness.Run([&] {
      c.item();
      GetPalette(after);
    });
    EXPECT_EQ(result.Captions(), c.captions);
    EXPECT_EQ(after, SavedPalette);
    MaybeWriteFrames(c.name, result);
  }
}

TEST(EllipsePalettes, FlowerPutsThePaletteBackBeforeItsSecondPicture) {
  ShowHarness harness(WithKeys("  "));
  const RunResult result = harness.Run(EllipticalFlower);
  ASSERT_EQ(result.keyReadFrames.size(), 1u);
  EXPECT_EQ(result.keyReadFrames[0].palette, SavedPalette);
}

// ---- The pictures ----

TEST(FlowerPicture, CyclesThePaletteOverEightFansAndTheCentreRing) {
  HarnessOptions options = WithKeys("");
  options.stopAfterUs = kSecond + kSecond / 2;
  ShowHarness harness(options);
  const RunResult result = harness.Run(EllipticalFlower);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.Captions(),
            std::vector<std::string>{"AN ELLIPTICAL FLOWER IN AN ARRAY OF COLORS"});
  const Snapshot frame = ShowHarness::Screen();
  MaybeWriteFrame("flower-cycling", frame);
  // The centre ring's outermost circle (radius 74) is yellow.
  EXPECT_EQ(AreaPixel(frame, 319 + 74, 164), 14);
  // The four tall fans end 40 pixels out along the diagonals in ellipses 115 high; their tips
  // keep the fans' own colours.
  struct Tip {
    int x, y;
    uint8_t colour;
  };
  for (const Tip& tip : {Tip{279, 9, 1}, Tip{359, 319, 2}, Tip{359, 9, 3}, Tip{279, 319, 14}}) {
    EXPECT_EQ(AreaPixel(frame, tip.x, tip.y), tip.colour) << tip.x << "," << tip.y;
  }
  EXPECT_NE(frame.palette, SavedPalette) << "the cycling is under way";
}

TEST(EllipticalWebPicture, EveryCurvePointIsPlottedInTheDrawingArea) {
  ShowHarness harness(WithKeys(" "));
  std::array<PointType, kWebPoints> points{};
  const RunResult result = harness.Run([&] {
    EllipticalWeb();
    points = WebPoints(318, 160, 182, 7750, 10000);
  });
  EXPECT_EQ(result.Captions(), std::vector<std::string>{"AN ELLIPTICAL WEB OF VECTORS"});
  ASSERT_EQ(result.keyReadFrames.size(), 1u);
  const Snapshot& frame = result.keyReadFrames[0];
  for (const PointType& p : points) EXPECT_NE(AreaPixel(frame, p.x, p.y), 0) << p.x << "," << p.y;
  // The web's extremes stay well inside the frame: nothing reaches its side edges.
  EXPECT_EQ(AreaPixel(frame, 10, 160), 0);
  EXPECT_EQ(AreaPixel(frame, 630, 160), 0);
  EXPECT_EQ(frame.palette, SavedPalette);
  MaybeWriteFrames("web", result);
}

TEST(SaturnPicture, RingsAreFilledBetweenTheRightArcsAndTheMoonsStandApart) {
  ShowHarness harness(WithKeys(" "));
  LineSettingsType lineAfter;
  const RunResult result = harness.Run([&] {
    SaturnAndMoons();
    GetLineSettings(lineAfter);
  });
  EXPECT_EQ(result.Captions(),
            std::vector<std::string>{"SATURN AND A MOON OR TWO OUT FOR AN ORBIT"});
  ASSERT_EQ(result.keyReadFrames.size(), 1u);
  const Snapshot& frame = result.keyReadFrames[0];
  struct Spot {
    const char* what;
    int x, y;
    uint8_t colour;
  };
  const Spot spots[] = {
      {"brown band, left seed", 119, 175, 6},
      {"brown band, right seed", 500, 175, 6},
      {"yellow band, left seed", 83, 174, 14},
      {"yellow band, right seed", 557, 174, 14},
      {"brown band beside the left seed", 115, 175, 6},
      {"yellow band beside the right seed", 560, 174, 14},
      {"planet body above its middle band", 319, 130, 12},
      {"planet body below its lower bands", 319, 250, 12},
      {"ringed moon", 370, 10, 6},
      {"plain moon", 620, 190, 7},
      {"small red moon", 472, 101, 12},
      {"small dark moon", 172, 111, 8},
      {"larger dark moon", 60, 160, 8},
  };
  for (const Spot& s : spots) EXPECT_EQ(AreaPixel(frame, s.x, s.y), s.colour) << s.what;
  // The large red moon is pitted with black, the cratered moon with dark grey.
  EXPECT_GT(CountColour(frame, kAreaX + 100, kAreaY + 200, kAreaX + 200, kAreaY + 280, 4), 3000);
  EXPECT_GT(CountColour(frame, kAreaX + 307, kAreaY + 212, kAreaX + 333, kAreaY + 228, 8), 20);
  EXPECT_GT(CountColour(frame, kAreaX + 307, kAreaY + 212, kAreaX + 333, kAreaY + 228, 7), 100);
  EXPECT_EQ(lineAfter.thickness, kNormalWidth);
  EXPECT_EQ(frame.palette, SavedPalette);
  MaybeWriteFrames("saturn", result);
}

TEST(TunnelPicture, RingsAndPillarsAreSolidAndTheFlashesReachThePalette) {
  ShowHarness harness(WithKeys(" ", 3 * kSecond));
  const RunResult result = harness.Run(TunnelPulsations);
  ASSERT_EQ(result.keyReadFrames.size(), 1u);
  const Snapshot& frame = result.keyReadFrames[0];
  // A ring is flooded in its own colour: its centre and a point inside its outline agree.
  EXPECT_NE(AreaPixel(frame, 320, 8), 0);
  EXPECT_EQ(AreaPixel(frame, 320, 8), AreaPixel(frame, 400, 8));
  // The funnel's narrowest ring (x radius 24) at y = 164, with black beside it.
  EXPECT_NE(AreaPixel(frame, 320, 164), 0);
  EXPECT_EQ(AreaPixel(frame, 250, 164), 0);
  // The last, tallest pair of pillars stands 182 pixels either side of the centre.
  EXPECT_NE(AreaPixel(frame, 319 - 182, 177), 0);
  EXPECT_NE(AreaPixel(frame, 319 + 182, 177), 0);
  EXPECT_NE(frame.palette, SavedPalette);
  MaybeWriteFrames("tunnel", result);
}

}  // namespace
}  // namespace lumo
