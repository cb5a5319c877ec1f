// The fractal web and the palette painting run on the headless machine with scripted keys: their
// captions, what shows at chosen pixels, key consumption and the palette put back before the key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/fractals/fractals.h"
#include "framework/globals.h"
#include "pc/console.h"
#include "pc/events.h"
#include "tests/effects/effect_show.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using effect_show::AreaPixel;
using effect_show::LastEvent;
using effect_show::curves::WithKeys;
using testing::kAreaY;
using testing::RunResult;
using testing::ShowHarness;
using testing::Snapshot;

// ---- Fractal web ----

TEST(FractalWebShowTest, DrawsOneLabelledPictureWithoutReadingKeys) {
  for (const int16_t level : {int16_t{1}, int16_t{3}, int16_t{6}}) {
    SCOPED_TRACE(::testing::Message() << "level " << level);
    ShowHarness harness(WithKeys(" ", 0));
    Snapshot frame;
    bool keyStillWaiting = false;
    const RunResult result = harness.Run([&] {
      Delay(10);  // the scripted key arrives before the web is drawn
      FractalWeb(level);
      frame = ShowHarness::Screen();
      keyStillWaiting = KeyPressed();
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.Captions(),
              std::vector<std::string>{"A FRACTAL WEB AT LEVEL " + std::to_string(level)});
    EXPECT_TRUE(keyStillWaiting);
    // The three corners of the flat triangle have height 0 at every level.
    EXPECT_NE(AreaPixel(frame, 0, 50), 0);
    EXPECT_NE(AreaPixel(frame, 492, 318), 0);
    EXPECT_NE(AreaPixel(frame, 633, 146), 0);
  }
}

// ---- Palette painting ----

TEST(PalettePaintingShowTest, TilesShowTheirColoursAndThePaletteIsBackBeforeTheKey) {
  ShowHarness harness(WithKeys(" "));
  const RunResult result = harness.Run([] { PalettePainting(); });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.Captions(),
            std::vector<std::string>{"LAST BUT NOT LEAST SOMETHING TO PAINT YOUR PALETTE"});
  ASSERT_EQ(result.keyReadFrames.size(), 1u);
  const Snapshot& frame = result.keyReadFrames[0];
  EXPECT_EQ(frame.palette, SavedPalette);
  const int expected[5][7] = {{0, 1, 2, 3, 4, 5, 6},
                              {10, 11, 12, 13, 14, 15, 0},
                              {4, 5, 6, 7, 8, 9, 10},
                              {14, 15, 0, 1, 2, 3, 4},
                              {8, 9, 10, 11, 12, 13, 14}};
  // Tiles are 90 by 63 pixels on a pitch of 92 by 65.
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 7; ++column) {
      SCOPED_TRACE(::testing::Message() << "row " << row << " column " << column);
      const int x = column * 92;
      const int y = row * 65;
      EXPECT_EQ(AreaPixel(frame, x, y), expected[row][column]);
      EXPECT_EQ(AreaPixel(frame, x + 45, y + 31), expected[row][column]);
      if (column < 6) {
        EXPECT_EQ(AreaPixel(frame, x + 90, y + 31), 0);  // the gap
      }
    }
  }
  // The seventh column is cut by the frame, which keeps its own colour.
  EXPECT_EQ(AreaPixel(frame, 637, 10), 6);
  EXPECT_EQ(frame.PixelAt(639, kAreaY + 10), frame.PixelAt(0, kAreaY + 10));
  const int restored = LastEvent(result, EventKind::PaletteRestored);
  ASSERT_GE(restored, 0);
  EXPECT_LT(restored, LastEvent(result, EventKind::KeyRead));
}

TEST(PalettePaintingShowTest, EscStillFindsThePaletteRestored) {
  ShowHarness harness(WithKeys("\x1b"));
  bool after = false;
  const RunResult result = harness.Run([&] {
    PalettePainting();
    after = true;
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(after);
  const int restored = LastEvent(result, EventKind::PaletteRestored);
  ASSERT_GE(restored, 0);
  EXPECT_LT(restored, LastEvent(result, EventKind::KeyRead));
  EXPECT_EQ(result.Count(EventKind::Exit), 1);
}

}  // namespace
}  // namespace lumo
