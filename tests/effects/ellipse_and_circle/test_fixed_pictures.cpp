// The fixed pictures as the show runs them, from a fixed seed with a key script: totally tubular
// and the arcs and partial ellipses, and with them the opening picture and the arrays of lines.
// Keys typed while a picture draws are discarded; Esc at its wait ends the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "effects/ellipse_and_circle/ellipse_and_circle.h"
#include "effects/laser_line/laser_line.h"
#include "effects/opening/opening.h"
#include "pc/console.h"
#include "tests/effects/effect_show.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using effect_show::EffectRun;
using effect_show::KeysRead;
using effect_show::kMs;
using effect_show::kSpace;
using effect_show::RunEffect;
using testing::KeyAt;
using testing::kSecond;

struct FixedPictureCase {
  const char* name;
  std::function<void()> effect;
  uint64_t escWhileDrawingUs;
  uint64_t keyAfterUs;
};

std::vector<FixedPictureCase> FixedPictures() {
  return {
      {"OpeningPicture", OpeningPicture, 50 * kMs, 4 * kSecond},
      {"TotallyTubular", TotallyTubular, 20 * kMs, 3 * kSecond},
      {"ArcsAndPartialEllipses", ArcsAndPartialEllipses, 20 * kMs, 3 * kSecond},
      // 255 delays of 10 ms: at two seconds the fans are still growing.
      {"ArraysOfLines", ArraysOfLines, 2 * kSecond, 5 * kSecond},
  };
}

TEST(FixedPicturesTest, EscTypedWhileDrawingIsDiscarded) {
  for (const FixedPictureCase& c : FixedPictures()) {
    SCOPED_TRACE(c.name);
    const EffectRun run =
        RunEffect(c.effect, {KeyAt(c.escWhileDrawingUs, kEscKey), KeyAt(c.keyAfterUs, kSpace)});
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(KeysRead(run.result), std::vector<uint8_t>{kSpace});
  }
}

TEST(FixedPicturesTest, EscAfterThePictureQuits) {
  for (const FixedPictureCase& c : FixedPictures()) {
    SCOPED_TRACE(c.name);
    const EffectRun run = RunEffect(c.effect, {KeyAt(c.keyAfterUs, kEscKey)});
    EXPECT_FALSE(run.returned);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(KeysRead(run.result), std::vector<uint8_t>{kEscKey});
  }
}

}  // namespace
}  // namespace lumo
