// The caption frame, the key protocol, the title cards and the ways out of the program, run
// in-process on the headless machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/globals.h"
#include "framework/overlay_data.h"
#include "framework/screen.h"
#include "framework/startup.h"
#include "kernel/graphics.h"
#include "kernel/internal/fonts.h"
#include "pc/console.h"
#include "pc/overlay.h"
#include "show/show.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using testing::HarnessOptions;
using testing::KeyAt;
using testing::kSecond;
using testing::RunResult;
using testing::ShowHarness;

// Builds the options the tests in this file start from: the keys to type, the machine to run on
// and a time limit. A test whose body calls StartGraphics itself also clears startGraphics before
// making the harness.
HarnessOptions WithKeys(std::vector<ScriptedKey> keys, std::string machine = "vga") {
  HarnessOptions options;
  options.machine = std::move(machine);
  // A fixed time of day gives each run the same clock to start from.
  options.startTimeOfDayCs = 4321;
  options.keys = std::move(keys);
  // The limit is in the same unit as the scripted key times, so a key at kSecond comes well before
  // it.
  options.stopAfterUs = 60 * kSecond;
  return options;
}

// Returns copies of the matching events in the order they were recorded. An empty result is a
// normal answer, and several tests check for it to show that the program did not exit through a
// key.
std::vector<ShowEvent> EventsOf(const RunResult& result, EventKind kind) {
  std::vector<ShowEvent> events;
  std::copy_if(result.events.begin(), result.events.end(), std::back_inserter(events),
               [kind](const ShowEvent& e) { return e.kind == kind; });
  return events;
}

// Puts unusual settings in place, calls ShowCaption and then reads back which of them it changed.
// Everything is copied out inside the body, before the run ends, and checked afterwards.
TEST(ShowCaption, LeavesTheDrawingAreaAndStylesItsItemsRelyOn) {
  ShowHarness harness(WithKeys({}));
  ViewPortType viewport;
  LineSettingsType line;
  TextSettingsType text;
  FillSettingsType fill;
  uint16_t colour = 0;
  uint16_t h = 0;
  testing::Snapshot screen;
  harness.Run([&] {
    // Line and text settings start out different from the values expected below, so a caption that
    // left them alone would fail. The fill setting is the opposite case and has to come through
    // unchanged.
    SetFillStyle(kSlashFill, 6);
    SetLineStyle(kDottedLine, 0, kThickWidth);
    SetTextStyle(kGothicFont, kHorizontalText, 2);
    ShowCaption("A CAPTION");
    GetViewSettings(viewport);
    GetLineSettings(line);
    GetTextSettings(text);
    GetFillSettings(fill);
    colour = GetColor();
    h = TextHeight("M");
    screen = ShowHarness::Screen();
  });
  // The viewport is derived from this height: with 9 it runs from row 9 + 5 = 14 to row 349 - 14 =
  // 335. A change of caption font or size moves the drawing area of the items that follow.
  EXPECT_EQ(h, 9);
  EXPECT_EQ(viewport.x1, 1);
  EXPECT_EQ(viewport.y1, h + 5);
  EXPECT_EQ(viewport.x2, 638);
  EXPECT_EQ(viewport.y2, 349 - (h + 5));
  EXPECT_TRUE(viewport.clip);
  // Colour 0 is ruled out because it is what the cleared drawing area holds, and a frame in it
  // could not be seen.
  EXPECT_GE(colour, 1);
  EXPECT_LE(colour, 15);
  EXPECT_EQ(line.lineStyle, kSolidLine);
  EXPECT_EQ(line.thickness, kNormalWidth);
  EXPECT_EQ(text.font, kSmallFont);
  EXPECT_EQ(text.charSize, 5);
  EXPECT_EQ(text.horiz, kCentreText);
  EXPECT_EQ(text.vert, kTopText);
  // The fill style set before the call is still in force, so an item cannot count on the caption
  // to reset it.
  EXPECT_EQ(fill.pattern, kSlashFill);
  EXPECT_EQ(fill.color, 6);
  // The frame lies on the edge of the band below the caption, the drawing area inside it.
  EXPECT_EQ(screen.PixelAt(0, h + 4), colour);
  // Row 349 - 9 - 4 = 336, one below the last viewport row, as row 13 is one above the first.
  EXPECT_EQ(screen.PixelAt(639, 349 - h - 4), colour);
  EXPECT_EQ(screen.PixelAt(320, h + 4), colour);
  // This is the top left pixel of the viewport, column 1 and row 14, which the frame must not
  // touch.
  EXPECT_EQ(screen.PixelAt(1, h + 5), 0);
}

