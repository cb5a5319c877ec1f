// The GIF recorder, written to memory and decoded again with giflib: the pictures a viewer sees
// at each sample point, the changed rectangles, colour maps on palette changes, merged still
// frames and delays that add up to the run's length without one under two hundredths.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "app/capture/gif_recorder.h"
#include "host/png_image.h"
#include "host/scaler.h"

namespace lumo::capture {
namespace {

constexpr uint64_t kRetraceUs = 1000000 / 70;

struct DecodedGif {
  int imageCount = 0;
  std::vector<int> delaysCs;
  std::vector<GifImageDesc> rects;
  std::vector<bool> localMaps;
  // The composed picture after each image, as RGB.
  std::vector<std::vector<Rgb>> pictures;
  int TotalCs() const { return std::accumulate(delaysCs.begin(), delaysCs.end(), 0); }
};

struct ReadCursor {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

int ReadFromVector(GifFileType* gif, GifByteType* into, int length) {
  auto* cursor = static_cast<ReadCursor*>(gif->UserData);
  const size_t left = cursor->bytes->size() - cursor->at;
  const size_t n = std::min(left, static_cast<size_t>(length));
  std::memcpy(into, cursor->bytes->data() + cursor->at, n);
  cursor->at += n;
  return static_cast<int>(n);
}

DecodedGif Decode(const std::vector<uint8_t>& bytes, int height = kGifHeight) {
  DecodedGif out;
  ReadCursor cursor{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&cursor, ReadFromVector, &error);
  EXPECT_NE(gif, nullptr);
  if (gif == nullptr) return out;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->SWidth, kGifWidth);
  EXPECT_EQ(gif->SHeight, height);
  out.imageCount = gif->ImageCount;
  std::vector<Rgb> picture(static_cast<size_t>(kGifWidth) * static_cast<size_t>(height));
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    out.delaysCs.push_back(control.DelayTime);
    out.rects.push_back(image.ImageDesc);
    out.localMaps.push_back(image.ImageDesc.ColorMap != nullptr);
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[y * d.Width + x];
        if (index == control.TransparentColor) continue;  // the pixel stays as it was
        const GifColorType c = map->Colors[index];
        picture[static_cast<size_t>(d.Top + y) * kGifWidth + static_cast<size_t>(d.Left + x)] =
            Rgb{c.Red, c.Green, c.Blue};
      }
    }
    out.pictures.push_back(picture);
  }
  DGifCloseFile(gif, &error);
  return out;
}

// A 640x350 frame the tests draw into, with the default palette.
struct Screen {
  std::vector<uint8_t> pixels;
  PaletteType palette;
  int height;
  explicit Screen(int h = kGifHeight) : pixels(static_cast<size_t>(kGifWidth) * h), height(h) {
    palette.colors = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  }
  FrameView View() const { return FrameView{pixels.data(), kGifWidth, height, palette}; }
  uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * kGifWidth + x]; }
  std::vector<Rgb> Rgbs() const {
    std::vector<Rgb> out;
    out.reserve(static_cast<size_t>(kGifWidth) * kGifHeight);
    for (int y = 0; y < kGifHeight; ++y) {
      for (int x = 0; x < kGifWidth; ++x) {
        const int sourceY = y * height / kGifHeight;
        out.push_back(EgaColourToRgb(
            palette.colors[pixels[static_cast<size_t>(sourceY) * kGifWidth + x] & 0x0F]));
      }
    }
    return out;
  }
};

struct Recording {
  std::vector<uint8_t> bytes;
  GifRecorder recorder;
  explicit Recording(int fps, bool aspect = false)
      : recorder(
            [this](const uint8_t* data, size_t size) {
              bytes.insert(bytes.end(), data, data + size);
              return true;
            },
            fps, aspect) {}
};

TEST(GifRecorder, StillPictureIsOneImageLastingTheWholeRun) {
  Recording rec(10);
  Screen screen;
  screen.At(10, 10) = 4;
  uint64_t t = 0;
  for (; t < 3000000; t += kRetraceUs) rec.recorder.OnRetrace(screen.View(), t);
  rec.recorder.Finish(t);
  const DecodedGif gif = Decode(rec.bytes);
  ASSERT_EQ(gif.imageCount, 1);
  EXPECT_EQ(gif.TotalCs(), static_cast<int>(t / 10000));
  EXPECT_TRUE(gif.pictures[0] == screen.Rgbs());
}

