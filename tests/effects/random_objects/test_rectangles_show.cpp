// The rectangle effects run in-process on the headless machine: the stages of the rectangles
// with move and XOR and of the rotating rectangles, the keys they read or leave, what they put
// back, and chosen pixels of their pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effects/random_objects/random_objects.h"
#include "effects/random_objects/rotating_rectangles.h"
#include "framework/globals.h"
#include "kernel/graphics.h"
#include "pc/console.h"
#include "pc/events.h"
#include "tests/effects/effect_show.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using effect_show::KeysRead;
using effect_show::kMs;
using effect_show::rectangles::Options;
using testing::KeyAt;
using testing::KeysAt;
using testing::RunResult;
using testing::ShowHarness;
using testing::Snapshot;

// Whether the write mode in force is copy: a line over a pixel of its own colour leaves it lit in
// copy mode and clears it in XOR mode.
bool WritesInCopyMode() {
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);
  SetLineStyle(kSolidLine, 0, kNormalWidth);
  SetColor(5);
  PutPixel(3, 0, 5);
  Line(0, 0, 10, 0);
  return GetPixel(3, 0) == 5;
}

// ---- Rectangles with move and XOR ----

const std::vector<std::string> kMoveXorCaptions = {
    "AN EFFECT CREATED WITH RECTANGLES USING MOVE AND XOR ",
    "ANOTHER EFFECT CREATED WITH RECTANGLES USING MOVE AND XOR ",
    "YET ANOTHER EFFECT CREATED WITH RECTANGLES USING MOVE AND XOR ",
    "SOME FAST WRITE RECTANGLES USING MOVE",
    "SOME FAST WRITE RECTANGLES, BARS AND 3D BARS",
};

