// The encoder behind VideoRecorder: FFmpeg's send-frame / receive-packet loop, each C handle held
// by a small owner. Settings were chosen by looking at frames of the laser lines, the fractal web
// and the random-pixel items: H.264 at CRF 18 keeps one-pixel lines clean where the 4:2:0 colour
// planes halve their resolution, VP9 in realtime mode does as well at CRF 32, and FFV1 keeps
// every pixel. Time stamps count retraces, so every frame lies on the monitor's refresh grid.
//
// One frame buffer is kept up to date: a picture redoes only the output rows its changed screen
// rows reach (scaling and the conversion to 4:2:0 both), and a second thread hands the frames to
// the encoder, so that the next picture is prepared while the encoder takes this one in.
#include "host/video/video_recorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstring>

#include "host/scaler.h"

namespace lumo {

namespace {

constexpr size_t kQueueLimit = 8;      // frames of 224 KB waiting for the encoder at most
constexpr int kBands = 4;              // threads that scale and convert one picture
constexpr int kMinBlocksPerBand = 32;  // two-row blocks; fewer are not worth a thread

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct FormatContextFree {
  void operator()(AVFormatContext* context) const {
    if (context == nullptr) return;
    if (context->pb != nullptr && !(context->oformat->flags & AVFMT_NOFILE)) {
      avio_closep(&context->pb);
    }
    avformat_free_context(context);
  }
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

struct Choice {
  const char* muxer;
  const char* codec;
  AVPixelFormat pixelFormat;
};

Choice ChoiceFor(VideoFormat format) {
  switch (format) {
    case VideoFormat::Mp4:
      return {"mp4", "libx264", AV_PIX_FMT_YUV420P};
    case VideoFormat::WebM:
      return {"webm", "libvpx-vp9", AV_PIX_FMT_YUV420P};
    case VideoFormat::Mkv:
      return {"matroska", "ffv1", AV_PIX_FMT_BGR0};
  }
  return {"mp4", "libx264", AV_PIX_FMT_YUV420P};
}

void SetEncoderOptions(VideoFormat format, AVCodecContext* codec) {
  switch (format) {
    case VideoFormat::Mp4:
      av_opt_set(codec->priv_data, "preset", "veryfast", 0);
      av_opt_set(codec->priv_data, "crf", "18", 0);
      // The lookahead's B-frame and macroblock-tree passes run on one thread and held the whole
      // encoder to it; without them the show encodes 1.4x faster and 1% smaller, and frames of
      // the random-pixel items, the laser lines and the fractal web look the same.
      av_opt_set(codec->priv_data, "x264-params", "bframes=0:mbtree=0", 0);
      break;
    case VideoFormat::WebM:
      // In the encoder's realtime mode, 32 looks the same as 24 on the random-pixel items and the
      // laser lines, at three quarters of the bytes; its slower modes took eight times as long.
      av_opt_set(codec->priv_data, "crf", "32", 0);
      av_opt_set(codec->priv_data, "deadline", "realtime", 0);
      av_opt_set(codec->priv_data, "cpu-used", "8", 0);
      av_opt_set(codec->priv_data, "row-mt", "1", 0);
      codec->bit_rate = 0;
      break;
    case VideoFormat::Mkv:
      av_opt_set(codec->priv_data, "slices", "12", 0);
      av_opt_set(codec->priv_data, "slicecrc", "1", 0);
      codec->level = 3;
      break;
  }
}

}  // namespace

// Everything the encoding thread owns. Only that thread touches it after Open.
struct VideoRecorder::Encoder {
  VideoFormat format = VideoFormat::Mp4;
  std::unique_ptr<AVFormatContext, FormatContextFree> container;
  std::unique_ptr<AVCodecContext, CodecContextFree> codec;
  AVStream* stream = nullptr;
  std::unique_ptr<AVFrame, FrameFree> frame;
  std::unique_ptr<AVPacket, PacketFree> packet;
  MonitorScaler scaler;  // for OutputRowsOf; each band scales with its own
  std::array<MonitorScaler, kBands> bandScalers;
  int sourceWidth = 0, sourceHeight = 0;
  std::vector<uint32_t> argb;
  Picture shown;  // the picture in `frame`, so the next one redoes only the rows that changed
  bool haveShown = false;
  std::string error;  // the first failure of the converting side; later frames are dropped
  int64_t lastPts = -1;

