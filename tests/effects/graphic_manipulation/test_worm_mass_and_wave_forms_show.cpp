// The worm, the wriggling mass and the wave forms run on the headless machine with scripted keys:
// captions, what shows at chosen pixels, key consumption, the palette put back and the Esc path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "effects/graphic_manipulation/graphic_manipulation.h"
#include "effects/graphic_manipulation/wave_forms.h"
#include "effects/graphic_manipulation/worm_and_wriggling_mass.h"
#include "framework/globals.h"
#include "kernel/graphics.h"
#include "pc/console.h"
#include "pc/events.h"
#include "tests/effects/effect_show.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using effect_show::AreaPixel;
using effect_show::LastEvent;
using effect_show::LitPixels;
using effect_show::curves::WithKeys;
using testing::kAreaX;
using testing::kAreaY;
using testing::kSecond;
using testing::RunResult;
using testing::ShowHarness;
using testing::Snapshot;

// Lit pixels inside the drawing area, which leaves out the caption and the frame.
int LitAreaPixels(const Snapshot& frame) {
  int lit = 0;
  for (int y = kAreaY; y <= 335; ++y) {
    for (int x = kAreaX; x <= 638; ++x) lit += frame.PixelAt(x, y) != 0;
  }
  return lit;
}

// ---- Worm ----

TEST(WormShowTest, CrawlsUntilAKeyAndPutsThePaletteBack) {
  ShowHarness harness(WithKeys(" x", 2 * kSecond));
  PaletteType after;
  bool keyLeft = true;
  int litAfter = 0;
  const RunResult result = harness.Run([&] {
    Worm();
    GetPalette(after);
    keyLeft = KeyPressed();
    litAfter = LitPixels(ShowHarness::Screen());
  });
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_FALSE(result.Captions().empty());
  for (const std::string& caption : result.Captions()) EXPECT_EQ(caption, "AND ITS THE WORM....");
  EXPECT_EQ(after, SavedPalette);
  EXPECT_GT(LastEvent(result, EventKind::PaletteRestored), LastEvent(result, EventKind::KeyRead));
  EXPECT_FALSE(keyLeft);
  ASSERT_EQ(result.keyReadFrames.size(), 1u);
  // The head's first circle sits at the centre; the worm is left on screen.
  EXPECT_NE(AreaPixel(result.keyReadFrames[0], 319, 174), 0);
  EXPECT_GT(litAfter, 2000);
}

TEST(WormShowTest, NeverRepeatsAColourAndNeverUsesTheBackground) {
  ShowHarness harness;
  harness.Run([] {
    WormCrawl worm;
    worm.SetUp();
    EXPECT_NE(worm.colour, 1);
    for (int k = 0; k < 5000; ++k) {
      const uint16_t before = worm.colour;
      worm.PickNewColour();
      ASSERT_NE(worm.colour, before);
      ASSERT_GE(worm.colour, 1);
      ASSERT_LE(worm.colour, 15);
      ASSERT_EQ(GetColor(), worm.colour);
    }
  });
}

TEST(WormShowTest, StartsAFreshScreenOnlyAtTheStartOfAPass) {
  ShowHarness harness;
  const RunResult result = harness.Run([] {
    WormCrawl worm;
    worm.SetUp();
    int restarts = 0;
    int16_t previous = 0;
    int highest = 0;
    while (restarts < 2) {
      worm.Pass();
      if (worm.circleCount < previous) {
        ++restarts;
        // The count passed 3500 during the pass before, and the fresh screen holds this pass only.
        EXPECT_GE(previous, 3500);
        EXPECT_LE(worm.circleCount, 100);
      }
      highest = std::max<int>(highest, worm.circleCount);
      previous = worm.circleCount;
    }
    EXPECT_GT(highest, 3500);
    EXPECT_LE(highest, 3500 + 99);
  });
  EXPECT_EQ(result.Captions().size(), 3u);
}

