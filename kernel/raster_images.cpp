// Single pixels and rectangular images: PutPixel, GetPixel, ImageSize, GetImage, PutImage.
//
// An image is a 4-byte header (width and height as little-endian 16-bit counts) followed by one
// palette index a pixel, row by row. PutImage cuts the image to the clip rectangle and combines
// each pixel with the page by one of five operations, keeping only the low four bits; GetImage
// reads 0 for the pixels outside the screen.
#include <algorithm>
#include <cstring>

#include "kernel/internal/kernel_state.h"

namespace lumo {

using kernel::KernelState;
using kernel::State;

namespace {

constexpr uint32_t kImageHeaderBytes = 4;

uint16_t HeaderWord(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Combines a row sixteen pixels at a time; every result keeps only the low four bits of each byte,
// so a page never holds an index above 15 whatever the image holds.
// An operation that ignores the page (copy, not) may write a pixel twice, so such a row ends
// with one more block of sixteen that overlaps the one before it.
template <bool kIgnoresPage = false, typename Combine>
void CombineRow(uint8_t* out, const uint8_t* in, size_t count, Combine&& combine) {
  const Bytes16 lowNibbles = BroadcastBytes(15);
  auto block = [&](size_t i) {
    Bytes16 page, image;
    std::memcpy(&page, out + i, 16);
    std::memcpy(&image, in + i, 16);
    const Bytes16 result = combine(page, image & lowNibbles) & lowNibbles;
    std::memcpy(out + i, &result, 16);
  };
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    block(i);
    block(i + 16);
  }
  for (; i + 16 <= count; i += 16) block(i);
  if (kIgnoresPage && i < count && count >= 16) {
    block(count - 16);
    return;
  }
  constexpr uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0Full;
  for (; i + 8 <= count; i += 8) {
    uint64_t page = 0, image = 0;
    std::memcpy(&page, out + i, 8);
    std::memcpy(&image, in + i, 8);
    const uint64_t result = combine(page, image & kLowNibbles) & kLowNibbles;
    std::memcpy(out + i, &result, 8);
  }
  for (; i < count; ++i) {
    out[i] = static_cast<uint8_t>(combine(uint64_t{out[i]}, uint64_t{in[i] & 15u}) & 15u);
  }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(LUMO_PORTABLE_VECTORS)
// Copies rows of an image 32 pixels at a time where the processor has AVX2 (asked once), keeping
// the low four bits; a row ends with a block that overlaps the one before it. The build targets
// every x86-64, whose vectors are 16 bytes, and a copied row of the show's widths then takes
// twice the blocks. Each row is reported as PutImage's own loop reports it. False when the
// processor lacks AVX2 or a row is narrower than one block, and nothing was drawn.
[[gnu::target("avx2")]] bool CopyRowsWide(uint8_t* out, const uint8_t* in, size_t inStride,
                                          size_t count, int64_t rows) {
  static const bool available = __builtin_cpu_supports("avx2");
  if (!available || count < 32) return false;
  using Bytes32 = uint8_t __attribute__((vector_size(32)));
  const Bytes32 lowNibbles = Bytes32{} + 15;
  for (int64_t row = 0; row < rows; ++row, out += kernel::kScreenWidth, in += inStride) {
    for (size_t i = 0;; i += 32) {
      const size_t at = i + 32 <= count ? i : count - 32;
      Bytes32 block;
      std::memcpy(&block, in + at, 32);
      block &= lowNibbles;
      std::memcpy(out + at, &block, 32);
      if (at + 32 >= count) break;
    }
    kernel::Report(Work::ImagePixel, static_cast<uint32_t>(count));
  }
  return true;
}
#else
bool CopyRowsWide(uint8_t*, const uint8_t*, size_t, size_t, int64_t) {
  return false;
}
#endif

}  // namespace

namespace {

void Plot(KernelState& s, int16_t x, int16_t y, uint16_t color) {
  const kernel::PlotWindow& w = s.plot;
  const uint64_t column = static_cast<uint64_t>(x - w.left);
  const uint64_t row = static_cast<uint64_t>(y - w.top);
  if (column >= w.columns || row >= w.rows) return;
  w.origin[int64_t{y} * kernel::kScreenWidth + x] = static_cast<uint8_t>(color & 15u);
}

}  // namespace

// The work is reported before the pixel is stored, so a frame the clock takes while charging it
// does not show the pixel yet.
void PutPixel(int16_t x, int16_t y, uint16_t color) {
  kernel::Report(Work::KernelCall, 1, Work::PlotPixel, 1);
  Plot(State(), x, y, color);
}

uint16_t GetPixel(int16_t x, int16_t y) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall, 1, Work::PlotPixel, 1);
  const int64_t ax = kernel::AbsX(s, x), ay = kernel::AbsY(s, y);
  if (ax < 0 || ay < 0 || ax >= s.width || ay >= s.height) return 0;
  return s.page[static_cast<size_t>(ay) * kernel::kScreenWidth + static_cast<size_t>(ax)];
}