  // The second stage: frames ready for the encoder, which their own thread sends, so that scaling
  // the next picture overlaps with the encoder taking this one in.
  std::mutex readyMutex;
  std::condition_variable readyChanged;
  std::deque<std::unique_ptr<AVFrame, FrameFree>> ready;
  bool readyClosing = false;
  std::thread sender;
  std::string sendError;  // the sender's first failure, read once it has stopped
  std::atomic<bool> sendFailed{false};

  bool Fail(const std::string& what, int code) {
    if (error.empty()) error = what + ": " + AvError(code);
    return false;
  }

  bool Open(const VideoSettings& settings) {
    const VideoFormat chosen = *VideoFormatFor(settings.path);
    format = chosen;
    const Choice choice = ChoiceFor(chosen);
    AVFormatContext* rawContainer = nullptr;
    int code =
        avformat_alloc_output_context2(&rawContainer, nullptr, choice.muxer, settings.path.c_str());
    container.reset(rawContainer);
    if (code < 0) return Fail("cannot make the container", code);
    const AVCodec* found = avcodec_find_encoder_by_name(choice.codec);
    if (found == nullptr) return Fail(std::string("no encoder ") + choice.codec, AVERROR(ENOSYS));
    codec.reset(avcodec_alloc_context3(found));
    if (!codec) return Fail("cannot make the encoder", AVERROR(ENOMEM));
    codec->width = settings.width;
    codec->height = settings.height;
    codec->pix_fmt = choice.pixelFormat;
    codec->time_base = AVRational{1, settings.refreshHz};
    codec->framerate = AVRational{settings.refreshHz, 1};
    codec->gop_size = settings.refreshHz * 10;
    codec->thread_count = 0;
    if (choice.pixelFormat == AV_PIX_FMT_YUV420P) {
      codec->colorspace = AVCOL_SPC_SMPTE170M;
      codec->color_primaries = AVCOL_PRI_SMPTE170M;
      codec->color_trc = AVCOL_TRC_SMPTE170M;
      codec->color_range = AVCOL_RANGE_MPEG;
    }
    if (container->oformat->flags & AVFMT_GLOBALHEADER) {
      codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    SetEncoderOptions(chosen, codec.get());
    if ((code = avcodec_open2(codec.get(), found, nullptr)) < 0) {
      return Fail("cannot start the encoder", code);
    }
    stream = avformat_new_stream(container.get(), nullptr);
    if (stream == nullptr) return Fail("cannot add the stream", AVERROR(ENOMEM));
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
    if ((code = avcodec_parameters_from_context(stream->codecpar, codec.get())) < 0) {
      return Fail("cannot describe the stream", code);
    }
    if ((code = avio_open(&container->pb, settings.path.c_str(), AVIO_FLAG_WRITE)) < 0) {
      return Fail("cannot write " + settings.path, code);
    }
    if ((code = avformat_write_header(container.get(), nullptr)) < 0) {
      return Fail("cannot write the header", code);
    }
    frame.reset(av_frame_alloc());
    packet.reset(av_packet_alloc());
    if (!frame || !packet) return Fail("out of memory", AVERROR(ENOMEM));
    frame->format = codec->pix_fmt;
    frame->width = codec->width;
    frame->height = codec->height;
    if ((code = av_frame_get_buffer(frame.get(), 0)) < 0) return Fail("no frame buffer", code);
    argb.assign(static_cast<size_t>(settings.width) * static_cast<size_t>(settings.height), 0);
    return true;
  }

  // The screen rows that differ from the picture already in the frame; false when none do.
  bool ChangedSourceRows(const Picture& picture, int& top, int& bottom) const {
    top = 0;
    bottom = picture.height - 1;
    if (!haveShown || shown.width != picture.width || shown.height != picture.height ||
        !(shown.palette == picture.palette)) {
      return true;
    }
    const auto width = static_cast<size_t>(picture.width);
    auto same = [&](int y) {
      const size_t at = static_cast<size_t>(y) * width;
      return std::memcmp(picture.pixels.data() + at, shown.pixels.data() + at, width) == 0;
    };
    while (top <= bottom && same(top)) ++top;
    while (bottom >= top && same(bottom)) --bottom;
    return top <= bottom;
  }

  // Puts output rows top..bottom of `argb` into the frame: copied for RGB, or as Y for each pixel
  // and Cb, Cr for each two-by-two block (limited range, the SMPTE 170M matrix).
  void ConvertRows(int top, int bottom) {
    const auto width = static_cast<size_t>(codec->width);
    if (codec->pix_fmt == AV_PIX_FMT_BGR0) {
      for (int row = top; row <= bottom; ++row) {
        std::memcpy(frame->data[0] + static_cast<ptrdiff_t>(row) * frame->linesize[0],
                    argb.data() + static_cast<size_t>(row) * width, width * 4);
      }
      return;
    }
    for (int row = top; row <= bottom; ++row) {
      const uint32_t* in = argb.data() + static_cast<size_t>(row) * width;
      uint8_t* luma = frame->data[0] + static_cast<ptrdiff_t>(row) * frame->linesize[0];
      for (size_t x = 0; x < width; ++x) {
        const int r = static_cast<int>((in[x] >> 16) & 0xFF);
        const int g = static_cast<int>((in[x] >> 8) & 0xFF);
        const int b = static_cast<int>(in[x] & 0xFF);
        luma[x] = static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
      }
    }
    for (int row = top / 2; row <= bottom / 2; ++row) {
      const uint32_t* upper = argb.data() + static_cast<size_t>(2 * row) * width;
      const uint32_t* lower = upper + width;
      uint8_t* cb = frame->data[1] + static_cast<ptrdiff_t>(row) * frame->linesize[1];
      uint8_t* cr = frame->data[2] + static_cast<ptrdiff_t>(row) * frame->linesize[2];
      for (size_t x = 0; x < width / 2; ++x) {
        int r = 0, g = 0, b = 0;
        for (const uint32_t pixel :
             {upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]}) {
          r += static_cast<int>((pixel >> 16) & 0xFF);
          g += static_cast<int>((pixel >> 8) & 0xFF);
          b += static_cast<int>(pixel & 0xFF);
        }
        // Sums of four pixels: the shift takes the average along with the matrix's scale.
        cb[x] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
        cr[x] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
      }
    }
  }

