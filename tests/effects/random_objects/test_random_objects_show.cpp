// The random-object group's effects as the show runs them: in-process on the headless machine
// with a fixed seed and a key script. Checked are the captions, how keys end each effect (and
// Esc ends the program), what each effect restores, and the timing rules that the picture
// depends on: the uninterruptible erase phase and the screen cleared before a key is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "effects/random_objects/figures.h"
#include "effects/random_objects/random_objects.h"
#include "kernel/graphics.h"
#include "pc/console.h"
#include "pc/events.h"
#include "tests/effects/effect_show.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using effect_show::EffectRun;
using effect_show::KeysRead;
using effect_show::kMs;
using effect_show::kSeed;
using effect_show::kSpace;
using effect_show::RunEffect;
using testing::HarnessOptions;
using testing::KeyAt;
using testing::kSecond;
using testing::RunResult;
using testing::ShowHarness;
using testing::Snapshot;

// How many draws of the generator lead from one seed to another (-1 beyond `limit`).
int GeneratorStepsBetween(int32_t from, int32_t to, int limit) {
  auto seed = static_cast<uint32_t>(from);
  for (int steps = 0; steps <= limit; ++steps) {
    if (seed == static_cast<uint32_t>(to)) return steps;
    seed = seed * 134775813u + 1u;
  }
  return -1;
}

struct CaptionCase {
  const char* name;
  std::function<void()> effect;
  std::vector<std::string> captions;
};

std::vector<CaptionCase> LoopEffects() {
  return {
      {"SelfDestructingLines",
       SelfDestructingLines,
       {"COMMON ASSORTED, SELF DESTRUCTING LINES IN A BIT OF SPACE"}},
      {"AssortedLines", AssortedLines, {"ASSORTED LINES WITH A BIT OF FLAIR"}},
      {"FloodedBars", FloodedBars, {"RANDOM FLOODED BARS IN A MENAGERIE OF COLORS & PATTERNS"}},
      {"RandomSectors", RandomSectors, {"RANDOM SECTORS HERE AND THERE AND EVERY WHERE"}},
      {"LostArcs", LostArcs, {"RANDOM AND PARTIAL LOST ARCS"}},
      {"LostEllipses", LostEllipses, {"RANDOM LOST ELLIPSES FLOATING ABOUT SPACE"}},
      {"FloodedEllipses", FloodedEllipses, {"RANDOMLY APPEARING ELLIPSES IN A BIT OF A FLOOD"}},
      {"RoundedOddities",
       RoundedOddities,
       {"A UNIQUE COLLECTION OF ODDITIES CREATED WITH THE ROUNDED RECTANGLE"}},
      {"NormalRoundedRectangles",
       NormalRoundedRectangles,
       {"ALAS, AN ASSORTMENT OF NORMAL ROUNDED RECTANGLES"}},
      {"Diamonds", Diamonds, {"DIAMONDS ANYONE ..??"}},
      {"EncasedCuspids", EncasedCuspids, {"ENCASED CUSPIDS ROAMING ABOUT"}},
      {"PlainCuspids", PlainCuspids, {"RANDOM PLAIN CUSPIDS IN A RAINBOW OF COLORS"}},
      {"Scribbles", Scribbles, {"HOW FAST CAN YOU SCRIBBLE ..??"}},
      {"MultiSidedObjects",
       MultiSidedObjects,
       {"MULTI-SIDED OBJECTS - PENTAGONS, HEXAGONS, OCTAGONS ETC."}},
      {"TwistedPolygons",
       TwistedPolygons,
       {"A COUNTLESS NUMBER OF TWISTED AND TORTURED LITTLE POLYGONS"}},
      {"ComplexFilledPolygons",
       ComplexFilledPolygons,
       {"AND OF COURSE WHO COULD GO WITHOUT COMPLEX FILLED POLYGONS"}},
      {"SimplePolygons",
       SimplePolygons,
       {"NOT TO FORGET SIMPLE POLYGONS, MERE 3 POINTERS AT THAT"}},
  };
}

// Two keys typed together: the first ends the effect, the flush discards the second, and the
// effect returns with nothing left waiting.
TEST(RandomEffectsTest, KeyEndsEachLoopAndTheFlushDiscardsTypeAhead) {
  for (const CaptionCase& c : LoopEffects()) {
    SCOPED_TRACE(c.name);
    const EffectRun run =
        RunEffect(c.effect, {KeyAt(300 * kMs, kSpace), KeyAt(300 * kMs + 50, 'x')});
    EXPECT_TRUE(run.returned);
    EXPECT_FALSE(run.keyLeft);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(run.result.Captions(), c.captions);
    EXPECT_EQ(KeysRead(run.result), std::vector<uint8_t>{kSpace});
  }
}

