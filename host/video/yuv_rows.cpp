// The conversion of output rows to the file's colour planes, with the SMPTE 170M matrix at
// limited range, in the integer arithmetic every encoder of a file shares.
#include "host/video/yuv_rows.h"

#include <cstring>
#include <initializer_list>

namespace lumo {

namespace {

uint8_t LumaOf(uint32_t pixel) {
  const int r = static_cast<int>((pixel >> 16) & 0xFF);
  const int g = static_cast<int>((pixel >> 8) & 0xFF);
  const int b = static_cast<int>(pixel & 0xFF);
  return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

// Cb and Cr of one pixel's channels (a shift of 8) or the sums of four (10): the shift takes the
// average along with the matrix's scale.
template <int kShift>
uint8_t BlueDifference(int r, int g, int b) {
  return static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + (1 << (kShift - 1))) >> kShift) + 128);
}
template <int kShift>
uint8_t RedDifference(int r, int g, int b) {
  return static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + (1 << (kShift - 1))) >> kShift) + 128);
}

uint8_t PlaneValueOf(uint32_t pixel, int plane) {
  if (plane == 0) return LumaOf(pixel);
  const int r = static_cast<int>((pixel >> 16) & 0xFF);
  const int g = static_cast<int>((pixel >> 8) & 0xFF);
  const int b = static_cast<int>(pixel & 0xFF);
  return plane == 1 ? BlueDifference<8>(r, g, b) : RedDifference<8>(r, g, b);
}

}  // namespace

// One row of one plane. The pictures are flat colour widened whole, so most pixels repeat the one
// before and keep its value (a sixth of the whole-show MP4's CPU went here before).
void ConvertPlaneRow(const uint32_t* in, uint8_t* out, size_t width, int plane) {
  if (width == 0) return;
  uint32_t last = ~in[0];
  uint8_t value = 0;
  for (size_t x = 0; x < width; ++x) {
    if (in[x] != last) {
      last = in[x];
      value = PlaneValueOf(last, plane);
    }
    out[x] = value;
  }
}

// Cb and Cr of each two-by-two block of two rows; a block like the one before keeps its values.
void AverageColourRow(const uint32_t* upper, const uint32_t* lower, uint8_t* cb, uint8_t* cr,
                      size_t blocks) {
  uint64_t lastUpper = 0, lastLower = 0;
  uint8_t blue = 0, red = 0;
  for (size_t x = 0; x < blocks; ++x) {
    uint64_t up = 0, down = 0;
    std::memcpy(&up, upper + 2 * x, sizeof up);
    std::memcpy(&down, lower + 2 * x, sizeof down);
    if (x == 0 || up != lastUpper || down != lastLower) {
      lastUpper = up;
      lastLower = down;
      int r = 0, g = 0, b = 0;
      for (const uint32_t pixel :
           {upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]}) {
        r += static_cast<int>((pixel >> 16) & 0xFF);
        g += static_cast<int>((pixel >> 8) & 0xFF);
        b += static_cast<int>(pixel & 0xFF);
      }
      blue = BlueDifference<10>(r, g, b);
      red = RedDifference<10>(r, g, b);
    }
    cb[x] = blue;
    cr[x] = red;
  }
}

}  // namespace lumo
