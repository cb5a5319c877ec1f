// Tests of the laser-line group: the mirrored sweeping line of the fantasy and the kaleidoscope,
// the bouncing kaleidoscope with its trail, and how each of them ends on a key.
//
// The effects run in-process on the headless machine with a fixed time of day. The engines are
// also driven step by step, so a test can read the trail and redraw what should be on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "effects/laser_line/laser_engines.h"
#include "effects/laser_line/laser_line.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using testing::HarnessOptions;
using testing::ItemEnding;
using testing::KeyAt;
using testing::kSecond;
using testing::RunItem;
using testing::RunResult;
using testing::ShowHarness;
using testing::Snapshot;

constexpr char kFantasyCaption[] =
    "A TRIFFLE OF LASER LINE FANTASY FROM THE OTHER SIDE OF INFINITY";

HarnessOptions OptionsAt(uint32_t timeOfDayCs) {
  HarnessOptions options;
  options.startTimeOfDayCs = timeOfDayCs;
  return options;
}

HarnessOptions OptionsWithKey(uint8_t key, uint64_t atUs = 2 * kSecond) {
  HarnessOptions options;
  options.startTimeOfDayCs = 4321;
  options.keys = {KeyAt(atUs, key)};
  options.stopAfterUs = 20 * kSecond;  // a safety net: every run here ends on its key long before
  return options;
}

int CountNonZero(const Snapshot& frame, int x1, int y1, int x2, int y2) {
  int count = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) count += frame.PixelAt(x, y) != 0 ? 1 : 0;
  return count;
}

// ---- How each item ends on a key ----

struct EndingCase {
  const char* name;
  std::function<void()> item;
  uint8_t key;
  bool returns;  // false: the key ended the program
  int keyReads;  // keys the item itself reads
};

