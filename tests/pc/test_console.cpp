// The console services: the random generator against its formula, the type-ahead buffer and the
// extended-key protocol, the number conversions at their edges, the text screen, and Halt with
// its chain of exit procedures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "host/headless_display.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/events.h"
#include "pc/machine.h"

namespace lumo {
namespace {

// ---- Random numbers ----

TEST(Random, FirstSeedsFromZeroFollowTheLinearCongruence) {
  // Seeding with 0 makes the first steps easy to follow. 0 * 134775813 + 1 leaves state 1, whose
  // high word is 0, so the first draw is 0. The next state is 0x8088406, high word 0x0808 = 2056,
  // and 2056 mod 1000 = 56.
  SetRandSeed(0);
  const uint32_t seeds[] = {0x1, 0x8088406, 0xdc6dac1f, 0x33dc589c, 0x45de2b0d, 0xabf18b42};
  const uint16_t values[] = {0, 56, 429, 276, 886, 17};  // high 16 bits mod 1000
  for (size_t i = 0; i < std::size(seeds); ++i) {
    SCOPED_TRACE(i);
    // The draw comes first because the table holds the state each draw leaves behind. The seed is
    // read back as unsigned, so states above 0x7FFFFFFF such as 0xdc6dac1f compare equal.
    EXPECT_EQ(Random(1000), values[i]);
    EXPECT_EQ(static_cast<uint32_t>(GetRandSeed()), seeds[i]);
  }
}

TEST(Random, MatchesTheFormulaOverALongRunAndStaysInRange) {
  // The ranges take in 1, where the result can only be 0 but the state must still advance, powers
  // of two beside other sizes, and 65535, the largest a 16-bit argument can hold.
  const uint16_t ranges[] = {1, 2, 15, 16, 640, 350, 32767, 65535};
  uint64_t reference = 0xDEADBEEF;
  SetRandSeed(static_cast<int32_t>(0xDEADBEEF));
  for (int i = 0; i < 5000; ++i) {
    const uint16_t n = ranges[static_cast<size_t>(i) % std::size(ranges)];
    // The product is formed in 64 bits: a state below 2^32 times a multiplier below 2^28 cannot
    // overflow, so the modulus gives the exact 32-bit state.
    reference = (reference * 134775813u + 1u) % 4294967296u;
    const uint16_t value = Random(n);
    // An assertion that ends the test fits here, because once the two sequences part, nearly all
    // later draws would differ as well.
    ASSERT_EQ(value, (reference >> 16) % n) << "draw " << i;
    ASSERT_LT(value, n);
  }
}

TEST(Random, ZeroRangeGivesZeroAndRealsComeFromTheSameGenerator) {
  SetRandSeed(77);
  // A range of zero has to be answered without a division, since n is the divisor in the formula.
  EXPECT_EQ(Random(0), 0);
  // Seeding again puts the generator in a known state whatever the zero-range draw did to it.
  SetRandSeed(77);
  const double r = RandomReal();
  // RandomReal divides the whole new state by 2^32. A double holds both the 32-bit state and the
  // quotient exactly, so plain equality works, and the largest result, 4294967295 / 4294967296,
  // stays below 1.
  EXPECT_EQ(r, static_cast<uint32_t>(GetRandSeed()) / 4294967296.0);
  for (int i = 0; i < 1000; ++i) {
    const double x = RandomReal();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
  }
}

TEST(Random, RandomizeSeedsFromTheEmulatedTimeOfDay) {
  SelectMachine(DefaultMachine());
  // 12:34:56.78 as DOS reports it: CH=12 CL=34 DH=56 DL=78.
  ResetClock(((12 * 60 + 34) * 60 + 56) * 100 + 78, SpeedClass::Pc386);
  // The seed packs the time as CX:DX, one byte for each part: 12 = 0x0C, 34 = 0x22, 56 = 0x38 and
  // 78 = 0x4E make 0x0C22384E.
  Randomize();
  EXPECT_EQ(static_cast<uint32_t>(GetRandSeed()), 0x0C22384Eu);
  const uint16_t expected[] = {35, 626, 635, 117, 347};
  for (uint16_t value : expected) EXPECT_EQ(Random(640), value);
  ChargeMicros(10'000);  // one hundredth later, another seed
  // The second call replaces the state left by the five draws with one built from the clock alone,
  // so just the last byte differs, 0x4F in place of 0x4E.
  Randomize();
  EXPECT_EQ(static_cast<uint32_t>(GetRandSeed()), 0x0C22384Fu);
}

// ---- Keyboard ----

class Recorder : public EventSink {
 public:
  // Keeps a copy of each event in order of arrival, so a test can look at them after the calls
  // that raised them.
  void OnEvent(const ShowEvent& event) override { events.push_back(event); }
  std::vector<ShowEvent> events;
};

// The machine, clock, key buffer, display back end and event sink are shared by the whole process,
// so each test starts by setting them all to a known state.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SelectMachine(DefaultMachine());
    SetDisplayBackend(nullptr);
    SetStopTime(0);
    ResetClock(0, SpeedClass::Pc386);
    ResetKeyboard();
    SetEventSink(&recorder);
  }
  void TearDown() override {
    // The sink points at a member of this fixture and must be detached before the fixture is
    // destroyed.
    SetEventSink(nullptr);
    SetDisplayBackend(nullptr);
    ResetKeyboard();
  }
  // Flushes the way a DOS program does, through INT 21h with AH=0Ch. AL=0 names no input function
  // to run afterwards, so nothing is read.
  static void FlushKeyboard() {
    Registers regs;
    regs.ax = 0x0C00;
    Intr(0x21, regs);
  }
  Recorder recorder;
};

TEST_F(KeyboardTest, TheBufferHoldsFifteenKeysAndDropsTheRest) {
  for (int i = 0; i < 15; ++i) {
    EXPECT_TRUE(PushKey(PcKey{static_cast<uint8_t>('a' + i), 0})) << i;
  }
  // The sixteenth key is refused and overwrites nothing: the reads below still give 'a' to 'o' in
  // order.
  EXPECT_FALSE(PushKey(PcKey{'z', 0}));
  for (int i = 0; i < 15; ++i) EXPECT_EQ(ReadKey(), 'a' + i);
  EXPECT_FALSE(KeyPressed());
  // Reading made room again, and the ring wraps around.
  EXPECT_TRUE(PushKey(PcKey{'y', 0}));
  EXPECT_EQ(ReadKey(), 'y');
}

TEST_F(KeyboardTest, AnExtendedKeyIsZeroThenItsScanCode) {
  EXPECT_FALSE(KeyPressed());
  // A zero character marks an extended key. This single push takes two reads, 0 and then 0x48, and
  // 'q' has to wait until both are done.
  ASSERT_TRUE(PushKey(PcKey{0, 0x48}));
  ASSERT_TRUE(PushKey(PcKey{'q', 0}));
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());  // the held-back scan code still waits
  EXPECT_EQ(ReadKey(), 0x48);
  EXPECT_EQ(ReadKey(), 'q');
  EXPECT_FALSE(KeyPressed());
}

