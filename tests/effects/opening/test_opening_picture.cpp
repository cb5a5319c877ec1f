// The opening picture: the airliner's colours at chosen pixels and as a golden image, the burst
// after the rocket, and the rocket's flicker as the emulated monitor shows it.
//
// The golden image lives in tests/data/opening_airliner.png; run with LUMO_UPDATE_GOLDEN=1 to
// write it anew after a deliberate change, and look at it before committing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effects/opening/opening.h"
#include "framework/screen.h"
#include "host/png_image.h"
#include "kernel/graphics.h"
#include "pc/display.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using testing::HarnessOptions;
using testing::KeyAt;
using testing::kSecond;
using testing::RunResult;
using testing::ShowHarness;
using testing::Snapshot;

FrameView ViewOf(const Snapshot& frame) {
  return {frame.pixels.data(), frame.width, frame.height, frame.palette};
}

// The airliner as OpeningPicture leaves it before the rocket, held by a key wait.
Snapshot AirlinerFrame() {
  HarnessOptions options;
  options.keys = {KeyAt(1 * kSecond, ' ')};
  ShowHarness harness(options);
  const RunResult result = harness.Run([] {
    ClearDevice();
    DrawAirliner();
    WaitKeyOrQuit();
  });
  EXPECT_EQ(result.keyReadFrames.size(), 1u);
  return result.keyReadFrames.empty() ? Snapshot{} : result.keyReadFrames[0];
}

struct PixelCase {
  const char* part;
  int x, y;
  uint8_t colour;
};

TEST(OpeningPictureTest, AirlinerColoursAtChosenPixels) {
  const Snapshot frame = AirlinerFrame();
  ASSERT_EQ(frame.width, 640);
  // The fuselage centre is (319, 174).
  const PixelCase cases[] = {
      {"fuselage above the nose", 319, 154, 4},
      {"fuselage below the nose", 319, 210, 4},
      {"nose", 319, 184, 1},
      {"nose edge", 305, 184, 1},
      {"left cockpit window", 309, 163, 0},
      {"right cockpit window", 329, 163, 0},
      {"left wing", 240, 188, 1},
      {"right wing", 398, 188, 1},
      {"tail fin", 314, 124, 1},
      {"left tailplane", 274, 149, 1},
      {"right tailplane", 363, 150, 1},
      {"left engine ring", 192, 229, 8},
      {"left engine hub", 200, 211, 7},
      {"right engine ring", 446, 229, 8},
      {"right engine hub", 438, 211, 7},
      {"outer left pod", 65, 183, 4},
      {"outer right pod", 574, 183, 4},
      {"sky above the fin", 319, 30, 0},
      {"sky below the fuselage", 319, 300, 0},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(frame.PixelAt(c.x, c.y), c.colour) << "at (" << c.x << ", " << c.y << ")";
  }
}

