// The encoders' set-up in the video module: the muxer, codec and pixel format each kind of file
// gets, the plan every encoder of one file is opened with, and the opening itself, with the
// settings chosen for each codec. Beside them, small owners of FFmpeg's handles and its error
// sentences, which the pool and the muxer share.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <memory>
#include <string>

#include "host/video/video_recorder.h"
#include "host/video_format.h"
#include "pc/result.h"

namespace lumo {

// FFmpeg's words for an error code.
std::string AvError(int code);
// What failed and FFmpeg's reason for it, as one sentence: the library's last error message on
// this thread, or the code's words.
Error AvFailure(const std::string& what, int code);
// Keeps the libraries' error messages for AvFailure instead of printing them, so that a failure
// is one line.
void KeepLibraryErrors();

struct FormatContextFree {
  void operator()(AVFormatContext* context) const;  // closes its file first, if it opened one
};
struct CodecContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// The container and the codec of a kind of file, and the pixels the codec takes.
struct CodecChoice {
  const char* muxer;
  const char* codec;
  AVPixelFormat pixelFormat;
};

// How every encoder of one file is opened: all of them alike, so the segments join seamlessly.
struct EncoderPlan {
  VideoFormat format = VideoFormat::Mp4;
  CodecChoice choice{};
  int width = 0;  // the output picture
  int height = 0;
  SampleAspect sampleAspect;   // the shape of one stored pixel
  int h264Level = 0;           // the level an H.264 stream declares and keeps to
  int tickHz = 70;             // the frames' time grid: the retraces, or the constant rate
  int64_t segmentTicks = 350;  // a segment is cut after this many ticks at the latest
  // A video that ends within its first shortVideoTicks has each segment cut into pieces at least
  // its duration over shortVideoPieces long, and shortestPieceTicks, so that it is encoded on
  // that many cores; 1 piece never cuts it.
  int64_t shortVideoTicks = 700;
  int shortVideoPieces = 1;
  int64_t shortestPieceTicks = 1;
  bool globalHeader = false;  // the container keeps the codec's header apart from the frames
};

// The plan for the file `settings` describe, whose path names a known format. The container
// decides globalHeader once it is made.
EncoderPlan PlanFor(const VideoSettings& settings);

// The threads of each VP9 and FFV1 encoder (x264 keeps one). A fixed number, never the cores,
// so that no codec's bytes can follow the machine.
inline constexpr int kEncoderThreads = 4;

// An encoder opened by the plan, or the sentence saying why it could not be.
Result<CodecPtr> OpenEncoder(const EncoderPlan& plan);

}  // namespace lumo