TEST_F(KeyboardTest, FlushEmptiesTheBufferButNotTheHeldBackScanCode) {
  ASSERT_TRUE(PushKey(PcKey{0, 0x3B}));  // F1
  ASSERT_TRUE(PushKey(PcKey{'x', 0}));
  ASSERT_TRUE(PushKey(PcKey{kEscKey, 0}));
  // This read takes the whole key out of the buffer and leaves its scan code held apart. The flush
  // therefore drops 'x' and Esc, yet 0x3B is still there to be read.
  EXPECT_EQ(ReadKey(), 0);
  FlushKeyboard();
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0x3B);
  EXPECT_FALSE(KeyPressed());
  // With nothing half read, a flush leaves nothing.
  ASSERT_TRUE(PushKey(PcKey{'x', 0}));
  FlushKeyboard();
  EXPECT_FALSE(KeyPressed());
  ResetKeyboard();
  ASSERT_TRUE(PushKey(PcKey{0, 0x50}));
  EXPECT_EQ(ReadKey(), 0);
  ResetKeyboard();  // a new run forgets the half-read key too
  EXPECT_FALSE(KeyPressed());
}

TEST_F(KeyboardTest, PressesAndReadsAreReportedWithTheirBytes) {
  ASSERT_TRUE(PushKey(PcKey{'k', 0}));
  ASSERT_TRUE(PushKey(PcKey{0, 0x4D}));
  (void)ReadKey();
  (void)ReadKey();
  (void)ReadKey();
  struct Expected {
    EventKind kind;
    uint8_t key;
  };
  // An extended key is reported once when pressed, with byte 0, but twice when read, as 0 and then
  // 0x4D. Two presses and three reads make five events.
  const Expected expected[] = {{EventKind::KeyPressed, 'k'},
                               {EventKind::KeyPressed, 0},
                               {EventKind::KeyRead, 'k'},
                               {EventKind::KeyRead, 0},
                               {EventKind::KeyRead, 0x4D}};
  // The size is asserted first so that the loop below cannot index past the recorded events.
  ASSERT_EQ(recorder.events.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(recorder.events[i].kind, expected[i].kind);
    EXPECT_EQ(recorder.events[i].key, expected[i].key);
  }
}