TEST(OpeningPictureTest, AirlinerMatchesItsGoldenImage) {
  const Snapshot frame = AirlinerFrame();
  const std::vector<uint8_t> png = EncodePng(ViewOf(frame));
  const std::string golden = std::string(LUMO_TEST_DATA_DIR) + "/opening_airliner.png";
  if (std::getenv("LUMO_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(WritePng(golden, ViewOf(frame)));
    GTEST_SKIP() << "wrote " << golden;
  }
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << golden << " is missing; run with LUMO_UPDATE_GOLDEN=1 to make it";
  const std::vector<uint8_t> expected{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
  if (png != expected) {
    const std::string actual = ::testing::TempDir() + "opening_airliner_actual.png";
    const Status written = WritePng(actual, ViewOf(frame));
    FAIL() << "the airliner differs from " << golden << "; this run's picture is "
           << (written ? "in " + actual : "not saved: " + written.error());
  }
}

TEST(OpeningPictureTest, BurstSparesTheLastColumnAndRow) {
  HarnessOptions options;
  options.keys = {KeyAt(5 * kSecond, ' ')};
  ShowHarness harness(options);
  bool returned = false;
  const RunResult result = harness.Run([&] {
    OpeningPicture();
    returned = true;
  });
  ASSERT_TRUE(returned);
  ASSERT_EQ(result.keyReadFrames.size(), 1u);
  const Snapshot& frame = result.keyReadFrames[0];
  for (int y = 0; y < frame.height; ++y) EXPECT_EQ(frame.PixelAt(639, y), 0) << "row " << y;
  for (int x = 0; x < frame.width; ++x) EXPECT_EQ(frame.PixelAt(x, 349), 0) << "column " << x;
  // Burst survivors of every colour, and the red text across the middle.
  int counts[16] = {};
  for (uint8_t pixel : frame.pixels) ++counts[pixel & 15];
  EXPECT_GT(counts[14], 0);
  EXPECT_GT(counts[15], 0);
  EXPECT_GT(counts[4], 500);
  EXPECT_EQ(counts[1] + counts[6] + counts[7] + counts[8], 0) << "the airliner is still there";
}

// Watches the frames the emulated monitor shows and passes everything on to the harness's own
// back end. A frame shows the rocket when brown (its body) is on screen in the climb's column.
class RocketWatcher : public DisplayBackend {
 public:
  explicit RocketWatcher(DisplayBackend* inner) : inner_(inner) {}

  bool Open() override { return inner_ == nullptr || inner_->Open(); }
  void Present(const FrameView& frame, uint64_t emulatedUs) override {
    int topOfBody = 1000;
    for (int y = 200; y < frame.height; ++y) {
      for (int x = 290; x <= 360; ++x) {
        if (frame.pixels[static_cast<size_t>(y * frame.width + x)] == 6 && y < topOfBody) {
          topOfBody = y;
        }
      }
    }
    frames.push_back({emulatedUs, topOfBody});
    if (inner_ != nullptr) inner_->Present(frame, emulatedUs);
  }
  void CollectKeys(uint64_t emulatedUs) override {
    if (inner_ != nullptr) inner_->CollectKeys(emulatedUs);
  }
  void WaitFor(uint64_t emulatedUs) override {
    if (inner_ != nullptr) inner_->WaitFor(emulatedUs);
  }

  struct Seen {
    uint64_t atUs;
    int topOfBody;  // 1000 when no brown was on screen
  };
  std::vector<Seen> frames;
  DisplayBackend* inner() const { return inner_; }

 private:
  DisplayBackend* inner_;
};

TEST(RocketWhoopsTest, RocketFlickersAsItClimbs) {
  HarnessOptions options;
  options.keys = {KeyAt(5 * kSecond, ' ')};
  ShowHarness harness(options);
  std::vector<RocketWatcher::Seen> frames;
  harness.Run([&] {
    ClearDevice();
    DrawAirliner();
    RocketWatcher watcher(CurrentDisplayBackend());
    SetDisplayBackend(&watcher);
    // Put the harness's back end back however the run leaves this scope.
    struct Restore {
      RocketWatcher& watcher;
      ~Restore() { SetDisplayBackend(watcher.inner()); }
    } restore{watcher};
    RocketWhoops();
    frames = watcher.frames;
  });
  // The climb's frames lie between the first and the last one that shows the body above its
  // start place (its top at y 290).
  size_t first = frames.size();
  size_t last = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].topOfBody < 290) {
      if (first == frames.size()) first = i;
      last = i;
    }
  }
  ASSERT_LT(first, frames.size()) << "the rocket was never seen climbing";
  int shown = 0;
  int hidden = 0;
  for (size_t i = first; i <= last; ++i) {
    if (frames[i].topOfBody < 1000) {
      ++shown;
    } else {
      ++hidden;
    }
  }
  EXPECT_GE(shown, 2);
  EXPECT_GE(hidden, 1);
}

}  // namespace
}  // namespace lumo