  bool SendFail(const std::string& what, int code) {
    if (sendError.empty()) sendError = what + ": " + AvError(code);
    sendFailed = true;
    return false;
  }

  // Moves every packet the encoder has ready into the file.
  bool Drain() {
    while (true) {
      const int code = avcodec_receive_packet(codec.get(), packet.get());
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
      if (code < 0) return SendFail("encoding failed", code);
      av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      const int written = av_interleaved_write_frame(container.get(), packet.get());
      if (written < 0) return SendFail("writing the video failed", written);
    }
  }

  // Gives the sender a new reference to the frame; the next picture's av_frame_make_writable
  // copies the buffer if the encoder has not let go of it by then.
  bool HandOver() {
    std::unique_ptr<AVFrame, FrameFree> copy(av_frame_clone(frame.get()));
    if (!copy) return Fail("out of memory", AVERROR(ENOMEM));
    std::unique_lock lock(readyMutex);
    readyChanged.wait(lock, [this] { return ready.size() < kQueueLimit; });
    ready.push_back(std::move(copy));
    readyChanged.notify_all();
    return true;
  }

  void SendLoop() {
    while (true) {
      std::unique_ptr<AVFrame, FrameFree> next;
      {
        std::unique_lock lock(readyMutex);
        readyChanged.wait(lock, [this] { return !ready.empty() || readyClosing; });
        if (ready.empty()) return;
        next = std::move(ready.front());
        ready.pop_front();
        readyChanged.notify_all();
      }
      if (sendFailed) continue;
      const int code = avcodec_send_frame(codec.get(), next.get());
      if (code < 0) {
        SendFail("encoding failed", code);
        continue;
      }
      Drain();
    }
  }