TEST(RandomEffectsTest, EscEndsTheProgramFromEachLoop) {
  for (const CaptionCase& c : LoopEffects()) {
    SCOPED_TRACE(c.name);
    const EffectRun run = RunEffect(c.effect, {KeyAt(200 * kMs, kEscKey)});
    EXPECT_FALSE(run.returned);
    EXPECT_EQ(run.result.exitCode, 0);
    ASSERT_FALSE(run.result.events.empty());
    EXPECT_EQ(run.result.events.back().kind, EventKind::Exit);
  }
}

struct PaletteCase {
  const char* name;
  std::function<void()> effect;
  bool changedAtKeyRead;  // whether the palette is still changed when the key is read
};

TEST(RandomEffectsTest, EffectsThatChangeThePaletteRestoreIt) {
  const PaletteCase cases[] = {
      {"RandomSectors", RandomSectors, false},
      {"FloodedEllipses", FloodedEllipses, true},
      {"TwistedPolygons", TwistedPolygons, true},
      {"SimplePolygons", SimplePolygons, true},
  };
  for (const PaletteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const EffectRun run = RunEffect(c.effect, {KeyAt(500 * kMs, kSpace)});
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(run.paletteAfter, run.saved);
    ASSERT_EQ(run.result.keyReadFrames.size(), 1u);
    EXPECT_EQ(run.result.keyReadFrames[0].palette != run.saved, c.changedAtKeyRead);
  }
}

TEST(RandomEffectsTest, RandomSectorsClearsTheScreenBeforeReadingTheKey) {
  for (uint8_t key : {kSpace, kEscKey}) {
    SCOPED_TRACE(::testing::Message() << "key " << int{key});
    const EffectRun run = RunEffect(RandomSectors, {KeyAt(400 * kMs, key)});
    EXPECT_EQ(run.returned, key != kEscKey);
    EXPECT_EQ(run.result.exitCode, 0);
    ASSERT_EQ(run.result.keyReadFrames.size(), 1u);
    const Snapshot& frame = run.result.keyReadFrames[0];
    bool blank = true;
    for (uint8_t pixel : frame.pixels) blank = blank && pixel == 0;
    EXPECT_TRUE(blank) << "the caption frame or a sector was still on screen";
  }
}

TEST(RandomEffectsTest, AssortedLinesPutsTheSolidLineBack) {
  LineSettingsType after;
  HarnessOptions options;
  options.keys = {KeyAt(300 * kMs, kSpace)};
  ShowHarness harness(options);
  harness.Run([&] {
    AssortedLines();
    GetLineSettings(after);
  });
  EXPECT_EQ(after.lineStyle, kSolidLine);
  EXPECT_EQ(after.thickness, kNormalWidth);
}

// The effect's generator use, frame by frame: one draw for the caption, five a coloured line
// and four an erased line. The key is only looked at between frames, so a run can only end after
// a whole number of frames, each erase phase of 1000 lines complete.
TEST(SelfDestructingLinesTest, KeyDuringTheErasePhaseEndsItOnlyAfterThePhase) {
  int endedRightAfterFirstErase = 0;
  for (uint64_t keyMs = 100; keyMs <= 2000; keyMs += 100) {
    SCOPED_TRACE(::testing::Message() << "key at " << keyMs << " ms");
    const EffectRun run = RunEffect(SelfDestructingLines, {KeyAt(keyMs * kMs, kSpace)});
    ASSERT_TRUE(run.returned);
    const int draws = GeneratorStepsBetween(kSeed, run.seedAfter, 200000);
    ASSERT_GT(draws, 0);
    // Find the frame count that explains the draws.
    bool explained = false;
    for (int frames = 1; frames <= 40000 && !explained; ++frames) {
      const int erasePhases = frames < 1000 ? 0 : 1 + (frames - 1000) / 999;
      if (1 + 5 * frames + 4000 * erasePhases == draws) {
        explained = true;
        if (frames == 1000) ++endedRightAfterFirstErase;
      }
    }
    EXPECT_TRUE(explained) << draws << " draws is no whole number of frames";
  }
  EXPECT_GT(endedRightAfterFirstErase, 0) << "no key time fell into the first erase phase";
}

// Replays FloodedEllipses' draws frame by frame from the seed, noting the fill style each frame
// asks for, until the generator reaches the seed the run ended at.
struct FloodedEllipsesReplay {
  bool reachedEnd = false;
  bool lastFrameRefused = false;  // the last frame asked for pattern 12
  FillSettingsType lastAccepted{};
};

