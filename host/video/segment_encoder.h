// One worker's encoder for the segment it took, in the video module. It keeps its own copy of the
// emulated screen, rebuilt from the packed changes the show's thread queued, draws the output rows
// those changes reach through the monitor's scaler, converts them to the codec's pixels and runs
// the frame through a codec of its own, handing on every packet it makes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/monitor.h"
#include "host/video/video_codec.h"
#include "kernel/graphics.h"
#include "pc/result.h"

namespace lumo {

// One frame as the show's thread hands it over: the band of screen rows that differ from the
// segment's frame before it (all rows for a segment's first frame), as a packed change.
struct FrameChange {
  int64_t tick = 0;
  int width = 0, height = 0;
  PaletteType palette;
  PixelKind kind = PixelKind::PaletteIndex;
  int firstRow = 0;
  int rowCount = 0;
  std::vector<uint8_t> packed;
};

class SegmentEncoder {
 public:
  // Takes each packet the codec makes, in order.
  using PacketSink = std::function<void(PacketPtr packet)>;

  // Opens the codec by the plan and prepares the pictures, drawn with `monitor`.
  Status Open(const EncoderPlan& plan, const MonitorChoice& monitor);
  // Applies one change to the screen and encodes the frame it makes.
  Status Encode(const FrameChange& change, const PacketSink& sink);
  // Applies one change to the screen only: a frame before the first this encoder is to encode,
  // when it encodes a piece of a segment. The next frame encoded is drawn whole.
  Status Skip(const FrameChange& change);
  // Ends the segment: the codec gives up the frames it still holds.
  Status Flush(const PacketSink& sink);

 private:
  Status ApplyChange(const FrameChange& change);
  void DrawRows(const FrameChange& change, bool whole);
  void ConvertRows(int top, int bottom);
  Status Drain(const PacketSink& sink);

  EncoderPlan plan_;
  CodecPtr codec_;
  FramePtr frame_;
  PacketPtr packet_;
  MonitorScaler scaler_;
  std::vector<uint8_t> screen_;  // the emulated screen as the changes so far left it
  int width_ = 0, height_ = 0;
  PaletteType palette_;
  PixelKind kind_ = PixelKind::PaletteIndex;
  bool drawWhole_ = true;       // the output picture does not yet show the screen as it is
  std::vector<uint32_t> argb_;  // the output picture before conversion
};

}  // namespace lumo