  void StartSender() {
    sender = std::thread([this] { SendLoop(); });
  }

  void StopSender() {
    if (!sender.joinable()) return;
    {
      std::lock_guard lock(readyMutex);
      readyClosing = true;
    }
    readyChanged.notify_all();
    sender.join();
  }

  // Scales and converts output rows top..bottom (whole two-row blocks), split into bands of their
  // own threads when there are many: the random-pixel items change every row of every frame.
  void PrepareRows(const Picture& picture, int top, int bottom) {
    const FrameView view{picture.pixels.data(), picture.width, picture.height, picture.palette};
    const auto pitch = static_cast<size_t>(codec->width);
    const int blocks = (bottom - top + 1) / 2;
    const int bands = std::clamp(blocks / kMinBlocksPerBand, 1, kBands);
    auto band = [&](int index) {
      const int first = top + 2 * (blocks * index / bands);
      const int last = top + 2 * (blocks * (index + 1) / bands) - 1;
      bandScalers[static_cast<size_t>(index)].ScaleRows(view, RowSpan{first, last - first + 1},
                                                        argb.data() + first * pitch, pitch);
      ConvertRows(first, last);
    };
    std::array<std::thread, kBands> helpers;
    for (int index = 1; index < bands; ++index) {
      helpers[static_cast<size_t>(index)] = std::thread(band, index);
    }
    band(0);
    for (int index = 1; index < bands; ++index) helpers[static_cast<size_t>(index)].join();
  }

  bool Encode(const Picture& picture) {
    if (!error.empty() || sendFailed || picture.retrace <= lastPts) return false;
    if (picture.width != sourceWidth || picture.height != sourceHeight) {
      scaler.Resize(picture.width, picture.height, codec->width, codec->height);
      for (MonitorScaler& band : bandScalers) {
        band.Resize(picture.width, picture.height, codec->width, codec->height);
      }
      sourceWidth = picture.width;
      sourceHeight = picture.height;
    }
    // A frame the encoder still holds is copied, contents and all, before it is changed.
    int code = av_frame_make_writable(frame.get());
    if (code < 0) return Fail("no frame buffer", code);
    int sourceTop = 0, sourceBottom = 0;
    if (ChangedSourceRows(picture, sourceTop, sourceBottom)) {
      const RowSpan reached = scaler.OutputRowsOf(sourceTop, sourceBottom);
      if (reached.count > 0) {
        const int top = reached.first & ~1;  // whole two-row blocks of colour
        const int bottom = std::min((reached.first + reached.count - 1) | 1, codec->height - 1);
        PrepareRows(picture, top, bottom);
      }
    }
    shown = picture;
    haveShown = true;
    frame->pts = picture.retrace;
    lastPts = picture.retrace;
    return HandOver();
  }

