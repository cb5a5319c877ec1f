// One worker's encoder for one segment. A change redraws only the output rows its screen rows
// reach, in whole two-row blocks so the shared colour samples of 4:2:0 stay right; a new palette,
// picture size or kind of pixels redraws everything. The colours are converted with the SMPTE
// 170M matrix at limited range, which is what the file says it holds.
#include "host/video/segment_encoder.h"

#include <algorithm>
#include <cstring>

#include "host/scaler.h"
#include "host/video/frame_delta.h"
#include "host/video/yuv_rows.h"

namespace lumo {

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
  if (Status applied = ApplyChange(change); !applied) return applied;
  int code = av_frame_make_writable(frame_.get());
  if (code < 0) return AvFailure("no frame buffer", code);
  DrawRows(change, drawWhole_);
  drawWhole_ = false;
  frame_->pts = change.tick;
  code = avcodec_send_frame(codec_.get(), frame_.get());
  if (code < 0) return AvFailure("encoding failed", code);
  return Drain(sink);
}

Status SegmentEncoder::Skip(const FrameChange& change) {
  drawWhole_ = true;
  return ApplyChange(change);
}

// Brings the screen up to the change; a new palette or picture size means drawing it whole, and
// pixels of another kind are another picture too: the screen starts again from zeros.
Status SegmentEncoder::ApplyChange(const FrameChange& change) {
  const bool resized = change.width != width_ || change.height != height_ || change.kind != kind_;
  if (resized) {
    scaler_.Resize(change.width, change.height, plan_.width, plan_.height);
    width_ = change.width;
    height_ = change.height;
    kind_ = change.kind;
    screen_.assign(static_cast<size_t>(change.width) * static_cast<size_t>(change.height), 0);
  }
  if (resized || !(change.palette == palette_)) drawWhole_ = true;
  palette_ = change.palette;
  if (change.rowCount > 0 &&
      !ApplyFrameDelta(
          change.packed,
          screen_.data() + static_cast<size_t>(change.firstRow) * static_cast<size_t>(change.width),
          static_cast<size_t>(change.rowCount) * static_cast<size_t>(change.width), kind_)) {
    return AvFailure("a frame was damaged on its way to the encoder", AVERROR_BUG);
  }
  return {};
}

Status SegmentEncoder::Flush(const PacketSink& sink) {
  const int code = avcodec_send_frame(codec_.get(), nullptr);
  if (code < 0) return AvFailure("flushing the encoder failed", code);
  return Drain(sink);
}

// Scales and converts the output rows the change reaches, or all of them when drawn whole.
void SegmentEncoder::DrawRows(const FrameChange& change, bool whole) {
  RowSpan reached{0, plan_.height};
  if (!whole) {
    reached = change.rowCount > 0
                  ? scaler_.OutputRowsOf(change.firstRow, change.firstRow + change.rowCount - 1)
                  : RowSpan{};
  }
  if (reached.count <= 0) return;
  const int top = reached.first & ~1;  // whole two-row blocks of colour
  const int bottom = std::min((reached.first + reached.count - 1) | 1, plan_.height - 1);
  const FrameView view{screen_.data(), width_, height_, palette_, kind_};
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