TEST_F(KeyboardTest, ReadKeyLetsTimeRunUntilTheScriptedKeyArrives) {
  HeadlessDisplay display;
  display.SetKeyScript({{500'000, PcKey{'w', 0}}});
  SetDisplayBackend(&display);
  EXPECT_EQ(ReadKey(), 'w');
  // The key is collected at the first retrace at or after its time.
  EXPECT_GE(EmulatedMicros(), 500'000u);
  // The upper bound is one frame at the default machine's 70 Hz: 1'000'000 / 70 = 14285 in whole
  // microseconds, so the key must be in by 514285.
  EXPECT_LE(EmulatedMicros(), 500'000u + 1'000'000u / 70);
  // No time may pass between taking the key and returning it.
  EXPECT_EQ(LastKeyActivityMicros(), EmulatedMicros());
}

TEST_F(KeyboardTest, KeyPressedCostsTimeSoAPollingLoopReachesTheNextKey) {
  HeadlessDisplay display;
  display.SetKeyScript({{100'000, PcKey{'p', 0}}});
  SetDisplayBackend(&display);
  int polls = 0;
  while (!KeyPressed()) ++polls;
  // 100'000 us at about 10 us a poll is some 10'000 polls, and the bound leaves room for rounding.
  // If polling cost nothing, emulated time would stand still and the loop would not end.
  EXPECT_GT(polls, 9'000);  // about 10 us a poll
  // KeyPressed has only looked at the key, so it is still there to read.
  EXPECT_EQ(ReadKey(), 'p');
}

TEST_F(KeyboardTest, AutoAdvancePressesSpaceAfterTheHold) {
  HeadlessDisplay display;
  display.SetHoldMicros(2'000'000);
  SetDisplayBackend(&display);
  EXPECT_EQ(ReadKey(), ' ');
  // The second hold is measured from here, which shows that the wait starts afresh after each
  // automatic key and is not counted from time zero.
  const uint64_t first = EmulatedMicros();
  EXPECT_GE(first, 2'000'000u);
  EXPECT_EQ(ReadKey(), ' ');
  EXPECT_GE(EmulatedMicros() - first, 2'000'000u);
}

TEST_F(KeyboardTest, AWaitForAKeyThatCannotComeEndsTheRun) {
  // ReadKey has to throw here, because with no source of keys the wait would last forever.
  EXPECT_THROW((void)ReadKey(), StopRequest);  // no back end at all
  HeadlessDisplay display;
  display.SetKeyScript({{1000, PcKey{'a', 0}}});
  SetDisplayBackend(&display);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_THROW((void)ReadKey(), StopRequest);  // the script is used up
}

// ---- Numbers ----

TEST(Numbers, RoundHalvesToEvenAndTruncCutsTowardsZero) {
  struct Row {
    double x;
    int32_t round;
    int32_t trunc;
  };
  // Ties go to the even neighbour, so 1.5 and 2.5 both round to 2, and -32768.5 rounds to -32768.
  // 32767.5 gives 32768 because the result is 32 bits wide. Values beyond that width, such as
  // 1e12, stop at the nearest limit and do not wrap.
  const Row rows[] = {
      {0.5, 0, 0},
      {1.5, 2, 1},
      {2.5, 2, 2},
      {3.5, 4, 3},
      {-0.5, 0, 0},
      {-1.5, -2, -1},
      {-2.5, -2, -2},
      {2.4999999, 2, 2},
      {2.5000001, 3, 2},
      {-2.6, -3, -2},
      {0.0, 0, 0},
      {-0.0, 0, 0},
      {32767.5, 32768, 32767},
      {-32768.5, -32768, -32768},
      {1e12, 2147483647, 2147483647},
      {-1e12, -2147483647 - 1, -2147483647 - 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.x);
    EXPECT_EQ(Round(row.x), row.round);
    EXPECT_EQ(Trunc(row.x), row.trunc);
  }
  // NaN has no nearest integer and gives 0, while infinity is held at the limit just as 1e12 is.
  EXPECT_EQ(Round(std::nan("")), 0);
  EXPECT_EQ(Trunc(std::numeric_limits<double>::infinity()), 2147483647);
}

TEST(Numbers, WrapHelpersKeepTheLowBits) {
  struct Row {
    int64_t value;
    int16_t wrap16;
    uint16_t wrapU16;
    int8_t wrap8;
    int32_t wrap32;
  };
  // Each helper keeps its low bits and reads them in its own type. For 200 the low byte is 0xC8,
  // which is 200 - 256 = -56 when signed. For -32769 the low word is 0x7FFF, or 32767.
  const Row rows[] = {
      {0, 0, 0, 0, 0},
      {32767, 32767, 32767, -1, 32767},
      {32768, -32768, 32768, 0, 32768},
      {65535, -1, 65535, -1, 65535},
      {65536, 0, 0, 0, 65536},
      {-1, -1, 65535, -1, -1},
      {-32769, 32767, 32767, -1, -32769},
      {200, 200, 200, -56, 200},
      {2147483648LL, 0, 0, 0, -2147483647 - 1},
      {-2147483649LL, -1, 65535, -1, 2147483647},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(Wrap16(row.value), row.wrap16);
    EXPECT_EQ(WrapU16(row.value), row.wrapU16);
    EXPECT_EQ(Wrap8(row.value), row.wrap8);
    EXPECT_EQ(Wrap32(row.value), row.wrap32);
  }
  static_assert(Wrap16(40000) == -25536, "usable in constant expressions");
}

TEST(Numbers, TextConversions) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-32768), "-32768");
  EXPECT_EQ(IntToStr(256), "256");
  // '`' and '{' are the ASCII neighbours of 'a' and 'z', so an off-by-one at either end of the
  // letter range would change one of them.
  const std::pair<char, char> cases[] = {{'a', 'A'}, {'z', 'Z'}, {'y', 'Y'}, {'Y', 'Y'},
                                         {'1', '1'}, {' ', ' '}, {'{', '{'}, {'`', '`'}};
  for (const auto& [in, out] : cases) EXPECT_EQ(UpCase(in), out) << in;
}

// ---- Text screen ----

TEST(TextScreen, LinesAndPiecesOfLinesAreCaptured) {
  std::vector<std::string> lines;
  // WriteText adds to the open line and WriteLine closes it, so three calls make the single entry
  // " Mode 1 Was Detected", and a WriteLine with no text makes an empty entry.
  SetConsoleCapture(&lines);
  WriteLine();
  WriteText(" Mode ");
  WriteText("1");
  WriteLine(" Was Detected");
  WriteLine("last");
  // The capture points at a local vector, so it is switched off before that vector goes away.
  SetConsoleCapture(nullptr);
  const std::vector<std::string> expected = {"", " Mode 1 Was Detected", "last"};
  EXPECT_EQ(lines, expected);
  TextMode(kColourText80);
  EXPECT_EQ(LastMode(), kColourText80);
}

// ---- Exit ----

std::vector<int> exitOrder;
// Each exit procedure needs the one installed before it. These links are globals because the
// procedures are plain functions that cannot capture anything.
ExitProcedure savedByFirst = nullptr;
ExitProcedure savedBySecond = nullptr;

void FirstExit() {
  exitOrder.push_back(1);
  // Putting the older procedure back is what makes it run next. Without this line the chain would
  // stop here.
  SetExitProc(savedByFirst);
}
void SecondExit() {
  exitOrder.push_back(2);
  SetExitProc(savedBySecond);
}
// Installs no successor, so procedures set before it are not reached. It also runs just once,
// which requires its own entry to be cleared before it is called.
void ThirdExitForgetsTheChain() {
  exitOrder.push_back(3);
}

TEST(Halt, RunsTheExitProceduresNewestFirstEachOnceThenUnwinds) {
  exitOrder.clear();
  Recorder recorder;
  SetEventSink(&recorder);
  bool after = false;
  const int code = RunProgram([&] {
    // Each step saves the current procedure before installing its own. Halt then runs SecondExit,
    // which puts FirstExit back, and FirstExit restores what was there at the start, giving the
    // order 2, 1.
    savedByFirst = GetExitProc();
    SetExitProc(FirstExit);
    savedBySecond = GetExitProc();
    SetExitProc(SecondExit);
    Halt(7);
    after = true;
  });
  SetEventSink(nullptr);
  EXPECT_EQ(code, 7);
  EXPECT_FALSE(after);
  EXPECT_EQ(exitOrder, (std::vector<int>{2, 1}));
  EXPECT_EQ(GetExitProc(), nullptr);
  // The whole chain yields a single Exit event carrying the code given to Halt, not one for each
  // procedure.
  ASSERT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(recorder.events[0].kind, EventKind::Exit);
  EXPECT_EQ(recorder.events[0].code, 7);
}

TEST(Halt, AProcedureThatDropsTheChainEndsIt) {
  exitOrder.clear();
  const int code = RunProgram([] {
    savedByFirst = GetExitProc();
    SetExitProc(FirstExit);
    // FirstExit is replaced without being saved, so nothing can bring it back and only 3 is
    // recorded.
    SetExitProc(ThirdExitForgetsTheChain);
    Halt(0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(exitOrder, (std::vector<int>{3}));
}

TEST(Halt, ABodyThatReturnsGivesZeroAndLeavesNoProcedureForTheNextRun) {
  exitOrder.clear();
  // A body that returns without Halt does not run its exit procedure. The next run halts and would
  // run it if it were still installed, so the empty list at the end covers both.
  EXPECT_EQ(RunProgram([] { SetExitProc(ThirdExitForgetsTheChain); }), 0);
  EXPECT_EQ(RunProgram([] { Halt(1); }), 1);
  EXPECT_TRUE(exitOrder.empty());
}

TEST(Halt, AFaultStillPassesThroughTheExitProceduresOnItsWayOut) {
  exitOrder.clear();
  // RunProgram has to run the chain and then let the same exception go on to its caller.
  EXPECT_THROW(RunProgram([] {
                 SetExitProc(ThirdExitForgetsTheChain);
                 throw std::runtime_error("fault");
               }),
               std::runtime_error);
  EXPECT_EQ(exitOrder, (std::vector<int>{3}));
  // A stop by the observer is not the program's way out: nothing runs.
  exitOrder.clear();
  EXPECT_THROW(RunProgram([] {
                 SetExitProc(ThirdExitForgetsTheChain);
                 throw StopRequest{};
               }),
               StopRequest);
  EXPECT_TRUE(exitOrder.empty());
  // Although the procedure was not run, it must still be removed, or the next program would
  // inherit it.
  EXPECT_EQ(GetExitProc(), nullptr);
}

}  // namespace
}  // namespace lumo
