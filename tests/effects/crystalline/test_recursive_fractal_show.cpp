// The recursive fractal runs on the headless machine with scripted keys: it draws until a key,
// consumes it and clears the screen, and Esc ends the show.
#include <gtest/gtest.h>

#include "effects/crystalline/crystalline.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"
#include "tests/effects/effect_show.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using effect_show::LitPixels;
using effect_show::curves::WithKeys;
using testing::kSecond;
using testing::RunResult;
using testing::ShowHarness;

TEST(RecursiveFractalShowTest, RunsUntilAKeyThenClearsTheScreen) {
  for (int call : {1, 4, 5, 9, 12}) {
    SCOPED_TRACE(::testing::Message() << "call " << call);
    ShowHarness harness(WithKeys(" x", kSecond / 2, kSecond));
    bool keyLeft = true;
    int litAfter = -1;
    const RunResult result = harness.Run([&] {
      FullScreenViewport();
      SetWriteMode(call == 1 ? kXorMode : kCopyMode);
      RecursiveFractal(call);
      keyLeft = KeyPressed();
      litAfter = LitPixels(ShowHarness::Screen());
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.Captions().empty());
    ASSERT_EQ(result.keyReadFrames.size(), 1u);
    EXPECT_GT(LitPixels(result.keyReadFrames[0]), 0);
    EXPECT_FALSE(keyLeft);
    EXPECT_EQ(litAfter, 0);
  }
}

TEST(RecursiveFractalShowTest, EscEndsTheShow) {
  ShowHarness harness(WithKeys("\x1b", kSecond / 2));
  bool after = false;
  const RunResult result = harness.Run([&] {
    FullScreenViewport();
    RecursiveFractal(3);
    after = true;
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(after);
}

}  // namespace
}  // namespace lumo