TEST(LaserEndings, EachItemEndsOnItsKeyAsItsRulesSay) {
  const std::vector<EndingCase> cases = {
      {"fantasy, Space", LaserLineFantasy, ' ', true, 0},
      {"fantasy, Esc only moves on", LaserLineFantasy, kEscKey, true, 0},
      {"kaleidoscope title, Space", KaleidoscopeTitle, ' ', true, 1},
      {"kaleidoscope title, Esc", KaleidoscopeTitle, kEscKey, false, 1},
      {"kaleidoscope, Space", Kaleidoscope, ' ', true, 1},
      {"kaleidoscope, Esc quits", Kaleidoscope, kEscKey, false, 1},
      {"my kaleidoscope title, Esc", MyKaleidoscopeTitle, kEscKey, false, 1},
      {"laser kaleidoscope 300, Space", [] { LaserKaleidoscope(300); }, ' ', true, 1},
      {"laser kaleidoscope 2, Esc", [] { LaserKaleidoscope(2); }, kEscKey, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ItemEnding ending = RunItem(OptionsWithKey(c.key), c.item);
    EXPECT_FALSE(ending.result.stopped);
    EXPECT_EQ(ending.result.exitCode, 0);
    EXPECT_EQ(ending.returned, c.returns);
    EXPECT_EQ(ending.result.Count(EventKind::KeyRead), c.keyReads);
    if (c.returns) {
      EXPECT_FALSE(ending.keyLeft) << "the ending key is consumed or flushed";
    }
  }
}

// ---- The sweeping line ----

TEST(LaserLineEngine, SweepCutShortByAKeyStillCounts) {
  ShowHarness harness(OptionsAt(77));
  harness.Run([] {
    LaserLineEngine engine(LaserLook::Fantasy);
    engine.Start();
    engine.Sweep();  // opens the first picture, since no sweeps are left at the start
    const uint16_t sweepsAfterFirst = engine.sweepsLeft;
    EXPECT_GE(sweepsAfterFirst + 1, 6);
    EXPECT_LE(sweepsAfterFirst + 1, 49);
    EXPECT_EQ(engine.stepsLeft, 0);

    ASSERT_TRUE(PushKey({' ', 0}));
    engine.Sweep();
    EXPECT_EQ(engine.sweepsLeft, sweepsAfterFirst - 1);
    EXPECT_GE(engine.stepsLeft, 5) << "no step is taken once a key is waiting";
    EXPECT_TRUE(KeyPressed()) << "the engine leaves the key for the effect's end";
  });
}

TEST(LaserLineEngine, SpeedsStepsAndStartPointsStayInTheirRanges) {
  ShowHarness harness(OptionsAt(9));
  harness.Run([] {
    LaserLineEngine engine(LaserLook::Kaleidoscope);
    engine.Start();
    EXPECT_EQ(engine.xMax, 319);
    EXPECT_EQ(engine.yMax, 174);
    for (int i = 0; i < 500; ++i) {
      engine.NewSweep();
      for (int16_t v : {engine.x1, engine.x2}) EXPECT_TRUE(v >= 0 && v <= 319) << v;
      for (int16_t v : {engine.y1, engine.y2}) EXPECT_TRUE(v >= 0 && v <= 174) << v;
      for (int16_t d : {engine.dX1, engine.dY1, engine.dX2, engine.dY2})
        EXPECT_TRUE(d >= -8 && d <= 7) << d;
      EXPECT_TRUE(engine.stepsLeft >= 5 && engine.stepsLeft <= 124) << engine.stepsLeft;
      const uint16_t colour = GetColor();
      EXPECT_TRUE(colour >= 1 && colour <= 15) << colour;
    }
  });
}

TEST(LaserLineFantasy, EveryPictureOpensTheCaptionFrameAndLinesStayInside) {
  ShowHarness harness(OptionsWithKey(' ', 3 * kSecond));
  Snapshot frame;
  int band = 0;
  const RunResult result = harness.Run([&] {
    LaserLineFantasy();
    frame = ShowHarness::Screen();
    band = TextHeight("M") + 4;
  });
  const std::vector<std::string> captions = result.Captions();
  ASSERT_FALSE(captions.empty());
  for (const auto& caption : captions) EXPECT_EQ(caption, kFantasyCaption);

  // The frame (one pixel inside the caption band) clips every line: the rows below the frame's
  // bottom edge stay black, while the drawing area holds a fan of lines.
  EXPECT_EQ(CountNonZero(frame, 0, 349 - band + 1, 639, 349), 0);
  EXPECT_GT(CountNonZero(frame, 1, band + 1, 638, 349 - band - 1), 200);
}

TEST(Kaleidoscope, LinesRunPastTheViewportToTheScreenEdge) {
  ShowHarness harness(OptionsWithKey(' ', 3 * kSecond));
  const RunResult result = harness.Run(Kaleidoscope);
  ASSERT_EQ(result.keyReadFrames.size(), 1u);
  const Snapshot& frame = result.keyReadFrames[0];
  // The viewport starts at the screen centre, but with clipping off all four quadrants fill,
  // the caption band at the top included.
  EXPECT_GT(CountNonZero(frame, 0, 0, 318, 173), 50);
  EXPECT_GT(CountNonZero(frame, 320, 0, 639, 173), 50);
  EXPECT_GT(CountNonZero(frame, 0, 175, 318, 349), 50);
  EXPECT_GT(CountNonZero(frame, 320, 175, 639, 349), 50);
  EXPECT_GT(CountNonZero(frame, 0, 0, 639, 10), 0);
  EXPECT_TRUE(result.Captions().empty());
}

// Both kaleidoscopes draw every line with its images in a vertical and a horizontal mirror, so
// the lit pixels (whatever their colours) must come in mirrored pairs. Lines that the kernel
// steps from the other end may settle a tie on the other side, so a sliver of unpaired pixels
// is allowed; a wrong sign or a swapped coordinate in one of the four lines leaves far more.
TEST(LaserMirrors, BothKaleidoscopesMirrorEveryLineInBothAxes) {
  struct Case {
    const char* name;
    std::function<int()> draw;  // draws a picture; returns the last row of the mirrored area
    int mirrorX;                // a pixel at column x pairs with column mirrorX - x
  };
  const std::vector<Case> cases = {
      {"kaleidoscope about the screen centre",
       [] {
         LaserLineEngine engine(LaserLook::Kaleidoscope);
         engine.Start();
         for (int sweep = 0; sweep < 5; ++sweep) engine.Sweep();
         return 2 * engine.yMax;
       },
       2 * 319},
      {"laser kaleidoscope about the middle of its extents",
       [] {
         SetTextStyle(kSmallFont, kHorizontalText, 5);
         LaserKaleidoscopeState state(50);
         state.SetUp();
         for (int step = 0; step < 400; ++step) state.Step();
         return static_cast<int>(state.ym);
       },
       637},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowHarness harness(OptionsAt(4321));
    harness.Run([&] {
      const int lastRow = c.draw();
      const Snapshot frame = ShowHarness::Screen();
      int lit = 0;
      int unpairedAcross = 0;
      int unpairedUpDown = 0;
      for (int y = 0; y <= lastRow; ++y) {
        for (int x = 0; x <= c.mirrorX; ++x) {
          const bool on = frame.PixelAt(x, y) != 0;
          lit += on ? 1 : 0;
          unpairedAcross += on != (frame.PixelAt(c.mirrorX - x, y) != 0) ? 1 : 0;
          unpairedUpDown += on != (frame.PixelAt(x, lastRow - y) != 0) ? 1 : 0;
        }
      }
      EXPECT_GT(lit, 10'000);
      EXPECT_LT(unpairedAcross * 50, lit) << unpairedAcross << " of " << lit;
      EXPECT_LT(unpairedUpDown * 50, lit) << unpairedUpDown << " of " << lit;
    });
  }
}

// ---- Title pages ----

TEST(LaserTitlePages, EveryTextFitsTheDrawingArea) {
  struct Text {
    uint16_t font, size;
    std::string text;
  };
  const std::vector<Text> texts = {
      {kTriplexFont, 6, "KALEIDOSCOPE"},
      {kTriplexFont, 3, "AFTER A ROUTINE BY A FELLOW LINE ARTIST"},
      {kTriplexFont, 3, "FIRST SEEN IN A HOBBY PROGRAMMING MAGAZINE"},
      {kTriplexFont, 6, "MY KALEIDOSCOPE"},
      {kTriplexFont, 3, "OF LASER LINE PERSUASION"},
      {kSmallFont, 5, "AS WITH ANY POINT IN THIS DEMO ESCAPE WILL EXIT TO DOS"},
  };
  ShowHarness harness;
  harness.Run([&] {
    for (const auto& t : texts) {
      SCOPED_TRACE(t.text);
      SetTextStyle(t.font, kHorizontalText, t.size);
      EXPECT_LE(TextWidth(t.text), 636);
    }
  });
}

TEST(LaserTitlePages, LinesAppearInTheirColoursAndTheScreenIsClearedAfterTheKey) {
  struct Page {
    const char* name;
    void (*draw)();
  };
  for (const Page& page :
       {Page{"kaleidoscope", KaleidoscopeTitle}, Page{"my kaleidoscope", MyKaleidoscopeTitle}}) {
    SCOPED_TRACE(page.name);
    ShowHarness harness(OptionsWithKey(' ', kSecond));
    Snapshot after;
    int top = 0;  // the drawing area's origin on the screen
    const RunResult result = harness.Run([&] {
      page.draw();
      after = ShowHarness::Screen();
      top = TextHeight("M") + 5;
    });
    ASSERT_EQ(result.keyReadFrames.size(), 1u);
    const Snapshot& shown = result.keyReadFrames[0];
    auto coloured = [&](int y1, int y2, uint8_t colour) {
      int count = 0;
      for (int y = top + y1; y <= top + y2; ++y)
        for (int x = 1; x < 639; ++x) count += shown.PixelAt(x, y) == colour ? 1 : 0;
      return count;
    };
    EXPECT_GT(coloured(100, 160, 4), 100) << "the title in red";
    EXPECT_GT(coloured(170, 195, 1), 50) << "the first line below it in blue";
    EXPECT_GT(coloured(200, 280, 2), 50) << "the green lines";
    EXPECT_EQ(CountNonZero(after, 0, 0, 639, 349), 0);
  }
}

// ---- The bounce rule ----

TEST(BounceWithin, MovesInsideTheRangeAndTurnsRoundAtEitherEdge) {
  struct Case {
    int16_t v, d, limit;
    int16_t wantV, wantD;
    bool bounced;
  };
  const Case cases[] = {
      {100, 17, 637, 117, 17, false},  // a glide inside the range
      {18, -17, 637, 1, -17, false},   // landing exactly on 1 is inside
      {17, -17, 637, 17, 17, true},    // 0 would be outside: stay and turn round
      {620, 17, 637, 637, 17, false},  // landing exactly on the limit is inside
      {621, 17, 637, 621, -17, true},  // one past the limit
      {637, 1, 637, 637, -1, true},    // at the edge, pushing outward
      {1, -18, 333, 1, 18, true},      // the lowest speed at the low edge
      {200, 0, 333, 200, 0, false},    // speed 0 leaves the end where it is
      {0, 0, 333, 0, 0, true},         // at the start point speed 0 keeps it there
      {0, -5, 637, 0, 5, true},        // the start point turns a speed towards it round
      {0, 5, 637, 5, 5, false},        // and a positive speed moves it off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "v " << c.v << " d " << c.d << " limit " << c.limit);
    int16_t v = c.v;
    int16_t d = c.d;
    EXPECT_EQ(BounceWithin(v, d, c.limit), c.bounced);
    EXPECT_EQ(v, c.wantV);
    EXPECT_EQ(d, c.wantD);
  }
}

// ---- The laser kaleidoscope ----

TEST(LaserKaleidoscope, TrailLengthsItCannotHoldAreRefusedWithoutDrawing) {
  for (int16_t length : {int16_t{0}, int16_t{-1}, int16_t{301}, int16_t{32767}}) {
    SCOPED_TRACE(length);
    ShowHarness harness(OptionsWithKey(' ', kSecond));
    Snapshot after;
    const RunResult result = harness.Run([&] {
      FullScreenViewport();
      SetColor(5);
      Rectangle(10, 10, 600, 300);
      LaserKaleidoscope(length);
      after = ShowHarness::Screen();
    });
    EXPECT_EQ(result.Count(EventKind::KeyRead), 0);
    EXPECT_EQ(after.PixelAt(10, 10), 5);
    EXPECT_EQ(CountNonZero(after, 11, 11, 599, 299), 0);
  }
}

TEST(LaserKaleidoscope, MirrorExtentsFollowTheTextStyleInForce) {
  struct Style {
    uint16_t font, size;
  };
  for (const Style style : {Style{kSmallFont, 5}, Style{kTriplexFont, 6}, Style{kGothicFont, 3}}) {
    SCOPED_TRACE(::testing::Message() << "font " << style.font << " size " << style.size);
    ShowHarness harness;
    harness.Run([&] {
      SetTextStyle(style.font, kHorizontalText, style.size);
      const int wantYm = GetMaxY() - TextHeight("M") - 7;
      LaserKaleidoscopeState state(100);
      state.SetUp();
      EXPECT_EQ(state.xm, 637);
      EXPECT_EQ(state.ym, wantYm);
      for (int i = 0; i < 400; ++i) state.Step();
      // The picture keeps to columns 0..637 and rows 0..ym, leaving the bottom band empty.
      const Snapshot frame = ShowHarness::Screen();
      EXPECT_EQ(CountNonZero(frame, 0, wantYm + 1, 639, 349), 0);
      EXPECT_EQ(CountNonZero(frame, 638, 0, 639, 349), 0);
      EXPECT_GT(CountNonZero(frame, 0, 0, 637, wantYm), 1000);
    });
  }
  ShowHarness harness;
  harness.Run([] {
    SetTextStyle(kSmallFont, kHorizontalText, 5);
    LaserKaleidoscopeState state(2);
    state.SetUp();
    EXPECT_EQ(state.ym, 349 - 9 - 7) << "after the title page the band is the caption's height";
  });
}

TEST(LaserKaleidoscope, LivesAndRangesOfSpeedsAndColours) {
  ShowHarness harness(OptionsAt(31));
  harness.Run([] {
    LaserKaleidoscopeState state(300);
    state.SetUp();
    for (int i = 0; i < 2000; ++i) {
      const bool newColours = state.colourLife == 0;
      const bool newSpeeds = state.speedLife == 0;
      state.Step();
      if (newColours) {
        const int life = state.colourLife + 1;
        EXPECT_TRUE(life % 3 == 0 && life >= 3 && life <= 15) << life;
      }
      if (newSpeeds) {
        const int life = state.speedLife + 1;
        EXPECT_TRUE(life % 2 == 0 && life >= 2 && life <= 8) << life;
      }
      for (uint16_t c : state.colours) EXPECT_TRUE(c >= 1 && c <= 15) << c;
      for (int16_t d : {state.dX1, state.dY1, state.dX2, state.dY2})
        EXPECT_TRUE(d >= -18 && d <= 18) << d;  // a bounce can turn -18 into 18
      for (int16_t x : {state.line.x1, state.line.x2}) EXPECT_TRUE(x >= 0 && x <= 637) << x;
      for (int16_t y : {state.line.y1, state.line.y2}) EXPECT_TRUE(y >= 0 && y <= state.ym) << y;
      if (::testing::Test::HasFailure()) return;
    }
  });
}

// After many steps only the last N positions (each with its mirrors) may show, the newest whole
// and the older ones all but the gaps their erased predecessors cut. The check redraws the trail
// in one colour on a cleared screen and compares.
TEST(LaserKaleidoscope, OnlyTheLastNPositionsStayOnScreen) {
  struct Case {
    int16_t length;
    uint16_t width;
  };
  for (const Case c : {Case{2, kNormalWidth}, Case{2, kThickWidth}, Case{10, kThickWidth},
                       Case{50, kNormalWidth}}) {
    SCOPED_TRACE(::testing::Message() << "N " << c.length << " width " << c.width);
    ShowHarness harness(OptionsAt(static_cast<uint32_t>(c.length)));
    harness.Run([&] {
      SetLineStyle(kSolidLine, 0, c.width);
      SetTextStyle(kSmallFont, kHorizontalText, 5);
      LaserKaleidoscopeState state(c.length);
      state.SetUp();
      for (int i = 0; i < 3 * c.length + 37; ++i) state.Step();
      const Snapshot shown = ShowHarness::Screen();

      LineSettingsType line;
      GetLineSettings(line);
      EXPECT_EQ(line.thickness, c.width) << "the line style in force is kept";

      const std::array<uint16_t, 4> white = {15, 15, 15, 15};
      ClearDevice();
      state.DrawMirrored(state.line, white);
      const Snapshot newest = ShowHarness::Screen();
      ClearDevice();
      for (int16_t i = 0; i < c.length; ++i) {
        if (i != (state.cur + c.length - 1) % c.length)
          state.DrawMirrored(state.trail[static_cast<size_t>(i)], white);
      }
      const Snapshot older = ShowHarness::Screen();

      int strays = 0;
      int missing = 0;
      int olderOnly = 0;
      int olderShown = 0;
      for (int y = 0; y < 350; ++y) {
        for (int x = 0; x < 640; ++x) {
          const bool lit = shown.PixelAt(x, y) != 0;
          const bool inNewest = newest.PixelAt(x, y) != 0;
          const bool inOlder = older.PixelAt(x, y) != 0;
          strays += lit && !inNewest && !inOlder ? 1 : 0;
          missing += inNewest && !lit ? 1 : 0;
          if (inOlder && !inNewest) {
            ++olderOnly;
            olderShown += lit ? 1 : 0;
          }
        }
      }
      EXPECT_EQ(strays, 0) << "pixels of positions older than the trail are left";
      EXPECT_EQ(missing, 0) << "the newest position is not whole";
      // Erasing an old position blacks out where it crossed newer ones, but only here and there.
      EXPECT_GT(olderShown * 4, olderOnly * 3) << olderShown << " of " << olderOnly;
      EXPECT_GT(CountNonZero(newest, 0, 0, 639, 349), 4);
    });
  }
}

}  // namespace
}  // namespace lumo
