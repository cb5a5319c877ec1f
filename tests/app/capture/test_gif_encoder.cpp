// The GIF encoding stage against giflib's own compressor: every image, whatever its size or
// content, must come out byte for byte as a single giflib stream writes it, so that frames can be
// compressed apart and in parallel. Noise fills the code table several times over (the clear codes
// and the widening of the codes), flat runs build long strings, runs of every length meet a full
// table, in 4- and 8-bit codes, and tiny images end at once.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "app/capture/gif_encoder.h"
#include "host/monitor_crt.h"
#include "host/png_image.h"

namespace lumo::capture {
namespace {

int Append(GifFileType* gif, const GifByteType* bytes, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + size);
  return size;
}

// The sixteen colours, or with `shades` the full map of a 4:3 recording (8-bit codes).
ColorMapObject* MapOf(const PaletteType& palette, bool shades) {
  const std::vector<Rgb> rgb = GifColours(palette, shades);
  std::vector<GifColorType> colours;
  for (const Rgb& c : rgb) colours.push_back(GifColorType{c.r, c.g, c.b});
  return GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
}

// The image's bytes as one giflib stream writes them: everything between the screen descriptor
// and the trailer.
std::vector<uint8_t> ThroughGiflib(GifImage image) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, Append, &error);
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = MapOf(PaletteType{}, image.shades);
  EGifPutScreenDesc(gif, 640, 350, image.shades ? 8 : 4, 0, global);
  const size_t start = out.size();
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = image.delayCs;
  control.TransparentColor = image.transparent >= 0 ? image.transparent : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE,
                   static_cast<int>(EGifGCBToExtension(&control, extension)), extension);
  ColorMapObject* local = image.hasLocalPalette ? MapOf(image.localPalette, image.shades) : nullptr;
  EGifPutImageDesc(gif, image.x, image.y, image.width, image.height, false, local);
  for (int row = 0; row < image.height; ++row) {
    EGifPutLine(gif, image.pixels.data() + static_cast<size_t>(row) * image.width, image.width);
  }
  const size_t end = out.size();
  EGifCloseFile(gif, &error);
  GifFreeMapObject(global);
  GifFreeMapObject(local);
  return std::vector<uint8_t>(out.begin() + static_cast<ptrdiff_t>(start),
                              out.begin() + static_cast<ptrdiff_t>(end));
}

TEST(GifImageEncoding, MatchesASingleGiflibStreamByteForByte) {
  struct Case {
    const char* what;
    int width, height;
    int colours;      // pixels drawn from 0..colours-1; 1 gives a flat image
    bool local;       // a local colour map
    int transparent;  // or -1
    bool shades;      // 8-bit pixels and codes
    int longestRun;   // runs of one colour up to this long, or 0 for the mix of noise and runs
  };
  const Case cases[] = {
      {"one pixel", 1, 1, 16, false, -1, false, 0},
      {"a flat screen", 640, 350, 1, false, -1, false, 0},
      {"noise over the whole screen", 640, 350, 16, true, 3, false, 0},
      {"noise in two colours", 301, 77, 2, false, 0, false, 0},
      {"a narrow column", 1, 350, 16, true, -1, false, 0},
      {"a row that fills the table once", 4200, 1, 16, false, 15, false, 0},
      // Runs longer than any run the table knows, and runs cut by a full table's clear code.
      {"long runs of sixteen colours", 640, 350, 16, false, 2, false, 3000},
      {"short runs of two colours", 640, 350, 2, false, -1, false, 40},
      {"8-bit noise over the whole screen", 640, 350, 256, true, 200, true, 0},
      {"8-bit long runs", 640, 350, 256, false, -1, true, 2500},
      {"8-bit runs of few colours", 640, 350, 3, false, -1, true, 300},
  };
  std::mt19937 random(21);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GifImage image;
    image.x = 0;
    image.y = 0;
    image.width = c.width;
    image.height = c.height;
    image.delayCs = 7;
    image.transparent = c.transparent;
    image.shades = c.shades;
    image.hasLocalPalette = c.local;
    image.localPalette.colors = {63, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 0};
    std::uniform_int_distribution<int> colour(0, c.colours - 1);
    std::uniform_int_distribution<int> runLength(1, std::max(c.longestRun, 1));
    const auto size = static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
    image.pixels = std::vector<uint8_t>(size);
    for (size_t i = 0; c.longestRun > 0 && i < size;) {
      const auto value = static_cast<uint8_t>(colour(random));
      for (int n = runLength(random); n > 0 && i < size; --n) image.pixels[i++] = value;
    }
    for (size_t i = 0; c.longestRun == 0 && i < size; ++i) {
      // Runs of a random length, so strings of every length occur.
      image.pixels[i] = static_cast<uint8_t>(i % 7 == 0 ? colour(random) : 0);
      if (i % 3 == 0) image.pixels[i] = static_cast<uint8_t>(colour(random));
    }
    EXPECT_EQ(EncodeGifImage(image), ThroughGiflib(image));
  }
}

// A crt GIF's map holds the crt monitor's sixteen colours and its shades lie between them.
TEST(GifColours, TheCrtMapHoldsTheMonitorsColours) {
  PaletteType palette;
  for (size_t i = 0; i < 16; ++i) palette.colors[i] = static_cast<uint8_t>(i * 4 + 3);
  const std::vector<Rgb> sharp = GifColours(palette, true);
  const std::vector<Rgb> crt = GifColours(palette, true, true);
  ASSERT_EQ(crt.size(), static_cast<size_t>(kShadedColours));
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(crt[i], CrtColourOf(palette.colors[i])) << i;
    EXPECT_EQ(sharp[i], EgaColourToRgb(palette.colors[i])) << i;
  }
  const Rgb& shade = crt[GifShadeIndex(0, 15, 128)];
  EXPECT_GE(shade.g, std::min(crt[0].g, crt[15].g));
  EXPECT_LE(shade.g, std::max(crt[0].g, crt[15].g));
}

}  // namespace
}  // namespace lumo::capture