TEST(GifRecorder, ChangedFramesCarryOnlyTheirChangedRectangle) {
  Recording rec(10);
  Screen screen;
  uint64_t t = 0;
  for (int frame = 0; frame < 5; ++frame) {
    screen.At(100 + frame, 50 + 2 * frame) = static_cast<uint8_t>(1 + frame);
    // Seven retraces a sample at 70 Hz and 10 fps.
    for (int r = 0; r < 7; ++r, t += kRetraceUs) rec.recorder.OnRetrace(screen.View(), t);
  }
  rec.recorder.Finish(t);
  const DecodedGif gif = Decode(rec.bytes);
  ASSERT_EQ(gif.imageCount, 5);
  EXPECT_EQ(gif.rects[0].Width, kGifWidth);
  EXPECT_EQ(gif.rects[0].Height, kGifHeight);
  for (int i = 1; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gif.rects[i].Left, 100 + i);
    EXPECT_EQ(gif.rects[i].Top, 50 + 2 * i);
    EXPECT_EQ(gif.rects[i].Width, 1);
    EXPECT_EQ(gif.rects[i].Height, 1);
    EXPECT_FALSE(gif.localMaps[i]);
    EXPECT_EQ(gif.delaysCs[static_cast<size_t>(i) - 1], 10);
  }
  EXPECT_TRUE(gif.pictures.back() == screen.Rgbs());
}