TEST(RectanglesMoveXor, RunsItsFiveStagesAndPutsBackPaletteAndCopyMode) {
  ShowHarness harness(Options(KeysAt(500 * kMs, 500 * kMs, "     ")));
  bool returned = false;
  bool paletteRestored = false;
  bool copyMode = false;
  const RunResult result = harness.Run([&] {
    RectanglesMoveXor();
    returned = true;
    PaletteType palette;
    GetPalette(palette);
    paletteRestored = palette == SavedPalette;
    copyMode = WritesInCopyMode();
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(returned);
  EXPECT_EQ(result.Captions(), kMoveXorCaptions);
  EXPECT_EQ(KeysRead(result), std::vector<uint8_t>(5, ' '));
  EXPECT_TRUE(paletteRestored);
  EXPECT_TRUE(copyMode);
  // Stage 5 changes a palette entry nearly every frame; by its key it no longer shows the saved
  // palette.
  ASSERT_EQ(result.keyReadFrames.size(), 5u);
  EXPECT_NE(result.keyReadFrames[4].palette, SavedPalette);
  // Every stage draws: the drawing area is not blank at any key.
  for (size_t stage = 0; stage < 5; ++stage) {
    SCOPED_TRACE(::testing::Message() << "stage " << stage + 1);
    const Snapshot& frame = result.keyReadFrames[stage];
    const auto lit =
        std::count_if(frame.pixels.begin() + 30 * frame.width,
                      frame.pixels.end() - 30 * frame.width, [](uint8_t p) { return p != 0; });
    EXPECT_GT(lit, 1000);
  }
}

TEST(RectanglesMoveXor, EscInAStageEndsTheProgramThere) {
  ShowHarness harness(
      Options({KeyAt(400 * kMs, ' '), KeyAt(800 * kMs, ' '), KeyAt(1200 * kMs, kEscKey)}));
  bool returned = false;
  const RunResult result = harness.Run([&] {
    RectanglesMoveXor();
    returned = true;
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(returned);
  EXPECT_EQ(result.Captions(),
            std::vector<std::string>(kMoveXorCaptions.begin(), kMoveXorCaptions.begin() + 3));
}

// The drawing area the caption frame leaves, in screen coordinates.
constexpr int kAreaLeft = 1;
constexpr int kAreaTop = 14;
constexpr int kAreaRight = 638;
constexpr int kAreaBottom = 335;
// The box of every stage: GetMaxX div 10 by GetMaxY div 10.
constexpr int16_t kBoxWidth = 63;
constexpr int16_t kBoxHeight = 34;

struct LitArea {
  int left = kAreaRight, top = kAreaBottom, right = -1, bottom = -1;  // viewport coordinates
  std::vector<uint8_t> colours;
};

LitArea LitPartOfArea(const Snapshot& frame) {
  LitArea lit;
  for (int y = kAreaTop; y <= kAreaBottom; ++y) {
    for (int x = kAreaLeft; x <= kAreaRight; ++x) {
      const uint8_t p = frame.PixelAt(x, y);
      if (p == 0) continue;
      lit.left = std::min(lit.left, x - kAreaLeft);
      lit.right = std::max(lit.right, x - kAreaLeft);
      lit.top = std::min(lit.top, y - kAreaTop);
      lit.bottom = std::max(lit.bottom, y - kAreaTop);
      if (std::find(lit.colours.begin(), lit.colours.end(), p) == lit.colours.end())
        lit.colours.push_back(p);
    }
  }
  return lit;
}

// An arrow key waiting at the start makes each of the first two stages draw exactly one frame:
// the first stage reads the key's zero byte, the second finds the held-back scan code at once.
// Each frame is then compared, inside the drawing area, with the same strokes drawn alone from
// the corner its lit pixels give away, so a wrong offset, width or write mode shows.
TEST(RectanglesMoveXor, OneFrameOfEachXorStageLeavesWhatItsStrokesMake) {
  ShowHarness harness(Options(KeysAt(500 * kMs, 500 * kMs, "   ")));
  const RunResult result = harness.Run([] {
    ASSERT_TRUE(PushKey({0, 0x48}));
    RectanglesMoveXor();
  });
  ASSERT_EQ(result.keyReadFrames.size(), 5u);
  EXPECT_EQ(KeysRead(result), (std::vector<uint8_t>{0, 0x48, ' ', ' ', ' '}));

  struct Stage {
    const char* name;
    // The box's corner from the lit bounding box of the frame.
    int (*cornerX)(const LitArea&);
    int (*cornerY)(const LitArea&);
    void (*strokes)(int16_t x, int16_t y);
  };
  const Stage stages[] = {
      {"offset XOR copy: its top edge three rows above the box's",
       [](const LitArea& a) { return a.left + 1; }, [](const LitArea& a) { return a.top + 4; },
       [](int16_t x, int16_t y) {
         SetWriteMode(kCopyMode);
         Rectangle(x, y, static_cast<int16_t>(x + kBoxWidth), static_cast<int16_t>(y + kBoxHeight));
         SetWriteMode(kXorMode);
         Rectangle(static_cast<int16_t>(x + 2), static_cast<int16_t>(y - 3),
                   static_cast<int16_t>(x + kBoxWidth), static_cast<int16_t>(y + kBoxHeight));
       }},
      {"XOR erasure: only the diagonal stays", [](const LitArea& a) { return a.left; },
       [](const LitArea& a) { return a.top + 1; },
       [](int16_t x, int16_t y) {
         Line(x, y, static_cast<int16_t>(x + kBoxWidth), static_cast<int16_t>(y + kBoxHeight));
       }},
  };
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(stages[i].name);
    const Snapshot& shown = result.keyReadFrames[i];
    const LitArea lit = LitPartOfArea(shown);
    ASSERT_EQ(lit.colours.size(), 1u) << "one frame draws in one colour";
    const auto x = static_cast<int16_t>(stages[i].cornerX(lit));
    const auto y = static_cast<int16_t>(stages[i].cornerY(lit));
    // The thick strokes reach one pixel past the box's right and bottom edges.
    EXPECT_EQ(lit.right, i == 0 ? x + kBoxWidth + 1 : x + kBoxWidth);
    EXPECT_EQ(lit.bottom, y + kBoxHeight + 1);

    Snapshot expected;
    ShowHarness reference;
    reference.Run([&] {
      SetViewPort(kAreaLeft, kAreaTop, kAreaRight, kAreaBottom, true);
      SetLineStyle(kSolidLine, 0, kThickWidth);
      SetColor(lit.colours[0]);
      stages[i].strokes(x, y);
      expected = ShowHarness::Screen();
    });
    int mismatches = 0;
    for (int sy = kAreaTop; sy <= kAreaBottom; ++sy)
      for (int sx = kAreaLeft; sx <= kAreaRight; ++sx)
        mismatches += shown.PixelAt(sx, sy) != expected.PixelAt(sx, sy) ? 1 : 0;
    EXPECT_EQ(mismatches, 0) << "corner (" << x << ", " << y << ")";
  }
}

// Makes every stage of the effect draw exactly one frame from a known seed: each caption reseeds
// the generator and presses a key, which the stage sees after its first frame. Keeps the screen
// at each key read.
class OneFramePerStage : public EventSink {
 public:
  static int32_t SeedOf(size_t stage) { return 1000003 * static_cast<int32_t>(stage + 1); }

  void OnEvent(const ShowEvent& event) override {
    if (event.kind == EventKind::Caption) {
      SetRandSeed(SeedOf(captions_++));
      PushKey({' ', 0});
    }
    if (event.kind == EventKind::KeyRead) frames.push_back(ShowHarness::Screen());
  }

  std::vector<Snapshot> frames;

 private:
  size_t captions_ = 0;
};

// The random place of a frame, drawn after its colour: x first, then y, within the full screen's
// limits less the box.
struct Placed {
  int16_t x, y;
};
Placed PlaceBox() {
  const auto x = static_cast<int16_t>(Random(639 - kBoxWidth));
  const auto y = static_cast<int16_t>(Random(349 - kBoxHeight));
  return {x, y};
}

int16_t Plus(int16_t a, int b) {
  return static_cast<int16_t>(a + b);
}

// The last three stages lean on coordinates that look like slips: the first line of the crossed
// stage starts at (y, x), and the 3D bar of the last stage stands on (y, x) while its far corner
// is (x + W, y + H). A single frame of each, drawn from the same seed, must match these strokes.
TEST(RectanglesMoveXor, OneFrameOfTheLaterStagesKeepsItsSwappedCorners) {
  OneFramePerStage sink;
  ShowHarness harness(Options({}));
  const RunResult result = harness.Run([&] {
    SetEventSink(&sink);
    RectanglesMoveXor();
    SetEventSink(nullptr);
  });
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(sink.frames.size(), 5u);

  struct Stage {
    size_t index;
    const char* name;
    void (*frame)();
  };
  const Stage stages[] = {
      {2, "crossed lines: copy mode for the first frame's box and first line",
       [] {
         SetColor(Random(15) + 1);
         const Placed p = PlaceBox();
         SetWriteMode(kCopyMode);
         Rectangle(p.x, p.y, Plus(p.x, kBoxWidth), Plus(p.y, kBoxHeight));
         Line(p.y, p.x, Plus(p.y, 2 * kBoxWidth), Plus(p.x, kBoxHeight));
         SetWriteMode(kXorMode);
         Rectangle(p.x, p.y, Plus(p.x, kBoxWidth), Plus(p.y, kBoxHeight));
         Line(p.x, p.y, Plus(p.x, 2 * kBoxWidth), Plus(p.y, kBoxHeight));
       }},
      {3, "double and single box",
       [] {
         SetColor(Random(15) + 1);
         const Placed p = PlaceBox();
         SetWriteMode(kCopyMode);
         Rectangle(p.x, p.y, Plus(p.x, 2 * kBoxWidth), Plus(p.y, 2 * kBoxHeight));
         Rectangle(p.x, p.y, Plus(p.x, kBoxWidth), Plus(p.y, kBoxHeight));
       }},
      {4, "box, bar and the 3D bar on (y, x)",
       [] {
         SetWriteMode(kCopyMode);
         // The palette change's two draws; palette entries do not change pixel values.
         Random(15);
         Random(64);
         SetFillStyle(kSolidFill, Random(15));
         SetColor(Random(15) + 1);
         const Placed p = PlaceBox();
         Rectangle(p.x, p.y, Plus(p.x, kBoxWidth), Plus(p.y, kBoxHeight));
         Bar(p.x, p.y, Plus(p.x, kBoxWidth), Plus(p.y, kBoxHeight));
         Bar3D(p.y, p.x, Plus(p.x, kBoxWidth), Plus(p.y, kBoxHeight), Random(18), true);
       }},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    Snapshot expected;
    ShowHarness reference;
    reference.Run([&] {
      SetViewPort(kAreaLeft, kAreaTop, kAreaRight, kAreaBottom, true);
      SetLineStyle(kSolidLine, 0, kThickWidth);
      SetRandSeed(OneFramePerStage::SeedOf(stage.index));
      stage.frame();
      expected = ShowHarness::Screen();
    });
    const Snapshot& shown = sink.frames[stage.index];
    int mismatches = 0;
    int lit = 0;
    for (int sy = kAreaTop; sy <= kAreaBottom; ++sy) {
      for (int sx = kAreaLeft; sx <= kAreaRight; ++sx) {
        mismatches += shown.PixelAt(sx, sy) != expected.PixelAt(sx, sy) ? 1 : 0;
        lit += shown.PixelAt(sx, sy) != 0 ? 1 : 0;
      }
    }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(mismatches, 0);
  }
}

// ---- Rotating rectangles ----

const std::vector<std::string> kRotatingCaptions = {
    "HOMEGROWN ROTATING RECTANGLES",
    "HOMEGROWN ROTATING RECTANGLES WITH A TWIST",
    "A FINITE PATTERN OF GYRATING RECTANGLES",
    "AN ODDITY OF EVER INVERTING RECTANGLES",
    "A CIRCULARLY CONFINED PATTERN OF RECTANGLES",
};

TEST(RotatingRectangles, RunsItsFiveStagesAndLeavesTheLastKeyWaiting) {
  ShowHarness harness(Options({}, 400 * kMs));
  bool keyWaiting = false;
  bool paletteRestored = false;
  bool screenCleared = false;
  const RunResult result = harness.Run([&] {
    RotatingRectangles();
    keyWaiting = KeyPressed();
    PaletteType palette;
    GetPalette(palette);
    paletteRestored = palette == SavedPalette;
    const Snapshot screen = ShowHarness::Screen();
    screenCleared =
        std::all_of(screen.pixels.begin(), screen.pixels.end(), [](uint8_t p) { return p == 0; });
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.Captions(), kRotatingCaptions);
  // Four stages read their key; the fifth leaves its key for whoever comes next.
  EXPECT_EQ(KeysRead(result).size(), 4u);
  EXPECT_TRUE(keyWaiting);
  EXPECT_TRUE(paletteRestored);
  EXPECT_TRUE(screenCleared);
}

TEST(RotatingRectangles, EscEndsTheLastStageWithoutEndingTheProgram) {
  ShowHarness harness(Options({KeyAt(300 * kMs, kEscKey)}));
  bool returned = false;
  uint8_t leftKey = 0;
  const RunResult result = harness.Run([&] {
    RectangleSpinner spinner;
    spinner.ConfinedStage();
    returned = true;
    leftKey = ReadKey();
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(returned);
  EXPECT_EQ(leftKey, kEscKey);
}

TEST(RotatingRectangles, EscInTheFirstStagesEndsTheProgram) {
  ShowHarness harness(Options({KeyAt(200 * kMs, kEscKey)}));
  bool returned = false;
  const RunResult result = harness.Run([&] {
    RotatingRectangles();
    returned = true;
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(returned);
  EXPECT_EQ(result.Captions(), std::vector<std::string>{kRotatingCaptions[0]});
}

TEST(RotatingRectangles, FirstPassDrawsInColourOneAboutTheCentre) {
  // A key during the first pass is seen when the pass ends: one pass of 19 rectangles, all in
  // colour 1, whatever the palette changes did to the colour that index shows.
  ShowHarness harness(Options({KeyAt(10 * kMs, ' ')}));
  ViewPortType viewport;
  const RunResult result = harness.Run([&] {
    RectangleSpinner spinner;
    spinner.TurningStage();
    GetViewSettings(viewport);
  });
  ASSERT_EQ(result.keyReadFrames.size(), 1u);
  const Snapshot& frame = result.keyReadFrames[0];
  std::vector<int> colours(16, 0);
  for (int y = viewport.y1; y <= viewport.y2; ++y) {
    for (int x = viewport.x1; x <= viewport.x2; ++x) ++colours[frame.PixelAt(x, y)];
  }
  EXPECT_GT(colours[1], 1000);
  for (int c = 2; c < 16; ++c) EXPECT_EQ(colours[c], 0) << "colour " << c;
  // The first pixel of the first side at 0 degrees: the corner (-200, 80) turned to (-199, 80).
  const auto screenX = [&](int x) { return viewport.x1 + kSpinOriginX + x; };
  const auto screenY = [&](int y) { return viewport.y1 + kSpinOriginY - y; };
  EXPECT_EQ(frame.PixelAt(screenX(-199), screenY(80)), 1);
  // The centre of rotation lies inside every rectangle of the pass and is never drawn.
  EXPECT_EQ(frame.PixelAt(screenX(-70), screenY(35)), 0);
}

}  // namespace
}  // namespace lumo