  bool Close() {
    StopSender();
    if (error.empty()) error = sendError;
    if (codec && avcodec_is_open(codec.get()) && error.empty()) {
      const int code = avcodec_send_frame(codec.get(), nullptr);
      if (code < 0) SendFail("flushing the encoder failed", code);
      Drain();
      error = sendError;
    }
    if (container && container->pb != nullptr && stream != nullptr && error.empty()) {
      const int code = av_write_trailer(container.get());
      if (code < 0) Fail("writing the index failed", code);
    }
    if (container && container->pb != nullptr) {
      const int code = avio_closep(&container->pb);
      if (code < 0) Fail("closing the video failed", code);
    }
    return error.empty();
  }
};

VideoRecorder::VideoRecorder() = default;

VideoRecorder::~VideoRecorder() {
  std::string ignored;
  if (IsOpen()) Finish(0, ignored);
}

bool VideoRecorder::Open(const VideoSettings& settings, std::string& error) {
  if (!VideoFormatFor(settings.path)) {
    error = settings.path + ": the name must end in .mp4, .webm or .mkv";
    return false;
  }
  av_log_set_level(AV_LOG_ERROR);
  settings_ = settings;
  auto encoder = std::make_unique<Encoder>();
  encoder->scaler.Choose(monitor_);
  for (MonitorScaler& band : encoder->bandScalers) band.Choose(monitor_);
  if (!encoder->Open(settings)) {
    error = encoder->error;
    encoder->Close();
    return false;
  }
  encoder_ = std::move(encoder);
  closing_ = false;
  encoder_->StartSender();
  worker_ = std::thread([this] { EncodeLoop(); });
  return true;
}

bool VideoRecorder::IsOpen() const {
  return worker_.joinable();
}

int64_t VideoRecorder::RetraceIndex(uint64_t emulatedUs) const {
  // The clock's retrace times are whole microseconds cut from index / refresh seconds.
  return static_cast<int64_t>((emulatedUs * static_cast<uint64_t>(settings_.refreshHz) + 500000) /
                              1000000);
}

bool VideoRecorder::SameAsLast(const FrameView& frame) const {
  if (!haveLast_ || frame.width != last_.width || frame.height != last_.height ||
      !(frame.palette == last_.palette)) {
    return false;
  }
  return std::memcmp(frame.pixels, last_.pixels.data(), last_.pixels.size()) == 0;
}

void VideoRecorder::OnRetrace(const FrameView& frame, uint64_t emulatedUs) {
  if (!IsOpen() || frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) return;
  const int64_t retrace = RetraceIndex(emulatedUs);
  if (retrace <= lastRetrace_) return;
  if (SameAsLast(frame)) return;
  Picture picture;
  const size_t size = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  picture.pixels.assign(frame.pixels, frame.pixels + size);
  picture.palette = frame.palette;
  picture.width = frame.width;
  picture.height = frame.height;
  picture.retrace = retrace;
  last_ = picture;
  haveLast_ = true;
  lastRetrace_ = retrace;
  Push(std::move(picture));
}

void VideoRecorder::Push(Picture picture) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kQueueLimit; });
  queue_.push_back(std::move(picture));
  ++framesQueued_;
  changed_.notify_all();
}

void VideoRecorder::EncodeLoop() {
  while (true) {
    Picture picture;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
      if (queue_.empty()) return;
      picture = std::move(queue_.front());
      queue_.pop_front();
      changed_.notify_all();
    }
    encoder_->Encode(picture);
  }
}

bool VideoRecorder::Finish(uint64_t emulatedUs, std::string& error) {
  if (!IsOpen()) {
    error = "the video was not open";
    return false;
  }
  // The last picture stays until the end, so the video lasts as long as the run.
  const int64_t endRetrace = RetraceIndex(emulatedUs);
  if (haveLast_ && endRetrace > lastRetrace_) {
    Picture closing = last_;
    closing.retrace = endRetrace;
    lastRetrace_ = endRetrace;
    Push(std::move(closing));
  }
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  worker_.join();
  const bool good = encoder_->Close();
  if (!good) error = encoder_->error;
  encoder_.reset();
  haveLast_ = false;
  lastRetrace_ = -1;
  return good;
}

}  // namespace lumo