uint32_t ImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const uint64_t width = static_cast<uint64_t>(std::abs(int64_t{x2} - x1) + 1);
  const uint64_t height = static_cast<uint64_t>(std::abs(int64_t{y2} - y1) + 1);
  // The header holds 16-bit counts; a bigger image cannot be described.
  if (width > 0xFFFF || height > 0xFFFF || width * height + kImageHeaderBytes > 0xFFFFFFFFu) {
    State().result = kGraphError;
    return 0;
  }
  return static_cast<uint32_t>(width * height + kImageHeaderBytes);
}

void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* image) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  if (image == nullptr || ImageSize(x1, y1, x2, y2) == 0) return;
  const int64_t left = kernel::AbsX(s, std::min(x1, x2));
  const int64_t top = kernel::AbsY(s, std::min(y1, y2));
  const auto width = static_cast<uint16_t>(std::abs(int64_t{x2} - x1) + 1);
  const auto height = static_cast<uint16_t>(std::abs(int64_t{y2} - y1) + 1);
  image[0] = static_cast<uint8_t>(width & 0xFFu);
  image[1] = static_cast<uint8_t>(width >> 8);
  image[2] = static_cast<uint8_t>(height & 0xFFu);
  image[3] = static_cast<uint8_t>(height >> 8);
  uint8_t* out = image + kImageHeaderBytes;
  // Only the part on the screen is read; the rest of the image is colour 0.
  const int64_t from = std::max<int64_t>(left, 0);
  const int64_t to = std::min<int64_t>(left + width - 1, s.width - 1);
  for (int64_t row = 0; row < height; ++row, out += width) {
    const int64_t y = top + row;
    std::memset(out, 0, width);
    if (y < 0 || y >= s.height || from > to) continue;
    std::memcpy(out + (from - left), s.page + y * kernel::kScreenWidth + from,
                static_cast<size_t>(to - from + 1));
    kernel::Report(Work::ImagePixel, width);
  }
}

void PutImage(int16_t x, int16_t y, const uint8_t* image, uint16_t op) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  if (image == nullptr || op > kNotPut) return;
  const uint16_t width = HeaderWord(image);
  const uint16_t height = HeaderWord(image + 2);
  const uint8_t* pixels = image + kImageHeaderBytes;
  const int64_t left = kernel::AbsX(s, x), top = kernel::AbsY(s, y);
  const int64_t from = std::max<int64_t>(left, s.clip.x1);
  const int64_t to = std::min<int64_t>(left + width - 1, s.clip.x2);
  const int64_t firstRow = std::max<int64_t>(top, s.clip.y1);
  const int64_t lastRow = std::min<int64_t>(top + height - 1, s.clip.y2);
  if (from > to) return;
  const auto count = static_cast<size_t>(to - from + 1);
  // One loop over the rows per operation, so the row loop itself holds no choice.
  auto rows = [&]<bool kIgnoresPage>(auto combine) {
    uint8_t* const page = s.page;
    for (int64_t row = firstRow; row <= lastRow; ++row) {
      const uint8_t* in = pixels + static_cast<size_t>(row - top) * width + (from - left);
      CombineRow<kIgnoresPage>(page + row * kernel::kScreenWidth + from, in, count, combine);
      if (kIgnoresPage) {
        kernel::Report(Work::ImagePixel, static_cast<uint32_t>(count));
      } else {
        kernel::Report(Work::ImagePixel, static_cast<uint32_t>(count), Work::ImageMerge,
                       static_cast<uint32_t>(count));
      }
    }
  };
  switch (op) {
    case kCopyPut:
      if (lastRow >= firstRow &&
          CopyRowsWide(s.page + firstRow * kernel::kScreenWidth + from,
                       pixels + static_cast<size_t>(firstRow - top) * width + (from - left), width,
                       count, lastRow - firstRow + 1)) {
        break;
      }
      rows.operator()<true>([](auto, auto v) { return v; });
      break;
    case kXorPut:
      rows.operator()<false>([](auto d, auto v) { return d ^ v; });
      break;
    case kOrPut:
      rows.operator()<false>([](auto d, auto v) { return d | v; });
      break;
    case kAndPut:
      rows.operator()<false>([](auto d, auto v) { return d & v; });
      break;
    case kNotPut:
      rows.operator()<true>([](auto, auto v) { return ~v; });
      break;
    default:
      break;
  }
}

}  // namespace lumo
