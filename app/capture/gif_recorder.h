// An animated GIF of the emulated monitor, written through giflib as the run goes.
//
// Frames are sampled from the retraces at a fixed rate on a grid of emulated time, so every
// frame's delay is the exact distance between two grid points and the delays add up to the run's
// length. A frame whose palette differs from the one before is written whole, with a local colour
// map when it differs from the global one; otherwise only the rectangle that changed is written,
// with the pixels that stayed the same made transparent, and a frame that changed nothing just
// lengthens the delay of the one before. Frames of another
// size than 640x350 (the 640x200 mode) are stretched to it, as a monitor showed them. At 4:3 the
// picture is 640x480 through the sharp scaler's rows; its blended rows take one of two in-between
// shades of each pair of colours, so a 256-entry colour map holds every pixel exactly enough.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/capture/gif_encoder.h"
#include "app/capture/gif_stream.h"
#include "host/monitor.h"
#include "host/scaler.h"
#include "kernel/graphics.h"

namespace lumo::capture {

inline constexpr int kGifWidth = 640;
inline constexpr int kGifHeight = 350;
inline constexpr int kAspectGifHeight = 480;
// Browsers slow down frames shorter than this, so the frame rate is capped to keep every delay
// at or above it.
inline constexpr int kMinGifDelayCs = 2;
inline constexpr int kMaxGifFps = 100 / kMinGifDelayCs;

class GifRecorder {
 public:
  // Receives the encoded bytes in order; returns false when they could not be stored.
  using ByteWriter = std::function<bool(const uint8_t* bytes, size_t size)>;

  // With `aspect` the picture is 640x480, as a 4:3 monitor showed it.
  GifRecorder(ByteWriter writer, int fps, bool aspect = false);
  // The monitor of a 4:3 recording (sharp unless told); before the first frame.
  void SetMonitor(const MonitorChoice& monitor);
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;

  // Called at every retrace; takes a frame when the time has reached the next sample point.
  void OnRetrace(const FrameView& frame, uint64_t emulatedUs);
  // Writes the last frame, lasting until endUs, and the trailer. Nothing is written after it.
  void Finish(uint64_t endUs);

  // Images written so far (a pending frame counts once written, by the next change or Finish).
  int ImagesWritten() const { return imagesWritten_; }
  // False once giflib or the writer reported an error.
  bool Good() const { return stream_.Good(); }

 private:
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
  };
  struct PendingImage {
    Rect rect;
    std::vector<uint8_t> pixels;  // rect.width x rect.height indices
    bool localMap = false;
    int transparent = -1;  // the index that stands for "unchanged", or -1
    PaletteType palette;
    uint64_t startCs = 0;
  };

  void NormaliseAspectInto(const FrameView& frame, std::vector<uint8_t>& out);
  uint64_t SampleMicros(uint64_t index) const;
  void NormaliseInto(const FrameView& frame, std::vector<uint8_t>& out) const;
  Rect ChangedRect(const std::vector<uint8_t>& next) const;
  void StartFile(const PaletteType& palette);
  void TakeSample(const FrameView& frame, uint64_t labelCs);
  // Takes the rectangle of the new picture in canvas_; with `previous`, pixels that did not change
  // become a transparent index so that long runs of them compress to almost nothing.
  void SetPending(const Rect& rect, const PaletteType& palette, uint64_t startCs,
                  const std::vector<uint8_t>* previous = nullptr);
  int UnusedIndex(const Rect& rect, const std::vector<uint8_t>& previous) const;
  void WritePending(uint64_t untilCs);
  void WriteImage(const Rect& rect, const uint8_t* pixels, const PaletteType* localPalette,
                  int transparent, uint64_t delayCs);

  GifStream stream_;
  int fps_;
  bool aspect_;
  bool crt_ = false;  // a 4:3 recording in the crt monitor's colours and rows
  CrtTube tube_ = CrtTube::Vga;
  int width_ = kGifWidth;
  int height_ = kGifHeight;
  int colours_ = 16;            // entries of every colour map
  std::vector<AxisStep> rows_;  // the 4:3 rows of the last source height
  int rowsFor_ = 0;
  bool started_ = false;
  bool finished_ = false;
  int imagesWritten_ = 0;
  uint64_t nextSample_ = 0;
  PaletteType globalPalette_;
  PaletteType currentPalette_;
  std::vector<uint8_t> canvas_;  // the picture after every frame so far, the pending one included
  std::vector<uint8_t> scratch_;
  bool hasPending_ = false;
  PendingImage pending_;
};

}  // namespace lumo::capture
