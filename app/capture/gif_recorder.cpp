// The GIF recorder: sampling on a grid of emulated time and changed-rectangle frames, written
// through the GIF stream (gif_stream.h). A frame is held back until the next change, because its
// delay is written before its pixels and is only known once the picture changes again.
#include "app/capture/gif_recorder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/changed_rows.h"
#include "host/png_image.h"

namespace lumo::capture {

namespace {

constexpr uint64_t kMaxDelayCs = 0xFFFF;  // the GIF delay field is 16 bits

}  // namespace

GifRecorder::GifRecorder(ByteWriter writer, int fps, bool aspect)
    : stream_(std::move(writer)), fps_(std::clamp(fps, 1, kMaxGifFps)), aspect_(aspect) {
  if (aspect_) {
    height_ = kAspectGifHeight;
    colours_ = kShadedColours;
  }
}

uint64_t GifRecorder::SampleMicros(uint64_t index) const {
  return index * 1000000 / static_cast<uint64_t>(fps_);
}

void GifRecorder::OnRetrace(const FrameView& frame, uint64_t emulatedUs) {
  // Before graphics first starts there is no picture to take.
  const bool noPicture = frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0;
  if (finished_ || noPicture || emulatedUs < SampleMicros(nextSample_)) return;
  // The frame stands for the earliest sample point it reached; later ones it passed are covered
  // by the same frame.
  const uint64_t labelCs = SampleMicros(nextSample_) / 10000;
  while (SampleMicros(nextSample_) <= emulatedUs) ++nextSample_;
  TakeSample(frame, labelCs);
}

void GifRecorder::SetMonitor(const MonitorChoice& monitor) {
  crt_ = aspect_ && monitor.kind == MonitorKind::Crt;
  tube_ = monitor.tube;
}

void GifRecorder::NormaliseAspectInto(const FrameView& frame, std::vector<uint8_t>& out) {
  if (rowsFor_ != frame.height) {
    rows_ = SharpBilinearAxis(frame.height, height_);
    if (crt_) {
      // The crt's rows at this height have no gaps (too few rows a line), only blends of two.
      CrtScaler crt;
      crt.SetTube(tube_);
      crt.Resize(frame.width, frame.height, width_, height_);
      for (size_t y = 0; y < rows_.size(); ++y) {
        const CrtRowTap& tap = crt.RowTaps()[y];
        rows_[y] = AxisStep{tap.first, tap.second, tap.secondWeight};
      }
    }
    rowsFor_ = frame.height;
  }
  out.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    const AxisStep& step = rows_[static_cast<size_t>(y)];
    const uint8_t* first = frame.pixels + static_cast<size_t>(step.first) * frame.width;
    const uint8_t* second = frame.pixels + static_cast<size_t>(step.second) * frame.width;
    uint8_t* row = out.data() + static_cast<size_t>(y) * width_;
    for (int x = 0; x < width_; ++x) {
      const int column = x * frame.width / width_;
      row[x] = GifShadeIndex(first[column] & 0x0F, second[column] & 0x0F, step.weight);
    }
  }
}

void GifRecorder::NormaliseInto(const FrameView& frame, std::vector<uint8_t>& out) const {
  out.resize(static_cast<size_t>(kGifWidth) * kGifHeight);
  if (frame.width == kGifWidth && frame.height == kGifHeight) {
    // The usual case: a copy that keeps the low four bits, eight pixels at a time (a byte loop
    // here cost more than all the rest of sampling).
    constexpr uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0Full;
    static_assert(kGifWidth * kGifHeight % 8 == 0);
    for (size_t i = 0; i < out.size(); i += 8) {
      uint64_t pixels = 0;
      std::memcpy(&pixels, frame.pixels + i, 8);
      pixels &= kLowNibbles;
      std::memcpy(out.data() + i, &pixels, 8);
    }
    return;
  }
  for (int y = 0; y < kGifHeight; ++y) {
    uint8_t* row = out.data() + static_cast<size_t>(y) * kGifWidth;
    const uint8_t* source =
        frame.pixels + static_cast<size_t>(y * frame.height / kGifHeight) * frame.width;
    for (int x = 0; x < kGifWidth; ++x) {
      row[x] = static_cast<uint8_t>(source[x * frame.width / kGifWidth] & 0x0F);
    }
  }
}

GifRecorder::Rect GifRecorder::ChangedRect(const std::vector<uint8_t>& next) const {
  const auto rowBytes = static_cast<size_t>(width_);
  const ChangedRowSpan rows = ChangedRows(canvas_.data(), next.data(), width_, height_);
  if (rows.Empty()) return Rect{};
  const int top = rows.first;
  const int bottom = rows.last;
  int left = width_;
  int right = -1;
  for (int y = top; y <= bottom; ++y) {
    const size_t at = static_cast<size_t>(y) * rowBytes;
    for (int x = 0; x < left; ++x) {
      if (next[at + static_cast<size_t>(x)] != canvas_[at + static_cast<size_t>(x)]) {
        left = x;
        break;
      }
    }
    for (int x = width_ - 1; x > right; --x) {
      if (next[at + static_cast<size_t>(x)] != canvas_[at + static_cast<size_t>(x)]) {
        right = x;
        break;
      }
    }
  }
  return Rect{left, top, right - left + 1, bottom - top + 1};
}

void GifRecorder::StartFile(const PaletteType& palette) {
  started_ = true;
  globalPalette_ = palette;
  stream_.Start(width_, height_, aspect_ ? 8 : 4, GifColours(palette, aspect_, crt_));
}

