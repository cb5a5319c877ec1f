// Writing the race's GIF: the changed rectangle of each picture is found on the composing thread,
// and the GIF stream (the capture's, gif_stream.h) compresses and writes it.
#include "app/race/race_gif.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/changed_rows.h"
#include "host/ega_colour.h"

namespace lumo::race {

namespace {

constexpr int kEgaColours = 64;
constexpr int kMapEntries = 256;
constexpr uint8_t kUnchanged = 255;  // the transparent index
constexpr int kMinDelayCs = 2;
constexpr uint64_t kMaxDelayCs = 65535;

// A row of the image: the new pixels, those equal to the canvas's the transparent index (none
// in the first image, which has nothing under it). Most of a changed rectangle is unchanged, so
// eight equal pixels are passed over at once.
void MarkUnchanged(const uint8_t* now, const uint8_t* before, size_t width, bool first,
                   uint8_t* out) {
  if (first) {
    std::memcpy(out, now, width);
    return;
  }
  size_t x = 0;
  for (; x + 8 <= width; x += 8) {
    if (std::memcmp(now + x, before + x, 8) == 0) {
      std::memset(out + x, kUnchanged, 8);
      continue;
    }
    for (size_t i = x; i < x + 8; ++i) out[i] = now[i] == before[i] ? kUnchanged : now[i];
  }
  for (; x < width; ++x) out[x] = now[x] == before[x] ? kUnchanged : now[x];
}

// The first and last columns in which two rows differ, eight pixels at a time; the rows differ.
std::pair<int, int> ChangedColumns(const uint8_t* a, const uint8_t* b, int width) {
  int left = 0;
  while (left + 8 <= width && std::memcmp(a + left, b + left, 8) == 0) left += 8;
  while (a[left] == b[left]) ++left;
  int right = width;
  while (right - 8 >= left && std::memcmp(a + right - 8, b + right - 8, 8) == 0) right -= 8;
  --right;
  while (a[right] == b[right]) --right;
  return {left, right};
}

}  // namespace

RaceGif::RaceGif(ByteWriter writer, int width, int height)
    : stream_(std::move(writer)), width_(width), height_(height) {}

void RaceGif::Start() {
  std::vector<Rgb> colours(kMapEntries);
  for (int i = 0; i < kEgaColours; ++i) {
    colours[static_cast<size_t>(i)] = EgaColourToRgb(static_cast<uint8_t>(i));
  }
  stream_.Start(width_, height_, 6, colours);
  canvas_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0xFF);
}

// The bounding rectangle of the pixels that differ from the canvas; false when none do.
bool RaceGif::Changed(const std::vector<uint8_t>& pixels, Rect& rect) const {
  const ChangedRowSpan rows = ChangedRows(canvas_.data(), pixels.data(), width_, height_);
  if (rows.Empty()) return false;
  const auto stride = static_cast<size_t>(width_);
  int left = width_, right = -1;
  for (int y = rows.first; y <= rows.last; ++y) {
    const uint8_t* a = pixels.data() + static_cast<size_t>(y) * stride;
    const uint8_t* b = canvas_.data() + static_cast<size_t>(y) * stride;
    if (std::memcmp(a, b, stride) == 0) continue;
    const auto [first, last] = ChangedColumns(a, b, width_);
    left = std::min(left, first);
    right = std::max(right, last);
  }
  rect = Rect{left, rows.first, right - left + 1, rows.Count()};
  return true;
}

void RaceGif::Add(const std::vector<uint8_t>& pixels, uint64_t atUs) {
  if (finished_) return;
  if (!stream_.Started()) Start();
  Rect rect;
  if (!Changed(pixels, rect)) return;
  const uint64_t atCs = atUs / 10000;
  WritePending(atCs);
  const bool first = !hasPicture_;
  capture::GifImage& image = pending_;
  image = capture::GifImage{};
  image.x = rect.x;
  image.y = rect.y;
  image.width = rect.width;
  image.height = rect.height;
  image.shades = true;
  image.transparent = first ? -1 : kUnchanged;
  image.pixels.resize(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height));
  const auto stride = static_cast<size_t>(width_);
  const auto width = static_cast<size_t>(rect.width);
  uint8_t* out = image.pixels.data();
  for (int y = rect.y; y < rect.y + rect.height; ++y, out += width) {
    const size_t row = static_cast<size_t>(y) * stride + static_cast<size_t>(rect.x);
    MarkUnchanged(pixels.data() + row, canvas_.data() + row, width, first, out);
    std::memcpy(canvas_.data() + row, pixels.data() + row, width);
  }
  hasPicture_ = true;
  pendingCs_ = atCs;
  hasPending_ = true;
}

void RaceGif::WritePending(uint64_t untilCs) {
  if (!hasPending_) return;
  hasPending_ = false;
  pending_.delayCs = static_cast<int>(std::clamp<uint64_t>(
      untilCs > pendingCs_ ? untilCs - pendingCs_ : 0, kMinDelayCs, kMaxDelayCs));
  stream_.Add(std::move(pending_));
}

void RaceGif::Finish(uint64_t endUs) {
  if (finished_) return;
  finished_ = true;
  if (!stream_.Started()) Start();
  WritePending(endUs / 10000);
  stream_.Finish();
}

}  // namespace lumo::race
