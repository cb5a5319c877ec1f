// The encoders' set-up. The settings were chosen by looking at frames of the laser lines, the
// fractal web and the random-pixel items: H.264 at CRF 18 keeps one-pixel lines clean, VP9 in
// realtime mode does as well at CRF 24, and FFV1 keeps every pixel. A segment ends at every
// chapter and after five seconds (one for FFV1), and every encoder starts with a keyframe, so each
// segment opens with one; within it the lossy encoders add only their scene cuts, and FFV1 one
// every eight frames so that the lossless file seeks quickly.
#include "host/video/video_codec.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

namespace lumo {

namespace {

constexpr int kLossySegmentSeconds = 5;
constexpr int kLosslessSegmentSeconds = 1;
constexpr int kLosslessKeyframeFrames = 8;
// A video of one short item would otherwise be one segment on one core. Eight pieces made
// laser-line-fantasy (2 s) 14 % larger; a quarter second is the shortest worth its keyframe.
constexpr int kShortLossySeconds = 10;
constexpr int kShortVideoPieces = 8;
constexpr int kShortestPiecesPerSecond = 4;

CodecChoice ChoiceFor(VideoFormat format, VideoChroma chroma) {
  const AVPixelFormat lossy = chroma == VideoChroma::k444 ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
  switch (format) {
    case VideoFormat::Mp4:
      return {"mp4", "libx264", lossy};
    case VideoFormat::WebM:
      return {"webm", "libvpx-vp9", lossy};
    case VideoFormat::Mkv:
      return {"matroska", "ffv1", AV_PIX_FMT_BGR0};
  }
  return {"mp4", "libx264", lossy};
}

// What every codec is told alike: the picture, its time grid and colours, its threads, and bytes
// that do not depend on the library's version.
void DescribePicture(AVCodecContext& codec, const EncoderPlan& plan) {
  codec.width = plan.width;
  codec.height = plan.height;
  codec.pix_fmt = plan.choice.pixelFormat;
  // A whole multiple of the source is stored with pixels that players widen or narrow to 4:3.
  codec.sample_aspect_ratio = AVRational{plan.sampleAspect.across, plan.sampleAspect.down};
  codec.time_base = AVRational{1, plan.tickHz};
  codec.framerate = AVRational{plan.tickHz, 1};
  // The segments place the keyframes; within one the encoders add only their scene cuts.
  codec.gop_size = static_cast<int>(plan.segmentTicks) + 1;
  codec.thread_count = kEncoderThreads;
  codec.flags |= AV_CODEC_FLAG_BITEXACT;
  if (plan.choice.pixelFormat != AV_PIX_FMT_BGR0) {
    codec.colorspace = AVCOL_SPC_SMPTE170M;
    codec.color_primaries = AVCOL_PRI_SMPTE170M;
    codec.color_trc = AVCOL_TRC_SMPTE170M;
    codec.color_range = AVCOL_RANGE_MPEG;
    // Each colour sample is the mean of its two-by-two block: centred between the pixels.
    codec.chroma_sample_location = plan.choice.pixelFormat == AV_PIX_FMT_YUV420P
                                       ? AVCHROMA_LOC_CENTER
                                       : AVCHROMA_LOC_UNSPECIFIED;
  }
  if (plan.globalHeader) codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

// H.264 for flat-colour pixel pictures, within the limits of the level the stream declares.
// Without B-frames and the macroblock tree the show encoded 1.4x faster and 1% smaller. The
// psychovisual options, adaptive quantisation and the deblocking filter all trade a pixel's exact
// colour for texture a photograph has and these pictures lack: without them, and with the colour
// planes six steps finer than the brightness, lost-ellipses at 2560x1400 rose from 30.6 to 38.3 dB
// for 37% more bytes, at the same speed.
void TuneH264(AVCodecContext& codec, const EncoderPlan& plan) {
  av_opt_set(codec.priv_data, "preset", "veryfast", 0);
  av_opt_set(codec.priv_data, "crf", "18", 0);
  codec.level = plan.h264Level;
  // Every segment's encoder models the decoder's buffer on its own, starting it half full, in
  // half the level's buffer: the other half is the slack that the real buffer, which runs on
  // across the joins, keeps over each segment's model.
  const H264RateLimits limits = H264LevelRates(codec.level);
  // One thread: under the buffer limits every kind of x264 thread reads what the others have
  // not yet finished. Slice threads steer each row by the other slices' running estimates, and
  // frame threads plan the buffer from the estimates of the frames still being encoded, so the
  // bytes followed the timing (frame threads without the limits gave the same bytes every run,
  // but the level needs them). Three frames of look-ahead instead of ten: a third less memory.
  codec.thread_count = 1;
  const std::string params =
      "bframes=0:mbtree=0:psy=0:aq-mode=0:no-deblock=1:chroma-qp-offset=-6:rc-lookahead=3" +
      std::string(":vbv-maxrate=") + std::to_string(limits.bitsPerSecond / 1000) +
      ":vbv-bufsize=" + std::to_string(limits.bufferBits / 2000) + ":vbv-init=0.5";
  av_opt_set(codec.priv_data, "x264-params", params.c_str(), 0);
}

// Each codec's own quality and speed settings.
void TuneForFormat(AVCodecContext& codec, const EncoderPlan& plan) {
  switch (plan.format) {
    case VideoFormat::Mp4:
      TuneH264(codec, plan);
      break;
    case VideoFormat::WebM:
      // The realtime mode; the slower modes took eight times as long. Tuned for screen content
      // and without adaptive quantisation, CRF 24 kept lost-ellipses at 36.8 dB (31.5 at CRF 32
      // untuned) in two thirds of the bytes, and no longer rings around dots on black.
      av_opt_set(codec.priv_data, "crf", "24", 0);
      av_opt_set(codec.priv_data, "deadline", "realtime", 0);
      av_opt_set(codec.priv_data, "cpu-used", "8", 0);
      av_opt_set(codec.priv_data, "lag-in-frames", "0", 0);
      av_opt_set(codec.priv_data, "tune-content", "screen", 0);
      av_opt_set_int(codec.priv_data, "aq-mode", 0, 0);
      // Rows of tiles on the encoder's threads: the same bytes for any number of two or more.
      av_opt_set_int(codec.priv_data, "row-mt", 1, 0);
      codec.bit_rate = 0;
      break;
    case VideoFormat::Mkv:
      // FFV1 has no motion, so a keyframe only restarts its adaptive coder: one every eight
      // frames made the random-pixel items 0.06% larger, and a seek decodes at most seven
      // frames past one (a whole second of them took 0.7 s).
      codec.gop_size = kLosslessKeyframeFrames;
      av_opt_set(codec.priv_data, "slices", "12", 0);
      av_opt_set(codec.priv_data, "slicecrc", "1", 0);
      codec.level = 3;
      break;
  }
}

}  // namespace

namespace {

// The library's own words for the last thing that failed on this thread, which say more than
// its error code ("Memory allocation error" behind "Invalid argument").
thread_local std::string lastLibraryError;

void KeepLibraryError(void* /*context*/, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) return;
  char line[256];
  if (std::vsnprintf(line, sizeof line, format, args) < 0) return;
  lastLibraryError = line;
  while (!lastLibraryError.empty() &&
         std::isspace(static_cast<unsigned char>(lastLibraryError.back()))) {
    lastLibraryError.pop_back();
  }
}

}  // namespace

void KeepLibraryErrors() {
  av_log_set_callback(KeepLibraryError);
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

Error AvFailure(const std::string& what, int code) {
  std::string reason = lastLibraryError.empty() ? AvError(code) : lastLibraryError;
  lastLibraryError.clear();
  return Fail(what + ": " + reason);
}

void FormatContextFree::operator()(AVFormatContext* context) const {
  if (context == nullptr) return;
  if (context->pb != nullptr && !(context->oformat->flags & AVFMT_NOFILE)) {
    avio_closep(&context->pb);
  }
  avformat_free_context(context);
}

EncoderPlan PlanFor(const VideoSettings& settings) {
  EncoderPlan plan;
  plan.format = *VideoFormatFor(settings.path);
  plan.choice = ChoiceFor(plan.format, settings.chroma);
  plan.width = settings.width;
  plan.height = settings.height;
  plan.sampleAspect =
      settings.sampleAspect.value_or(SampleAspectOf(settings.width, settings.height));
  plan.tickHz = settings.fps > 0 ? settings.fps : settings.refreshHz;
  plan.h264Level =
      settings.h264Level > 0 ? settings.h264Level : H264Level(plan.width, plan.height, plan.tickHz);
  const int segmentSeconds =
      plan.format == VideoFormat::Mkv ? kLosslessSegmentSeconds : kLossySegmentSeconds;
  plan.segmentTicks = static_cast<int64_t>(plan.tickHz) * segmentSeconds;
  plan.shortVideoTicks = plan.format == VideoFormat::Mkv
                             ? plan.segmentTicks
                             : static_cast<int64_t>(plan.tickHz) * kShortLossySeconds;
  plan.shortVideoPieces = kShortVideoPieces;
  plan.shortestPieceTicks = std::max<int64_t>(1, plan.tickHz / kShortestPiecesPerSecond);
  return plan;
}

Result<CodecPtr> OpenEncoder(const EncoderPlan& plan) {
  const AVCodec* found = avcodec_find_encoder_by_name(plan.choice.codec);
  if (found == nullptr) {
    return AvFailure(std::string("no encoder ") + plan.choice.codec, AVERROR(ENOSYS));
  }
  CodecPtr codec(avcodec_alloc_context3(found));
  if (!codec) return AvFailure("cannot make the encoder", AVERROR(ENOMEM));
  DescribePicture(*codec, plan);
  TuneForFormat(*codec, plan);
  const int code = avcodec_open2(codec.get(), found, nullptr);
  if (code < 0) return AvFailure("cannot start the encoder", code);
  return codec;
}

}  // namespace lumo