void GifRecorder::TakeSample(const FrameView& frame, uint64_t labelCs) {
  if (aspect_) {
    NormaliseAspectInto(frame, scratch_);
  } else {
    NormaliseInto(frame, scratch_);
  }
  const Rect full{0, 0, width_, height_};
  if (!started_) {
    StartFile(frame.palette);
    canvas_.swap(scratch_);
    SetPending(full, frame.palette, labelCs);
    return;
  }
  if (frame.palette == currentPalette_) {
    const Rect changed = ChangedRect(scratch_);
    if (changed.Empty()) return;
    WritePending(labelCs);
    canvas_.swap(scratch_);
    SetPending(changed, frame.palette, labelCs, &scratch_);
    return;
  }
  WritePending(labelCs);
  canvas_.swap(scratch_);
  SetPending(full, frame.palette, labelCs);
}

int GifRecorder::UnusedIndex(const Rect& rect, const std::vector<uint8_t>& previous) const {
  std::array<uint64_t, 4> used{};  // bit i: a changed pixel has colour i
  auto note = [&used](uint8_t now, uint8_t before) {
    used[now >> 6] |= static_cast<uint64_t>(now != before) << (now & 63);
  };
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const size_t row = static_cast<size_t>(y) * width_ + static_cast<size_t>(rect.x);
    const uint8_t* now = canvas_.data() + row;
    const uint8_t* before = previous.data() + row;
    int x = 0;
    // Most of a changed rectangle is unchanged: eight equal pixels are passed over at once.
    for (; x + 8 <= rect.width; x += 8) {
      if (std::memcmp(now + x, before + x, 8) == 0) continue;
      for (int i = x; i < x + 8; ++i) note(now[i], before[i]);
    }
    for (; x < rect.width; ++x) note(now[x], before[x]);
  }
  for (int index = 0; index < colours_; ++index) {
    if ((used[static_cast<size_t>(index) >> 6] & (uint64_t{1} << (index & 63))) == 0) return index;
  }
  return -1;
}

void GifRecorder::SetPending(const Rect& rect, const PaletteType& palette, uint64_t startCs,
                             const std::vector<uint8_t>* previous) {
  pending_.rect = rect;
  pending_.palette = palette;
  pending_.localMap = !(palette == globalPalette_);
  pending_.startCs = startCs;
  // A changed pixel may have any of the 16 colours; only an index that none of them uses can
  // stand for the unchanged ones.
  pending_.transparent = previous != nullptr ? UnusedIndex(rect, *previous) : -1;
  pending_.pixels.resize(static_cast<size_t>(rect.width) * rect.height);
  uint8_t* out = pending_.pixels.data();
  for (int y = rect.y; y < rect.y + rect.height; ++y, out += rect.width) {
    const size_t row = static_cast<size_t>(y) * width_ + static_cast<size_t>(rect.x);
    const uint8_t* now = canvas_.data() + row;
    if (pending_.transparent < 0) {
      std::memcpy(out, now, static_cast<size_t>(rect.width));
      continue;
    }
    const uint8_t* before = previous->data() + row;
    const auto transparent = static_cast<uint8_t>(pending_.transparent);
    int x = 0;
    for (; x + 8 <= rect.width; x += 8) {
      if (std::memcmp(now + x, before + x, 8) == 0) {
        std::memset(out + x, transparent, 8);
        continue;
      }
      for (int i = x; i < x + 8; ++i) out[i] = now[i] == before[i] ? transparent : now[i];
    }
    for (; x < rect.width; ++x) out[x] = now[x] == before[x] ? transparent : now[x];
  }
  currentPalette_ = palette;
  hasPending_ = true;
}

void GifRecorder::WritePending(uint64_t untilCs) {
  if (!hasPending_) return;
  hasPending_ = false;
  uint64_t delayCs = untilCs > pending_.startCs ? untilCs - pending_.startCs : 0;
  delayCs = std::max<uint64_t>(delayCs, kMinGifDelayCs);
  const PaletteType* local = pending_.localMap ? &pending_.palette : nullptr;
  WriteImage(pending_.rect, pending_.pixels.data(), local, pending_.transparent,
             std::min(delayCs, kMaxDelayCs));
  // A still picture longer than the delay field holds goes on as one-pixel frames that repeat
  // what is already there.
  for (delayCs -= std::min(delayCs, kMaxDelayCs); delayCs > 0;
       delayCs -= std::min(delayCs, kMaxDelayCs)) {
    const uint8_t corner = canvas_[0];
    WriteImage(Rect{0, 0, 1, 1}, &corner, local, -1,
               std::max(std::min(delayCs, kMaxDelayCs), static_cast<uint64_t>(kMinGifDelayCs)));
  }
}

// The images themselves are compressed by the encoding stage, off this thread.
void GifRecorder::WriteImage(const Rect& rect, const uint8_t* pixels,
                             const PaletteType* localPalette, int transparent, uint64_t delayCs) {
  GifImage image;
  image.shades = aspect_;
  image.crt = crt_;
  image.x = rect.x;
  image.y = rect.y;
  image.width = rect.width;
  image.height = rect.height;
  image.pixels.assign(pixels, pixels + static_cast<size_t>(rect.width) * rect.height);
  image.hasLocalPalette = localPalette != nullptr;
  if (localPalette != nullptr) image.localPalette = *localPalette;
  image.transparent = transparent;
  image.delayCs = static_cast<int>(delayCs);
  stream_.Add(std::move(image));
  ++imagesWritten_;
}

void GifRecorder::Finish(uint64_t endUs) {
  if (finished_) return;
  finished_ = true;
  if (!started_) {
    // No retrace came: the file still holds one black picture for the length of the run.
    PaletteType black;
    StartFile(black);
    canvas_.assign(static_cast<size_t>(width_) * height_, 0);
    SetPending(Rect{0, 0, width_, height_}, black, 0);
  }
  WritePending(endUs / 10000);
  stream_.Finish();
}

}  // namespace lumo::capture
