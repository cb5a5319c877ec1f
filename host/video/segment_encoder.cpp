// One worker's encoder for one segment. A change redraws only the output rows its screen rows
// reach, in whole two-row blocks so the shared colour samples of 4:2:0 stay right; a new palette
// or picture size redraws everything. The colours are converted with the SMPTE 170M matrix at
// limited range, which is what the file says it holds.
#include "host/video/segment_encoder.h"

#include <algorithm>
#include <cstring>

#include "host/scaler.h"
#include "host/video/frame_delta.h"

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

// One row of one plane. The pictures are flat colour widened whole, so most pixels repeat the one
// before and keep its value (a sixth of the whole-show MP4's CPU went here before).
void ConvertPlaneRow(const uint32_t* in, uint8_t* out, size_t width, int plane) {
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

}  // namespace

Status SegmentEncoder::Open(const EncoderPlan& plan, const MonitorChoice& monitor) {
  plan_ = plan;
  scaler_.Choose(monitor);
  Result<CodecPtr> opened = OpenEncoder(plan);
  if (!opened) return Fail(opened.error());
  codec_ = std::move(opened).value();
  frame_.reset(av_frame_alloc());
  packet_.reset(av_packet_alloc());
  if (!frame_ || !packet_) return Fail("out of memory");
  frame_->format = codec_->pix_fmt;
  frame_->width = codec_->width;
  frame_->height = codec_->height;
  const int code = av_frame_get_buffer(frame_.get(), 0);
  if (code < 0) return AvFailure("no frame buffer", code);
  argb_.assign(static_cast<size_t>(plan.width) * static_cast<size_t>(plan.height), 0);
  return {};
}

Status SegmentEncoder::Encode(const FrameChange& change, const PacketSink& sink) {
  const bool resized = change.width != width_ || change.height != height_;
  if (resized) {
    scaler_.Resize(change.width, change.height, plan_.width, plan_.height);
    width_ = change.width;
    height_ = change.height;
    screen_.assign(static_cast<size_t>(change.width) * static_cast<size_t>(change.height), 0);
  }
  const bool recolour = resized || !(change.palette == palette_);
  palette_ = change.palette;
  if (change.rowCount > 0 &&
      !ApplyFrameDelta(
          change.packed,
          screen_.data() + static_cast<size_t>(change.firstRow) * static_cast<size_t>(change.width),
          static_cast<size_t>(change.rowCount) * static_cast<size_t>(change.width))) {
    return AvFailure("a frame was damaged on its way to the encoder", AVERROR_BUG);
  }
  int code = av_frame_make_writable(frame_.get());
  if (code < 0) return AvFailure("no frame buffer", code);
  DrawRows(change, recolour);
  frame_->pts = change.tick;
  code = avcodec_send_frame(codec_.get(), frame_.get());
  if (code < 0) return AvFailure("encoding failed", code);
  return Drain(sink);
}

Status SegmentEncoder::Flush(const PacketSink& sink) {
  const int code = avcodec_send_frame(codec_.get(), nullptr);
  if (code < 0) return AvFailure("flushing the encoder failed", code);
  return Drain(sink);
}

// Scales and converts the output rows the change reaches, or all of them after a recolouring.
void SegmentEncoder::DrawRows(const FrameChange& change, bool recolour) {
  RowSpan reached{0, plan_.height};
  if (!recolour) {
    reached = change.rowCount > 0
                  ? scaler_.OutputRowsOf(change.firstRow, change.firstRow + change.rowCount - 1)
                  : RowSpan{};
  }
  if (reached.count <= 0) return;
  const int top = reached.first & ~1;  // whole two-row blocks of colour
  const int bottom = std::min((reached.first + reached.count - 1) | 1, plan_.height - 1);
  const FrameView view{screen_.data(), width_, height_, palette_};
  const auto pitch = static_cast<size_t>(plan_.width);
  scaler_.ScaleRows(view, RowSpan{top, bottom - top + 1},
                    argb_.data() + static_cast<size_t>(top) * pitch, pitch);
  ConvertRows(top, bottom);
}

// Puts output rows top..bottom of `argb_` into the frame: copied for RGB, or as Y for each pixel
// and Cb, Cr for each pixel or each two-by-two block (limited range, the SMPTE 170M matrix).
void SegmentEncoder::ConvertRows(int top, int bottom) {
  AVFrame* frame = frame_.get();
  const auto width = static_cast<size_t>(plan_.width);
  if (plan_.choice.pixelFormat == AV_PIX_FMT_BGR0) {
    for (int row = top; row <= bottom; ++row) {
      std::memcpy(frame->data[0] + static_cast<ptrdiff_t>(row) * frame->linesize[0],
                  argb_.data() + static_cast<size_t>(row) * width, width * 4);
    }
    return;
  }
  const bool full = plan_.choice.pixelFormat == AV_PIX_FMT_YUV444P;
  const int planes = full ? 3 : 1;
  for (int row = top; row <= bottom; ++row) {
    const uint32_t* in = argb_.data() + static_cast<size_t>(row) * width;
    const bool repeated = row > top && std::memcmp(in, in - width, width * 4) == 0;
    for (int plane = 0; plane < planes; ++plane) {
      uint8_t* out = frame->data[plane] + static_cast<ptrdiff_t>(row) * frame->linesize[plane];
      if (repeated) {
        std::memcpy(out, out - frame->linesize[plane], width);
      } else {
        ConvertPlaneRow(in, out, width, plane);
      }
    }
  }
  if (full) return;
  for (int row = top / 2; row <= bottom / 2; ++row) {
    const uint32_t* upper = argb_.data() + static_cast<size_t>(2 * row) * width;
    AverageColourRow(upper, upper + width,
                     frame->data[1] + static_cast<ptrdiff_t>(row) * frame->linesize[1],
                     frame->data[2] + static_cast<ptrdiff_t>(row) * frame->linesize[2], width / 2);
  }
}

// Hands on every packet the codec has ready.
Status SegmentEncoder::Drain(const PacketSink& sink) {
  while (true) {
    const int code = avcodec_receive_packet(codec_.get(), packet_.get());
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return {};
    if (code < 0) return AvFailure("encoding failed", code);
    // A copy of just the bytes: some encoders hand out packets in buffers sized for the worst
    // frame (FFV1's are megabytes), which would make the waiting segments hundreds of times
    // larger than their data.
    PacketPtr packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), packet_->size) < 0) {
      av_packet_unref(packet_.get());
      return AvFailure("out of memory", AVERROR(ENOMEM));
    }
    std::memcpy(packet->data, packet_->data, static_cast<size_t>(packet_->size));
    av_packet_copy_props(packet.get(), packet_.get());
    av_packet_unref(packet_.get());
    sink(std::move(packet));
  }
}

}  // namespace lumo