// The palette flicker of both effects draws the entry before the colour value. The draws are
// replayed from the generator's seed; a call that took its two arguments in the other order
// (C++ leaves argument order open) would set other entries to other values.
TEST(PaletteFlickerShowTest, WormAndMassDrawTheEntryBeforeTheValue) {
  struct Case {
    const char* what;
    uint16_t indexRange, valueRange;
    int16_t indexOffset, valueOffset;
    std::function<void()> earlierDraws;  // the draws the step takes before the palette's two
    std::function<void()> setUp;
    std::function<void()> flicker;
  };
  WormCrawl worm;
  WrigglingMassState mass;
  const Case cases[] = {
      {"worm pass", 16, 128, 2, 2, [] {}, [&] { worm.SetUp(); }, [&] { worm.Pass(); }},
      {"mass step", 15, 66, 2, 2,
       [] {
         Random(4);              // the variant
         Random(GetMaxColor());  // the pixel's colour
       },
       [&] { mass.SetUp(); },
       [&] {
         mass.paletteTick = 45;  // this step reaches the palette change
         mass.WriggleStep(100);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowHarness harness;
    harness.Run([&] {
      c.setUp();
      int checked = 0;
      for (int attempt = 0; attempt < 200 && checked < 8; ++attempt) {
        const int32_t seed = GetRandSeed();
        c.earlierDraws();
        const int index = Random(c.indexRange) + c.indexOffset;
        const int value = Random(c.valueRange) + c.valueOffset;
        SetRandSeed(seed);
        c.flicker();
        if (index > 15 || value > 127) continue;  // a change the kernel refuses
        PaletteType palette;
        GetPalette(palette);
        ASSERT_EQ(palette.colors[static_cast<size_t>(index)], value & 63)
            << "entry " << index << " value " << value;
        ++checked;
      }
      EXPECT_EQ(checked, 8);
    });
  }
}

TEST(WormShowTest, EscEndsTheShow) {
  ShowHarness harness(WithKeys("\x1b"));
  bool after = false;
  const RunResult result = harness.Run([&] {
    Worm();
    after = true;
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(after);
}

// ---- Wriggling mass ----

TEST(WrigglingMassShowTest, WrigglesUntilAKeyThenRestoresAndClears) {
  ShowHarness harness(WithKeys(" x"));
  PaletteType after;
  int litAfter = -1;
  bool keyLeft = true;
  const RunResult result = harness.Run([&] {
    WrigglingMass();
    GetPalette(after);
    litAfter = LitPixels(ShowHarness::Screen());
    keyLeft = KeyPressed();
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.Captions(),
            std::vector<std::string>{"A WRIGGLING, PULSATING MASS OF WHO KNOWS WHAT"});
  ASSERT_EQ(result.keyReadFrames.size(), 1u);
  EXPECT_GT(LitPixels(result.keyReadFrames[0]), 1000);
  EXPECT_EQ(after, SavedPalette);
  EXPECT_EQ(litAfter, 0);
  EXPECT_FALSE(keyLeft);
}

TEST(WrigglingMassShowTest, StartsAFreshScreenAtThe30001stPoint) {
  ShowHarness harness;
  const RunResult result = harness.Run([] {
    WrigglingMassState mass;
    mass.SetUp();
    for (int point = 1; point <= 30000; ++point) mass.Pass();
    EXPECT_EQ(mass.pointCount, 60000);
    EXPECT_GT(LitAreaPixels(ShowHarness::Screen()), 1000);
    const int16_t x = mass.x;
    const int16_t y = mass.y;
    mass.Pass();
    EXPECT_EQ(mass.pointCount, 0);
    // The point carries on from its place over a fresh screen that holds its one pixel.
    EXPECT_LE(std::abs(mass.x - x), 8);
    EXPECT_LE(std::abs(mass.y - y), 8);
    EXPECT_LE(LitAreaPixels(ShowHarness::Screen()), 1);
  });
  EXPECT_EQ(result.Captions().size(), 2u);
}

// ---- Wave forms ----

TEST(WaveFormsShowTest, FourStagesEachOverTheirAxes) {
  ShowHarness harness(WithKeys("    "));
  LineSettingsType line;
  const RunResult result = harness.Run([&] {
    WaveForms();
    GetLineSettings(line);
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.Captions(), (std::vector<std::string>{
                                   "SINE AND COSINE WAVE FORMS",
                                   "TANGENT AND COTANGENT WAVE FORMS",
                                   "COSECANT WITH CORRESPONDING SINE WAVE FORM",
                                   "SECANT WITH CORRESPONDING COSINE WAVE FORM",
                               }));
  ASSERT_EQ(result.keyReadFrames.size(), 4u);
  for (size_t stage = 0; stage < 4; ++stage) {
    SCOPED_TRACE(::testing::Message() << "stage " << stage + 1);
    // The vertical axis, thick, where no curve comes near it.
    for (int x = 314; x <= 316; ++x) EXPECT_EQ(AreaPixel(result.keyReadFrames[stage], x, 10), 1);
  }
  // A positive value is drawn below the axis: 100 sin(10 / 20) lands on row 222.
  const uint8_t sample = AreaPixel(result.keyReadFrames[0], 10, 222);
  EXPECT_NE(sample, 0);
  EXPECT_EQ(AreaPixel(result.keyReadFrames[0], 10, 127), 0);
  EXPECT_EQ(line.thickness, kThickWidth);
}

TEST(WaveFormsShowTest, ColourANeverRepeatsAndNeverMatchesColourB) {
  ShowHarness harness;
  harness.Run([] {
    WaveColours colours;
    colours.previousA = 1;
    for (int pass = 0; pass < 5000; ++pass) {
      const int16_t previous = colours.previousA;
      colours.PickWaveColours();
      ASSERT_NE(colours.colourA, previous);
      ASSERT_NE(colours.colourA, colours.colourB);
      ASSERT_GE(colours.colourA, 1);
      ASSERT_LE(colours.colourA, 15);
      ASSERT_GE(colours.colourB, 1);
      ASSERT_LE(colours.colourB, 15);
      colours.previousA = colours.colourA;
    }
  });
}

TEST(WaveFormsShowTest, PolesLeaveTheDrawingArea) {
  ShowHarness harness;
  harness.Run([] {
    struct Case {
      int stage;
      int curve;
      int16_t i;
    };
    const Case cases[] = {{2, 2, 46},  {2, 2, 137}, {2, 2, 228}, {2, 1, 91},
                          {2, 1, 182}, {2, 1, 273}, {3, 1, 63},  {3, 1, 126},
                          {3, 1, 188}, {4, 1, 31},  {4, 1, 94},  {4, 1, 157}};
    const int areaHeight = 322;
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << "stage " << c.stage << " curve " << c.curve << " i " << c.i);
      const WaveStage& stage = WaveStages()[static_cast<size_t>(c.stage - 1)];
      const int16_t row = WaveRow((c.curve == 1 ? stage.curve1 : stage.curve2)(c.i));
      EXPECT_TRUE(row < -1 || row > areaHeight) << row;
    }
  });
}

TEST(WaveFormsShowTest, EscInALaterStageEndsTheShow) {
  ShowHarness harness(WithKeys(" \x1b"));
  bool after = false;
  const RunResult result = harness.Run([&] {
    WaveForms();
    after = true;
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.Captions().size(), 2u);
  EXPECT_FALSE(after);
}

}  // namespace
}  // namespace lumo