TEST(GifRecorder, PaletteChangeWritesAWholeFrameWithItsOwnColourMap) {
  Recording rec(10);
  Screen screen;
  screen.At(0, 0) = 1;
  uint64_t t = 0;
  auto run = [&](int retraces) {
    for (int r = 0; r < retraces; ++r, t += kRetraceUs) rec.recorder.OnRetrace(screen.View(), t);
  };
  run(7);
  screen.palette.colors[1] = 36;  // the pixels stay; only their colour changes
  run(7);
  screen.At(5, 5) = 1;  // a later change under the new palette still needs that palette
  run(7);
  screen.palette.colors[1] = 1;  // and back to the palette of the file
  run(7);
  rec.recorder.Finish(t);
  const DecodedGif gif = Decode(rec.bytes);
  ASSERT_EQ(gif.imageCount, 4);
  EXPECT_EQ(gif.localMaps, (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(gif.rects[1].Width, kGifWidth);
  EXPECT_EQ(gif.rects[1].Height, kGifHeight);
  EXPECT_EQ(gif.rects[2].Width, 1);
  EXPECT_EQ(gif.rects[3].Width, kGifWidth);
  EXPECT_EQ(gif.pictures[1][0], EgaColourToRgb(36));
  EXPECT_EQ(gif.pictures[2][5 * kGifWidth + 5], EgaColourToRgb(36));
  EXPECT_TRUE(gif.pictures[3] == screen.Rgbs());
}

// Random scribbles sampled at several rates: after each image the decoded picture is what the
// screen showed at that sample, the delays add up to the run and none is under the minimum.
TEST(GifRecorder, DecodedPicturesFollowTheScreenAtEveryRate) {
  for (int fps : {1, 7, 15, 50}) {
    SCOPED_TRACE(fps);
    const unsigned seed = 20240u + static_cast<unsigned>(fps);
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Recording rec(fps);
    Screen screen;
    std::vector<std::vector<Rgb>> expected;
    uint64_t nextSample = 0;
    uint64_t sampleIndex = 0;
    uint64_t t = 0;
    for (int retrace = 0; retrace < 160; ++retrace, t += kRetraceUs) {
      if (random() % 3 != 0) {
        const int x = static_cast<int>(random() % kGifWidth);
        const int y = static_cast<int>(random() % kGifHeight);
        screen.At(x, y) = static_cast<uint8_t>(random() % 16);
      }
      // A change that uses every colour leaves no index free to stand for unchanged pixels.
      if (retrace == 40) {
        for (int x = 0; x < 16; ++x) screen.At(300 + x, 200) = static_cast<uint8_t>(15 - x);
      }
      if (retrace == 80) screen.palette.colors[3] = 44;
      rec.recorder.OnRetrace(screen.View(), t);
      if (t >= nextSample) {
        std::vector<Rgb> now = screen.Rgbs();
        if (expected.empty() || expected.back() != now) expected.push_back(std::move(now));
        while (nextSample <= t) nextSample = ++sampleIndex * 1000000 / static_cast<uint64_t>(fps);
      }
    }
    rec.recorder.Finish(t);
    const DecodedGif gif = Decode(rec.bytes);
    EXPECT_EQ(gif.imageCount, rec.recorder.ImagesWritten());
    ASSERT_EQ(gif.pictures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_TRUE(gif.pictures[i] == expected[i]) << "image " << i;
    }
    EXPECT_EQ(gif.TotalCs(), static_cast<int>(t / 10000));
    for (int delay : gif.delaysCs) EXPECT_GE(delay, kMinGifDelayCs);
  }
}

TEST(GifRecorder, StillLongerThanTheDelayFieldIsSplitWithoutChangingThePicture) {
  Recording rec(10);
  Screen screen;
  screen.At(0, 0) = 9;
  rec.recorder.OnRetrace(screen.View(), 0);
  const uint64_t endUs = 1500ull * 1000000;  // 150000 cs, more than two 16-bit delays
  rec.recorder.Finish(endUs);
  const DecodedGif gif = Decode(rec.bytes);
  ASSERT_EQ(gif.imageCount, 3);
  EXPECT_EQ(gif.TotalCs(), 150000);
  EXPECT_TRUE(gif.pictures.back() == screen.Rgbs());
}

TEST(GifRecorder, TwoHundredRowModeIsStretchedToTheFullPicture) {
  Recording rec(10);
  Screen screen(200);
  for (int y = 0; y < 200; ++y) screen.At(y, y) = static_cast<uint8_t>(y % 15 + 1);
  rec.recorder.OnRetrace(screen.View(), 0);
  rec.recorder.Finish(1000000);
  const DecodedGif gif = Decode(rec.bytes);
  ASSERT_EQ(gif.imageCount, 1);
  EXPECT_TRUE(gif.pictures[0] == screen.Rgbs());
}

// The 4:3 picture through the sharp scaler, which the player and the 4:3 PNGs show.
std::vector<Rgb> ScaledRgbs(const Screen& screen) {
  SharpBilinearScaler scaler;
  scaler.Resize(kGifWidth, screen.height, kGifWidth, kAspectGifHeight);
  std::vector<uint32_t> argb(static_cast<size_t>(kGifWidth) * kAspectGifHeight);
  scaler.Scale(screen.View(), argb.data(), kGifWidth);
  std::vector<Rgb> out;
  for (uint32_t pixel : argb) {
    out.push_back(Rgb{static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                      static_cast<uint8_t>(pixel)});
  }
  return out;
}

// Rows that the scaler copies must match exactly; its blends may differ by a sixth of the
// distance between the two colours, the step of the GIF's two in-between shades.
void ExpectLikeTheScaler(const std::vector<Rgb>& gif, const Screen& screen) {
  const std::vector<Rgb> scaled = ScaledRgbs(screen);
  ASSERT_EQ(gif.size(), scaled.size());
  const std::vector<AxisStep> rows = SharpBilinearAxis(screen.height, kAspectGifHeight);
  int worst = 0;
  int copiedRowsDiffering = 0;
  for (size_t i = 0; i < gif.size(); ++i) {
    const int error = std::max({std::abs(gif[i].r - scaled[i].r), std::abs(gif[i].g - scaled[i].g),
                                std::abs(gif[i].b - scaled[i].b)});
    worst = std::max(worst, error);
    if (rows[i / kGifWidth].weight == 0 && error != 0) ++copiedRowsDiffering;
  }
  EXPECT_EQ(copiedRowsDiffering, 0);
  EXPECT_LE(worst, 255 / 6 + 1);
}

class AspectGif : public ::testing::TestWithParam<int> {};

TEST_P(AspectGif, FourByThreePictureFollowsTheSharpScaler) {
  Recording rec(10, true);
  Screen screen(GetParam());
  std::mt19937 random(7);
  for (uint8_t& pixel : screen.pixels) pixel = static_cast<uint8_t>(random() % 16);
  rec.recorder.OnRetrace(screen.View(), 0);
  // A one-pixel line changes next: a frame of its rectangle, over the picture before.
  for (int x = 100; x < 400; ++x) screen.At(x, 120) = 15;
  rec.recorder.OnRetrace(screen.View(), 200000);
  rec.recorder.Finish(400000);
  ASSERT_TRUE(rec.recorder.Good());
  const DecodedGif gif = Decode(rec.bytes, kAspectGifHeight);
  ASSERT_EQ(gif.imageCount, 2);
  EXPECT_LT(gif.rects[1].Height, 10);
  ExpectLikeTheScaler(gif.pictures.back(), screen);
}

INSTANTIATE_TEST_SUITE_P(SourceHeights, AspectGif, ::testing::Values(350, 200),
                         ::testing::PrintToStringParamName());

TEST(GifRecorder, RunWithoutAPictureStillGivesAPlayableFile) {
  Recording rec(10);
  // Retraces before graphics starts hand over a frame with no pixels.
  rec.recorder.OnRetrace(FrameView{}, 0);
  std::vector<uint8_t> none;
  rec.recorder.OnRetrace(FrameView{none.data(), 640, 0, PaletteType{}}, 100000);
  rec.recorder.Finish(250000);
  const DecodedGif gif = Decode(rec.bytes);
  ASSERT_EQ(gif.imageCount, 1);
  EXPECT_EQ(gif.TotalCs(), 25);
}

TEST(GifRecorder, WriterFailureIsReported) {
  GifRecorder recorder([](const uint8_t*, size_t) { return false; }, 10);
  Screen screen;
  recorder.OnRetrace(screen.View(), 0);
  recorder.Finish(100000);
  EXPECT_FALSE(recorder.Good());
}

}  // namespace
}  // namespace lumo::capture