// The override applies to the frame. The card's colour is only required not to be 0, since it
// comes from a draw of its own. The scripted key lets TitleCard return.
TEST(ShowCaption, FixedCaptionColourDrawsTheFrameInColourOne) {
  ShowHarness harness(WithKeys({KeyAt(kSecond, ' ')}));
  uint16_t frameColour = 0;
  uint16_t cardColour = 0;
  harness.Run([&] {
    FixedCaptionColour = 1;
    ShowCaption("");
    // Row 13 is the caption height of 9 plus 4, the top edge of the frame.
    frameColour = ShowHarness::Screen().PixelAt(0, 13);
    TitleCard("Enter The World", "Of Random Objects", kGothicFont);
    cardColour = GetColor();
    // The override is a global, so it is put back before the body ends and later captions go back
    // to their drawn colour.
    FixedCaptionColour = 0;
  });
  EXPECT_EQ(frameColour, 1);
  EXPECT_GE(cardColour, 1);
}

TEST(ShowCaption, FramesAndCardsTakeTheirRandomDrawsWhateverTheCaptionColour) {
  // The frame's colour is drawn also when the fixed caption colour overrides it, and every card
  // draws its own colour after the frame's, so the items that follow see the same sequence.
  struct Case {
    // A case gives the number of Random calls its screen must make: one for a bare caption, two
    // for a card, which draws for the frame and then for itself.
    const char* name;
    uint8_t fixedCaptionColour;
    int draws;
    std::function<void()> screen;
  };
  const Case cases[] = {
      {"caption", 0, 1, [] { ShowCaption("A CAPTION"); }},
      {"fixed colour caption", 1, 1, [] { ShowCaption("A CAPTION"); }},
      {"title card", 0, 2,
       [] { TitleCard("AND NOW....", "ON THE LIGHTER SIDE....", kTriplexFont); }},
      {"fixed colour title card", 1, 2,
       [] { TitleCard("Enter The World", "Of Fractals", kGothicFont); }},
      {"refusal card", 0, 2, [] { HummingbirdRefusalCard(128); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The key is there for the cards, which wait for one before they return.
    ShowHarness harness(WithKeys({KeyAt(kSecond, ' ')}));
    int32_t expected = 0;
    int32_t after = 0;
    harness.Run([&] {
      constexpr int32_t kSeed = 271828;
      SetRandSeed(kSeed);
      // Works out the expected seed by making the same number of draws with the same range.
      // Comparing seeds instead of colours also catches a draw whose result is thrown away, as
      // happens with a fixed caption colour.
      for (int i = 0; i < c.draws; ++i) Random(GetMaxColor());
      expected = GetRandSeed();
      // The seed is set again so that the screen starts from the same point as the reference
      // draws.
      SetRandSeed(kSeed);
      FixedCaptionColour = c.fixedCaptionColour;
      c.screen();
      after = GetRandSeed();
    });
    EXPECT_EQ(after, expected);
  }
}

TEST(KeyProtocol, CheckQuitKeyReadsTheFirstKeyAndFlushesTheRest) {
  // A key and an Esc typed in the same frame: the Esc is flushed and the program goes on.
  ShowHarness harness(WithKeys({KeyAt(kSecond, 'a'), KeyAt(kSecond, kEscKey)}));
  // Starts as true so that the check fails if the body is cut short before it reads the real
  // state.
  bool pendingAfter = true;
  const RunResult result = harness.Run([&] {
    while (!KeyPressed()) Delay(10);
    // The loop can end as soon as the first key is there. The extra wait lets the Esc arrive too,
    // so that CheckQuitKey has something to flush.
    Delay(50);
    CheckQuitKey();
    pendingAfter = KeyPressed();
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(pendingAfter);
  // The exit code alone proves little here, because quitting with Esc also gives 0. The absence of
  // an Exit event is what shows that the program went on.
  EXPECT_EQ(EventsOf(result, EventKind::Exit).size(), 0u);
}

TEST(KeyProtocol, ExtendedKeyAtATitleCardPassesTheNextItem) {
  // An arrow key: the card reads its zero byte, and the held-back scan code is waiting at once.
  ShowHarness harness(WithKeys({KeyAt(kSecond, 0, 0x48)}));
  bool waitingAfterCard = false;
  // 0xFF is neither the zero byte nor the scan code, so a read that never happened shows up in the
  // check.
  uint8_t next = 0xFF;
  harness.Run([&] {
    TitleCard("AND NOW....", "ON THE LIGHTER SIDE....", kTriplexFont);
    waitingAfterCard = KeyPressed();
    FlushKeyboard();  // does not clear the held-back scan code
    next = ReadKey();
  });
  EXPECT_TRUE(waitingAfterCard);
  EXPECT_EQ(next, 0x48);
}

// WaitKeyOrQuit does not come back after Esc, so the line after it must not run. The way out also
// has to close graphics and return to the text mode held in SavedTextMode.
TEST(KeyProtocol, EscAtAKeyWaitQuitsWithExitCodeZero) {
  ShowHarness harness(WithKeys({KeyAt(kSecond, kEscKey)}));
  bool returned = false;
  const RunResult result = harness.Run([&] {
    SavedTextMode = kColourText80;
    WaitKeyOrQuit();
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(GraphicsActive());
  EXPECT_EQ(LastMode(), kColourText80);
}

// One answer to the coprocessor question: the state before it, the key pressed, and the two
// globals expected afterwards.
struct QuestionCase {
  const char* name;
  uint8_t noCoprocessor;
  uint8_t key;
  uint8_t hiresAfter;
  uint8_t noCoprocessorAfter;
};

// Has no set-up of its own and serves to carry the parameter.
class CoprocessorQuestion : public ::testing::TestWithParam<QuestionCase> {};

// With NoCoprocessor at 1 the card asks, and Y in either case sets HiresPlots to 1 and clears
// NoCoprocessor. Other keys count as no and leave both as they were, Esc included. With
// NoCoprocessor at 0 the key merely ends the card.
TEST_P(CoprocessorQuestion, AnswersAsTheViewerSays) {
  const QuestionCase& c = GetParam();
  ShowHarness harness(WithKeys({KeyAt(kSecond, c.key)}));
  const RunResult result = harness.Run([&] {
    NoCoprocessor = c.noCoprocessor;
    // Cleared first so that a 1 afterwards can only come from the answer.
    HiresPlots = 0;
    PlotTitleCard("Enter The World", "Of Quadric Surfaces", kGothicFont);
  });
  EXPECT_EQ(HiresPlots, c.hiresAfter);
  EXPECT_EQ(NoCoprocessor, c.noCoprocessorAfter);
  EXPECT_EQ(EventsOf(result, EventKind::Exit).size(), 0u) << "the question never quits";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoprocessorQuestion,
    ::testing::Values(QuestionCase{"UpperY", 1, 'Y', 1, 0}, QuestionCase{"LowerY", 1, 'y', 1, 0},
                      QuestionCase{"No", 1, 'n', 0, 1}, QuestionCase{"Esc", 1, kEscKey, 0, 1},
                      QuestionCase{"NotAskedWithCoprocessor", 0, ' ', 0, 0}),
    [](const ::testing::TestParamInfo<QuestionCase>& c) { return std::string(c.param.name); });

// The counterpart to the Esc case above: without the question the same key takes the ordinary quit
// path and leaves one Exit event. The parameterised suite runs under the Cases/ prefix, so the
// shared name does not clash.
TEST(CoprocessorQuestion, EscWhenNotAskedQuits) {
  ShowHarness harness(WithKeys({KeyAt(kSecond, kEscKey)}));
  const RunResult result = harness.Run([&] {
    NoCoprocessor = 0;
    PlotTitleCard("Enter The World", "Of Fractals", kGothicFont);
  });
  EXPECT_EQ(EventsOf(result, EventKind::Exit).size(), 1u);
  EXPECT_EQ(result.exitCode, 0);
}

struct MemoryCase {
  uint8_t bl;
  int16_t kb;
};

TEST(EgaMemorySize, MapsTheBiosAnswer) {
  // The profiles answer BL; everything but 0..3 is a memory error.
  const std::pair<const char*, int16_t> cases[] = {
      {"ega256", 256}, {"ega128", 128}, {"ega-bad-memory", -1}};
  for (const auto& [machine, kb] : cases) {
    SCOPED_TRACE(machine);
    ShowHarness harness(WithKeys({}, machine));
    // Starts at 0, which no case expects, so a call that leaves the answer unset fails.
    int16_t answer = 0;
    harness.Run([&] { EgaMemorySize(answer); });
    EXPECT_EQ(answer, kb);
  }
}

// The argument takes the values EgaMemorySize gives: a size in kilobytes goes into the text as a
// number, and -1 selects the memory error line instead.
TEST(HummingbirdRefusalCard, NamesTheMemoryFound) {
  const std::pair<int16_t, const char*> cases[] = {{128, "LUMO Has Detected : EGA 128k"},
                                                   {-1, "LUMO Has Detected An EGA Memory Error"}};
  for (const auto& [kb, line] : cases) {
    SCOPED_TRACE(kb);
    ShowHarness harness(WithKeys({KeyAt(kSecond, ' ')}));
    // The copy in the capture list is needed because kb is a structured binding, which C++17 does
    // not let a lambda capture directly.
    const RunResult result = harness.Run([kb = kb] { HummingbirdRefusalCard(kb); });
    const auto cards = EventsOf(result, EventKind::Card);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].text2, line);
  }
}

// ---- Ways out ----

TEST(WaysOut, AdaptersOtherThanEgaOrVgaAreRefused) {
  // The number in the last line follows the adapter that was detected, with -2 where there is
  // none.
  const std::pair<const char*, const char*> cases[] = {
      {"cga", " Mode 1 Was Detected"},
      {"ega64", " Mode 4 Was Detected"},
      {"egamono", " Mode 5 Was Detected"},
      {"none", " Mode -2 Was Detected"},
  };
  for (const auto& [machine, modeLine] : cases) {
    SCOPED_TRACE(machine);
    HarnessOptions options = WithKeys({}, machine);
    // The harness must not start graphics itself, since the refusal under test happens inside
    // StartGraphics.
    options.startGraphics = false;
    ShowHarness harness(options);
    const RunResult result = harness.Run([] { StartGraphics(); });
    EXPECT_EQ(result.exitCode, 1);
    // Stops the test here on a wrong count, so that the lines below do not index past the end.
    ASSERT_EQ(result.consoleLines.size(), 3u);
    EXPECT_EQ(result.consoleLines[0], "");
    EXPECT_EQ(result.consoleLines[1], " Sorry Lumo Requires at least EGA 128k Or VGA To Run");
    EXPECT_EQ(result.consoleLines[2], modeLine);
  }
}

// The VGA machine is accepted but driven as an EGA in its high mode, which gives rows 0 to 349.
// The caption arithmetic relies on that 349. SavedPalette must match the palette in force after
// start-up.
TEST(WaysOut, VgaRunsInEgaModeOne) {
  HarnessOptions options = WithKeys({});
  options.startGraphics = false;
  ShowHarness harness(options);
  const RunResult result = harness.Run([] { StartGraphics(); });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.consoleLines.empty());
  EXPECT_EQ(GraphDriver, kDriverEga);
  EXPECT_EQ(GraphMode, kEgaHighMode);
  EXPECT_EQ(GetMaxY(), 349);
  PaletteType now;
  GetPalette(now);
  EXPECT_EQ(SavedPalette, now);
}

TEST(WaysOut, GraphicsFailureNamesTheResource) {
  HarnessOptions options = WithKeys({});
  options.startGraphics = false;
  ShowHarness harness(options);
  const RunResult result = harness.Run([] {
    // A copy is altered, so the checksum of the built-in font stays as it was. One count off is
    // enough for RegisterFont to return a negative result, which leads to GraphicsFailure and exit
    // code 1.
    StrokeFont corrupt = SmallStrokes();
    ++corrupt.checksum;
    if (RegisterFont(corrupt) < 0) GraphicsFailure("SMALL");
  });
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(result.consoleLines.size(), 1u);
  EXPECT_EQ(result.consoleLines[0], "SMALL: " + GraphErrorMsg(kGraphInvalidFont));
}

TEST(WaysOut, TheExitProcedureClosesGraphicsOnceAndRestoresTheOneBefore) {
  // Static because the exit procedure is a plain function pointer, and a lambda that becomes one
  // cannot capture a local. It is zeroed on entry since it keeps its value if the test is repeated
  // in one process.
  static int earlierRuns = 0;
  earlierRuns = 0;
  HarnessOptions options = WithKeys({});
  options.startGraphics = false;
  ShowHarness harness(options);
  const RunResult result = harness.Run([] {
    // Has to come before StartGraphics, which saves the procedure it finds installed and hands
    // control back to it on the way out.
    SetExitProc([] { ++earlierRuns; });
    StartGraphics();
    EXPECT_TRUE(GraphicsActive());
    // A code other than 0 or 1 shows that the exit procedures pass on the one given to Halt.
    Halt(3);
  });
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_FALSE(GraphicsActive());
  EXPECT_EQ(earlierRuns, 1);
}

TEST(WaysOut, OverlaidCodeInExpandedMemoryAddsTheManagersExitProcedure) {
  // With EMS the overlay manager's exit procedure sits between the graphics one and whatever was
  // installed before start-up; without EMS the graphics one replaces that directly.
  static int earlierRuns = 0;
  // Held in a variable so that the same pointer can be installed and later compared with the one
  // StartGraphics replaced.
  static ExitProcedure earlier = [] { ++earlierRuns; };
  for (const char* machine : {"vga", "ems"}) {
    SCOPED_TRACE(machine);
    earlierRuns = 0;
    HarnessOptions options = WithKeys({}, machine);
    options.startGraphics = false;
    ShowHarness harness(options);
    ExitProcedure replaced = nullptr;
    const RunResult result = harness.Run([&] {
      SetExitProc(earlier);
      // The order matters: StartOverlays may put its own procedure on top of the earlier one, and
      // StartGraphics then saves whichever is on top.
      StartOverlays();
      StartGraphics();
      replaced = SavedExitProc;
      Halt(0);
    });
    EXPECT_EQ(result.exitCode, 0);
    // True on both sides for vga, where the earlier procedure was replaced directly, and false on
    // both for ems, where the overlay manager's stands in between.
    EXPECT_EQ(replaced == earlier, std::string(machine) == "vga");
    EXPECT_NE(replaced, nullptr);
    EXPECT_EQ(earlierRuns, 1) << "the chain must reach the exit procedure from before start-up";
    EXPECT_FALSE(GraphicsActive());
  }
}

// Both keys end with exit code 0, so whether ClosingScreen returned is what tells them apart: Esc
// leaves from inside it, and a space comes back to the caller.
TEST(WaysOut, ClosingScreenEscAndOtherKey) {
  for (uint8_t key : {uint8_t{' '}, kEscKey}) {
    SCOPED_TRACE(key);
    ShowHarness harness(WithKeys({KeyAt(kSecond, key)}));
    bool returned = false;
    const RunResult result = harness.Run([&] {
      ClosingScreen();
      returned = true;
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(returned, key != kEscKey);
  }
}

TEST(WaysOut, MissingOverlayFileIsFatalWithItsLine) {
  HarnessOptions options = WithKeys({});
  options.startGraphics = false;
  ShowHarness harness(options);
  // The directory is set outside the harness, so it is changed before the run and put back
  // straight after it, ahead of the checks.
  SetOverlayDirectory("/nonexistent-lumo-directory");
  const RunResult result = harness.Run([] { StartOverlays(); });
  SetOverlayDirectory("");
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(result.consoleLines.size(), 1u);
  EXPECT_EQ(result.consoleLines[0], "FATAL - Overlay File Not Found - Lumo87.ovr");
  EXPECT_FALSE(GraphicsActive());
}

TEST(OverlayMessage, WritesOneLinePerCode) {
  const std::pair<int16_t, const char*> cases[] = {
      {0, "Overlay Initialization Successful"},
      {-1, "FATAL - Overlay Manager Error"},
      {-2, "FATAL - Overlay File Not Found - Lumo87.ovr"},
      {-3, "Not Enough Memory For Overlay Buffer"},
      {-4, "FATAL - Overlay File I/O Error"},
      {-5, "EMS Driver Not Installed"},
      {-6, "Not Enough EMS Memory"},
      {-7, "Unknown Error"},
      {42, "Unknown Error"},
  };
  HarnessOptions options = WithKeys({});
  options.startGraphics = false;
  ShowHarness harness(options);
  const RunResult result = harness.Run([&] {
    // All the codes go through one run. OverlayMessage only writes its line, even for those marked
    // FATAL, and if it ended the program the count below would fall short.
    for (const auto& [code, line] : cases) OverlayMessage(code);
  });
  ASSERT_EQ(result.consoleLines.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(result.consoleLines[i], cases[i].second);
  }
}

// ---- The show sequence ----

struct HummingbirdCase {
  const char* machine;
  const char* refusalLine;  // nullptr: the animation runs
  size_t keyReads;          // between the hummingbird card and the fractals card
};

// Each case runs the whole show on one machine, and the test then examines the stretch of events
// between two cards.
class HummingbirdStep : public ::testing::TestWithParam<HummingbirdCase> {};

TEST_P(HummingbirdStep, AnimatesOrRefusesAndThenWaitsForItsOwnKey) {
  // After the animation the step's key check reads the key that ended it; after the refusal card,
  // whose own key is read already, it waits for one more on the cleared screen.
  const HummingbirdCase& c = GetParam();
  HarnessOptions options = WithKeys({}, c.machine);
  // No keys are scripted, so the show is carried forward by auto-advance after this hold.
  options.holdUs = 300'000;
  options.stopAfterUs = 400 * kSecond;  // a safety net: auto-advance ends the show long before
  options.startGraphics = false;
  ShowHarness harness(options);
  const RunResult result = harness.Run(ShowSequence);
  ASSERT_FALSE(result.stopped);
  EXPECT_EQ(result.exitCode, 0);

  // Set once the hummingbird card has been seen. Cards and key reads before that belong to earlier
  // items and are ignored.
  bool between = false;
  bool fractalsCardSeen = false;
  size_t keyReads = 0;
  std::vector<std::string> refusals;
  for (const ShowEvent& event : result.events) {
    if (event.kind == EventKind::Card && event.text2 == "Animation Of Hummingbirds") {
      between = true;
    } else if (between && event.kind == EventKind::Card && event.text2 == "Of Fractals") {
      // Leaving the loop here keeps the key read at the fractals card itself out of the count.
      // This branch has to come before the general card branch, which would take the card for a
      // refusal.
      fractalsCardSeen = true;
      break;
    } else if (between && event.kind == EventKind::Card) {
      EXPECT_EQ(event.text, "Sorry - The Hummingbird Animation Requires");
      refusals.push_back(event.text2);
    } else if (between && event.kind == EventKind::KeyRead) {
      ++keyReads;
    }
  }
  ASSERT_TRUE(fractalsCardSeen);
  if (c.refusalLine == nullptr) {
    EXPECT_TRUE(refusals.empty());
  } else {
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], c.refusalLine);
  }
  // Two reads with the animation: the card's key and the one that ended the animation. Three with
  // a refusal: the card's key, the refusal card's key and the extra wait on the cleared screen.
  EXPECT_EQ(keyReads, c.keyReads);
  EXPECT_EQ(GraphDriver, kDriverEga) << "the re-initialisation has its own driver and mode";
}

INSTANTIATE_TEST_SUITE_P(
    Machines, HummingbirdStep,
    ::testing::Values(HummingbirdCase{"vga", nullptr, 2}, HummingbirdCase{"ega256", nullptr, 2},
                      HummingbirdCase{"ega192", "LUMO Has Detected : EGA 192k", 3},
                      HummingbirdCase{"ega128", "LUMO Has Detected : EGA 128k", 3},
                      HummingbirdCase{"ega-bad-memory", "LUMO Has Detected An EGA Memory Error",
                                      3}),
    [](const ::testing::TestParamInfo<HummingbirdCase>& c) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so
      // ega-bad-memory becomes ega_bad_memory.
      std::string name = c.param.machine;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

}  // namespace
}  // namespace lumo