FloodedEllipsesReplay ReplayFloodedEllipses(int32_t endSeed) {
  FloodedEllipsesReplay replay;
  SetRandSeed(kSeed);
  Random(15);  // the caption colour
  for (int frame = 0; frame < 100000; ++frame) {
    if (GetRandSeed() == endSeed) {
      replay.reachedEnd = true;
      return replay;
    }
    Random(16);  // palette entry
    Random(64);  // palette value
    uint16_t colour = 0;
    do {
      colour = static_cast<uint16_t>(Random(15) + 1);
    } while (colour == 1);
    Random(640);
    Random(350);
    const auto pattern = static_cast<uint16_t>(Random(11) + 2);
    Random(70);
    Random(70);
    replay.lastFrameRefused = pattern == kUserFill;
    if (pattern != kUserFill) replay.lastAccepted = {pattern, colour};
  }
  return replay;
}

TEST(FloodedEllipsesTest, PatternTwelveRepeatsTheFillOfTheFrameBefore) {
  int runsEndingOnPatternTwelve = 0;
  for (uint64_t keyMs = 50; keyMs <= 1500 && runsEndingOnPatternTwelve < 2; keyMs += 25) {
    SCOPED_TRACE(::testing::Message() << "key at " << keyMs << " ms");
    const EffectRun run = RunEffect(FloodedEllipses, {KeyAt(keyMs * kMs, kSpace)});
    ASSERT_TRUE(run.returned);
    FloodedEllipsesReplay replay;
    ShowHarness replayHarness;
    replayHarness.Run([&] { replay = ReplayFloodedEllipses(run.seedAfter); });
    ASSERT_TRUE(replay.reachedEnd) << "the effect drew its values in another order";
    EXPECT_EQ(run.fillAfter.pattern, replay.lastAccepted.pattern);
    EXPECT_EQ(run.fillAfter.color, replay.lastAccepted.color);
    if (replay.lastFrameRefused) ++runsEndingOnPatternTwelve;
  }
  EXPECT_GT(runsEndingOnPatternTwelve, 0) << "no run ended on a frame that asked for pattern 12";
}

TEST(DistortedRoundedRectanglesTest, BothStagesDrawAllThirtyFiveBeforeTheirWait) {
  const EffectRun run =
      RunEffect(DistortedRoundedRectangles, {KeyAt(1 * kSecond, kSpace), KeyAt(2 * kSecond, 'x')});
  ASSERT_TRUE(run.returned);
  EXPECT_EQ(run.result.Captions(),
            (std::vector<std::string>{"ROUNDED RECTANGLES WITH A TOUCH OF DISTORTION",
                                      "MORE ROUNDED RECTANGLES AND MORE DISTORTION"}));
  EXPECT_EQ(KeysRead(run.result), (std::vector<uint8_t>{kSpace, 'x'}));
  // A caption colour and 35 rectangle colours per stage.
  EXPECT_EQ(GeneratorStepsBetween(kSeed, run.seedAfter, 1000), 2 * (1 + 35));
  ASSERT_EQ(run.result.keyReadFrames.size(), 2u);
  EXPECT_NE(run.result.keyReadFrames[0].pixels, run.result.keyReadFrames[1].pixels);
}

TEST(DistortedRoundedRectanglesTest, EscAtTheFirstWaitQuits) {
  const EffectRun run = RunEffect(DistortedRoundedRectangles, {KeyAt(1 * kSecond, kEscKey)});
  EXPECT_FALSE(run.returned);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.result.Captions().size(), 1u);
}

TEST(NestedRoundedRectanglesTest, NegativeHeightsAreDrawnBeforeTheWait) {
  // Rectangle 16 has height 0 and every later one a negative height; the wait comes only after
  // the 35th, so the generator has given exactly 35 colours when the key is read.
  int32_t seedAtReturn = 0;
  HarnessOptions options;
  options.keys = {KeyAt(1 * kSecond, kSpace)};
  ShowHarness harness(options);
  const RunResult result = harness.Run([&] {
    SetRandSeed(kSeed);
    NestedRoundedRectangles(53);
    seedAtReturn = GetRandSeed();
  });
  EXPECT_EQ(GeneratorStepsBetween(kSeed, seedAtReturn, 100), 35);
  ASSERT_EQ(result.keyReadFrames.size(), 1u);
  EXPECT_EQ(result.keyReadFrames[0].pixels, ShowHarness::Screen().pixels);
}

}  // namespace
}  // namespace lumo
