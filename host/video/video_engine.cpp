// The video module's engine behind VideoRecorder: the show's thread turns retraces into frames by
// the rate rules and hands each frame's changed screen rows to the segment it belongs to; a pool of
// workers each takes the next segment, scales and converts its frames and runs them through an
// encoder of its own with one thread; a writer moves the segments' packets into the container in
// order.
//
// Settings were chosen by looking at frames of the laser lines, the fractal web and the
// random-pixel items: H.264 at CRF 18 keeps one-pixel lines clean, VP9 in realtime mode does as
// well at CRF 32, and FFV1 keeps every pixel. A segment ends at every chapter and after ten
// seconds (one for FFV1), and every encoder starts with a keyframe, so each segment opens with
// one; within it the lossy encoders add only their scene cuts, and FFV1 one every eight frames so
// that the lossless file seeks quickly. The pool is fed only rows that changed and is bounded in
// bytes and in open segments, so memory does not grow with the show.
#include "host/video/video_engine.h"
#include "build_id.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "host/monitor.h"
#include "host/output_file.h"
#include "host/scaler.h"
#include "host/video/frame_delta.h"
#include "host/video/video_codec.h"

namespace lumo {

namespace {

constexpr size_t kQueuedBytesLimit = size_t{64} << 20;  // packed changes waiting for the encoders
constexpr size_t kOutputBytesLimit = size_t{64} << 20;  // packets waiting for the writer
// Open segments beyond one per encoder. Waiting segments cost only their packed changes, and the
// more there are, the further the show can run ahead to keep every encoder busy.
constexpr int kSpareSegments = 64;

int EncodersAllowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// One frame as the show's thread hands it over: the band of screen rows that differ from the
// segment's frame before it (all rows for a segment's first frame), as a packed change.
struct Change {
  int64_t tick = 0;
  int width = 0, height = 0;
  PaletteType palette;
  int firstRow = 0;
  int rowCount = 0;
  std::vector<uint8_t> packed;
};

struct Segment {
  std::deque<Change> input;
  bool inputClosed = false;
  bool taken = false;
  std::deque<PacketPtr> output;
  bool outputDone = false;
};

struct Chapter {
  std::string title;
  int64_t start = 0;  // in ticks
};

}  // namespace

class FfmpegEngine final : public VideoEngine {
 public:
  ~FfmpegEngine() override { Stop(); }

  bool Open(const VideoSettings& settings, std::string& error) override {
    settings_ = settings;
    plan_ = PlanFor(settings);
    std::string problem;
    output_ = OutputFile::Open(settings.path, &problem);
    if (!output_) {
      error = problem;
      return false;
    }
    // A device, FIFO or standard output is written through its descriptor and cannot be read
    // back or seeked: the MP4 goes as fragments then, with its index at the front of each.
    straightThrough_ = output_->straightThrough();
    url_ = straightThrough_ ? "pipe:" + std::to_string(output_->fd()) : output_->writePath();
    AVFormatContext* rawContainer = nullptr;
    int code =
        avformat_alloc_output_context2(&rawContainer, nullptr, plan_.choice.muxer, url_.c_str());
    container_.reset(rawContainer);
    if (code < 0) return Fail(error, "cannot make the container", code);
    // No random identifiers or library versions in the file: the same run gives the same bytes.
    container_->flags |= AVFMT_FLAG_BITEXACT;
    plan_.globalHeader = (container_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    Result<CodecPtr> opened = OpenEncoder(plan_);
    if (!opened) {
      error = opened.error();
      return false;
    }
    const CodecPtr headerCodec = std::move(opened).value();
    stream_ = avformat_new_stream(container_.get(), nullptr);
    if (stream_ == nullptr) return Fail(error, "cannot add the stream", AVERROR(ENOMEM));
    stream_->time_base = headerCodec->time_base;
    stream_->avg_frame_rate = headerCodec->framerate;
    if ((code = avcodec_parameters_from_context(stream_->codecpar, headerCodec.get())) < 0) {
      return Fail(error, "cannot describe the stream", code);
    }
    if ((code = avio_open(&container_->pb, url_.c_str(), AVIO_FLAG_WRITE)) < 0) {
      return Fail(error, "cannot write " + settings.path, code);
    }
    const int workers = settings.encoders > 0 ? settings.encoders : EncodersAllowed();
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { WorkLoop(); });
    writer_ = std::thread([this] { WriteLoop(); });
    return true;
  }

  void StartChapter(const std::string& title) override {
    // Items that end before the next retrace still get their chapter, of no length, at it.
    pendingChapters_.push_back(title);
    chapterPending_ = true;
  }

  void OnRetrace(const FrameView& frame, uint64_t emulatedUs) override {
    if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) return;
    const int64_t retrace = RetraceIndex(emulatedUs);
    if (retrace <= lastRetrace_) return;
    if (settings_.fps > 0) {
      // Every output frame whose nearest retrace has now come; the ones before this retrace show
      // the picture that was up then. A constant-rate file starts at 0 with the first picture.
      while (NearestRetrace(nextTick_) <= retrace) {
        Emit(NearestRetrace(nextTick_) == retrace || !haveLast_ ? frame : LastView(), nextTick_);
        ++nextTick_;
      }
    } else if (settings_.everyRetrace) {
      for (int64_t missed = lastRetrace_ + 1; missed < retrace; ++missed) {
        Emit(haveLast_ ? LastView() : frame, missed);
      }
      Emit(frame, retrace);
    } else if (chapterPending_ || !SameAsLast(frame) ||
               (open_ && retrace >= segmentStart_ + plan_.segmentTicks)) {
      // A picture that stays still still gets a keyframe when its segment is full, so that no
      // seek has to decode from further back than one segment.
      Emit(frame, retrace);
    }
    lastRetrace_ = retrace;
  }

  bool Finish(uint64_t emulatedUs, std::string& error) override {
    const int64_t endRetrace = RetraceIndex(emulatedUs);
    int64_t endTick = 0;
    if (haveLast_) {
      if (settings_.fps > 0) {
        // Frames up to the run's end, each showing the last picture.
        while (nextTick_ * settings_.refreshHz < endRetrace * plan_.tickHz)
          Emit(LastView(), nextTick_++);
        endTick = nextTick_;
      } else if (settings_.everyRetrace) {
        for (int64_t missed = lastRetrace_ + 1; missed < endRetrace; ++missed) {
          Emit(LastView(), missed);
        }
        endTick = std::max(endRetrace, lastTick_ + 1);
      } else {
        // The last picture stays until the end, so the video lasts as long as the run.
        if (endRetrace > lastTick_) Emit(LastView(), endRetrace);
        endTick = std::max(endRetrace, lastTick_ + 1);
      }
    }
    // Items that began after the last frame (text mode shows none) end with the video.
    for (const std::string& title : pendingChapters_) chapters_.push_back({title, endTick});
    pendingChapters_.clear();
    CloseSegment();
    Stop();
    bool good = error_.empty();
    if (good && !haveLast_) {
      error_ = "no picture was shown, so there is nothing to record";
      good = false;
    }
    if (good && !headerWritten_) good = WriteHeader();
    if (good) {
      AddChapters(endTick);
      const int code = av_write_trailer(container_.get());
      if (code < 0) good = Fail("writing the index failed", code);
    }
    if (container_ && container_->pb != nullptr) {
      const int code = avio_closep(&container_->pb);
      if (code < 0 && good) good = Fail("closing the video failed", code);
    }
    // The file takes its name only now, with its index and chapters written and on the disk.
    std::string problem;
    if (good && !output_->Commit(&problem)) {
      error_ = problem;
      good = false;
    }
    if (!good) {
      error = error_;
      output_->Abandon();
    }
    return good;
  }

  uint64_t FramesQueued() const override { return framesQueued_; }

 private:
  bool Fail(std::string& error, const std::string& what, int code) {
    error = what + ": " + AvError(code);
    return false;
  }
  // The first failure of any thread; later frames are dropped. Called with mutex_ held, or from
  // Finish once the workers and the writer have stopped.
  bool Fail(const std::string& what, int code) {
    if (error_.empty()) error_ = what + ": " + AvError(code);
    failed_ = true;
    return false;
  }

  int64_t RetraceIndex(uint64_t emulatedUs) const {
    // The clock's retrace times are whole microseconds cut from index / refresh seconds.
    return static_cast<int64_t>((emulatedUs * static_cast<uint64_t>(settings_.refreshHz) + 500000) /
                                1000000);
  }

  // The retrace nearest to output frame `tick` of a constant-rate file, the earlier on a tie.
  int64_t NearestRetrace(int64_t tick) const {
    const int64_t fps = settings_.fps;
    return (2 * tick * settings_.refreshHz + fps - 1) / (2 * fps);
  }

  FrameView LastView() const {
    return FrameView{last_.data(), lastWidth_, lastHeight_, lastPalette_};
  }

  bool SameAsLast(const FrameView& frame) const {
    if (!haveLast_ || frame.width != lastWidth_ || frame.height != lastHeight_ ||
        !(frame.palette == lastPalette_)) {
      return false;
    }
    return std::memcmp(frame.pixels, last_.data(), last_.size()) == 0;
  }

  // Queues one frame at `tick`, starting a segment where the rules cut one.
  void Emit(const FrameView& frame, int64_t tick) {
    const bool cut = !open_ || chapterPending_ || tick >= segmentStart_ + plan_.segmentTicks;
    if (cut) {
      CloseSegment();
      OpenSegment(tick);
    }
    Change change;
    change.tick = tick;
    change.width = frame.width;
    change.height = frame.height;
    change.palette = frame.palette;
    const auto width = static_cast<size_t>(frame.width);
    const size_t size = width * static_cast<size_t>(frame.height);
    int top = 0, bottom = frame.height - 1;
    // A segment's first frame and a frame of another size are whole pictures, XORed with nothing:
    // the encoder's copy of the screen starts from zeros then.
    const bool whole =
        cut || !haveLast_ || frame.width != lastWidth_ || frame.height != lastHeight_;
    if (!whole) {
      auto same = [&](int y) {
        const size_t at = static_cast<size_t>(y) * width;
        return std::memcmp(frame.pixels + at, last_.data() + at, width) == 0;
      };
      while (top <= bottom && same(top)) ++top;
      while (bottom >= top && same(bottom)) --bottom;
    }
    change.firstRow = top;
    change.rowCount = bottom - top + 1;
    if (change.rowCount > 0) {
      const size_t at = static_cast<size_t>(top) * width;
      PackFrameDelta(frame.pixels + at, whole ? nullptr : last_.data() + at,
                     static_cast<size_t>(change.rowCount) * width, change.packed);
    }
    if (frame.pixels != last_.data()) last_.assign(frame.pixels, frame.pixels + size);
    lastWidth_ = frame.width;
    lastHeight_ = frame.height;
    lastPalette_ = frame.palette;
    haveLast_ = true;
    lastTick_ = tick;
    ++framesQueued_;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      return failed_ || queuedBytes_ == 0 ||
             queuedBytes_ + change.packed.size() <= kQueuedBytesLimit;
    });
    if (failed_) return;
    queuedBytes_ += change.packed.size();
    segments_.back()->input.push_back(std::move(change));
    changed_.notify_all();
  }

  void OpenSegment(int64_t tick) {
    segmentStart_ = tick;
    std::unique_lock lock(mutex_);
    for (const std::string& title : pendingChapters_) chapters_.push_back({title, tick});
    pendingChapters_.clear();
    chapterPending_ = false;
    changed_.wait(lock,
                  [&] { return failed_ || segments_.size() < workers_.size() + kSpareSegments; });
    segments_.push_back(std::make_shared<Segment>());
    open_ = true;
    changed_.notify_all();
  }

  void CloseSegment() {
    if (!open_) return;
    std::lock_guard lock(mutex_);
    segments_.back()->inputClosed = true;
    open_ = false;
    changed_.notify_all();
  }

  // Each worker encodes whole segments, the oldest one not yet taken first.
  void WorkLoop() {
    while (true) {
      std::shared_ptr<Segment> segment;
      {
        std::unique_lock lock(mutex_);
        // A new segment waits while the writer is far behind; the oldest one is always taken
        // already, so the writer never waits for a worker that waits for it.
        changed_.wait(lock, [&] {
          const bool next = NextUntaken() != nullptr;
          return (next && outputBytes_ < kOutputBytesLimit) || (stopping_ && !next);
        });
        segment = NextUntaken();
        if (segment == nullptr) return;
        segment->taken = true;
      }
      EncodeSegment(*segment);
    }
  }

  std::shared_ptr<Segment> NextUntaken() const {
    for (const auto& segment : segments_) {
      if (!segment->taken) return segment;
    }
    return nullptr;
  }

  // What one worker holds for the segment it encodes.
  struct Work {
    CodecPtr codec;
    FramePtr frame;
    PacketPtr packet;
    MonitorScaler scaler;
    std::vector<uint8_t> screen;
    int width = 0, height = 0;
    PaletteType palette;
    std::vector<uint32_t> argb;
  };

  void EncodeSegment(Segment& segment) {
    Work work;
    work.scaler.Choose(settings_.monitor);
    Result<CodecPtr> opened = OpenEncoder(plan_);
    std::string error = opened.error();
    bool good = opened.ok();
    if (good) {
      work.codec = std::move(opened).value();
      work.frame.reset(av_frame_alloc());
      work.packet.reset(av_packet_alloc());
      good = work.frame && work.packet;
      if (!good) error = "out of memory";
    }
    if (good) {
      work.frame->format = work.codec->pix_fmt;
      work.frame->width = work.codec->width;
      work.frame->height = work.codec->height;
      const int code = av_frame_get_buffer(work.frame.get(), 0);
      if (code < 0) good = Fail(error, "no frame buffer", code);
      work.argb.assign(static_cast<size_t>(settings_.width) * static_cast<size_t>(settings_.height),
                       0);
    }
    if (!good) {
      std::lock_guard lock(mutex_);
      if (error_.empty()) error_ = error;
      failed_ = true;
    }
    while (true) {
      Change change;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !segment.input.empty() || segment.inputClosed; });
        if (segment.input.empty()) break;
        change = std::move(segment.input.front());
        segment.input.pop_front();
        queuedBytes_ -= change.packed.size();
        changed_.notify_all();
        if (failed_) continue;
      }
      if (!EncodeChange(work, segment, change)) break;
    }
    if (good && !failed_) {
      const int code = avcodec_send_frame(work.codec.get(), nullptr);
      if (code < 0) {
        std::lock_guard lock(mutex_);
        Fail("flushing the encoder failed", code);
      } else {
        Drain(work, segment);
      }
    }
    std::lock_guard lock(mutex_);
    // Whatever was still queued for a failed segment goes too, so the show's thread never waits.
    for (const Change& left : segment.input) queuedBytes_ -= left.packed.size();
    segment.input.clear();
    segment.outputDone = true;
    changed_.notify_all();
  }

  bool EncodeChange(Work& work, Segment& segment, const Change& change) {
    const bool resized = change.width != work.width || change.height != work.height;
    if (resized) {
      work.scaler.Resize(change.width, change.height, settings_.width, settings_.height);
      work.width = change.width;
      work.height = change.height;
      work.screen.assign(static_cast<size_t>(change.width) * static_cast<size_t>(change.height), 0);
    }
    const bool recolour = resized || !(change.palette == work.palette);
    work.palette = change.palette;
    if (change.rowCount > 0 &&
        !ApplyFrameDelta(
            change.packed,
            work.screen.data() +
                static_cast<size_t>(change.firstRow) * static_cast<size_t>(change.width),
            static_cast<size_t>(change.rowCount) * static_cast<size_t>(change.width))) {
      std::lock_guard lock(mutex_);
      return Fail("a frame was damaged on its way to the encoder", AVERROR_BUG);
    }
    int code = av_frame_make_writable(work.frame.get());
    if (code < 0) {
      std::lock_guard lock(mutex_);
      return Fail("no frame buffer", code);
    }
    RowSpan reached{0, settings_.height};
    if (!recolour) {
      reached = change.rowCount > 0 ? work.scaler.OutputRowsOf(
                                          change.firstRow, change.firstRow + change.rowCount - 1)
                                    : RowSpan{};
    }
    if (reached.count > 0) {
      const int top = reached.first & ~1;  // whole two-row blocks of colour
      const int bottom = std::min((reached.first + reached.count - 1) | 1, settings_.height - 1);
      const FrameView view{work.screen.data(), work.width, work.height, work.palette};
      const auto pitch = static_cast<size_t>(settings_.width);
      work.scaler.ScaleRows(view, RowSpan{top, bottom - top + 1},
                            work.argb.data() + static_cast<size_t>(top) * pitch, pitch);
      ConvertRows(work, top, bottom);
    }
    work.frame->pts = change.tick;
    code = avcodec_send_frame(work.codec.get(), work.frame.get());
    if (code < 0) {
      std::lock_guard lock(mutex_);
      return Fail("encoding failed", code);
    }
    return Drain(work, segment);
  }

  // Puts output rows top..bottom of `argb` into the frame: copied for RGB, or as Y for each pixel
  // and Cb, Cr for each pixel or each two-by-two block (limited range, the SMPTE 170M matrix).
  void ConvertRows(Work& work, int top, int bottom) const {
    AVFrame* frame = work.frame.get();
    const auto width = static_cast<size_t>(settings_.width);
    if (plan_.choice.pixelFormat == AV_PIX_FMT_BGR0) {
      for (int row = top; row <= bottom; ++row) {
        std::memcpy(frame->data[0] + static_cast<ptrdiff_t>(row) * frame->linesize[0],
                    work.argb.data() + static_cast<size_t>(row) * width, width * 4);
      }
      return;
    }
    const bool full = plan_.choice.pixelFormat == AV_PIX_FMT_YUV444P;
    for (int row = top; row <= bottom; ++row) {
      const uint32_t* in = work.argb.data() + static_cast<size_t>(row) * width;
      uint8_t* luma = frame->data[0] + static_cast<ptrdiff_t>(row) * frame->linesize[0];
      uint8_t* cb = frame->data[1] + static_cast<ptrdiff_t>(row) * frame->linesize[1];
      uint8_t* cr = frame->data[2] + static_cast<ptrdiff_t>(row) * frame->linesize[2];
      for (size_t x = 0; x < width; ++x) {
        const int r = static_cast<int>((in[x] >> 16) & 0xFF);
        const int g = static_cast<int>((in[x] >> 8) & 0xFF);
        const int b = static_cast<int>(in[x] & 0xFF);
        luma[x] = static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
        if (full) {
          cb[x] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
          cr[x] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
      }
    }
    if (full) return;
    for (int row = top / 2; row <= bottom / 2; ++row) {
      const uint32_t* upper = work.argb.data() + static_cast<size_t>(2 * row) * width;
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

  // Moves every packet the encoder has ready to the segment's output.
  bool Drain(Work& work, Segment& segment) {
    while (true) {
      const int code = avcodec_receive_packet(work.codec.get(), work.packet.get());
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
      std::lock_guard lock(mutex_);
      if (code < 0) return Fail("encoding failed", code);
      // A copy of just the bytes: some encoders hand out packets in buffers sized for the worst
      // frame (FFV1's are megabytes), which would make the waiting segments hundreds of times
      // larger than their data.
      PacketPtr packet(av_packet_alloc());
      if (!packet || av_new_packet(packet.get(), work.packet->size) < 0) {
        av_packet_unref(work.packet.get());
        return Fail("out of memory", AVERROR(ENOMEM));
      }
      std::memcpy(packet->data, work.packet->data, static_cast<size_t>(work.packet->size));
      av_packet_copy_props(packet.get(), work.packet.get());
      av_packet_unref(work.packet.get());
      outputBytes_ += static_cast<size_t>(packet->size);
      segment.output.push_back(std::move(packet));
      changed_.notify_all();
    }
  }

  // The chapters go in with the index at the end, when their ends are known: the MP4 muxer
  // would otherwise make its chapter track of the few known at the start.
  bool WriteHeader() {
    headerWritten_ = true;
    AVDictionary* options = nullptr;
    if (plan_.format == VideoFormat::Mp4) {
      // A named file gets its index in front, so that it plays while it downloads: the muxer
      // moves it there in a second pass over the finished file, which needs the file by name. A
      // stream cannot be read back, so it goes as fragments, each with its own index.
      av_dict_set(&options, "movflags",
                  straightThrough_ ? "frag_keyframe+empty_moov+default_base_moof" : "+faststart",
                  0);
    }
    const int code = avformat_write_header(container_.get(), &options);
    av_dict_free(&options);
    if (code < 0) {
      std::lock_guard lock(mutex_);
      return Fail("cannot write the header", code);
    }
    return true;
  }

  // Gives the container the chapters; each ends where the next begins and the last at `endTick`.
  // Chapters count in thousandths of a tick: an item that ended before the next retrace (so shows
  // no frame of its own) gets the last thousandths before the chapter it shares that retrace
  // with, since demuxers drop a chapter that starts where the one before it does.
  void AddChapters(int64_t endTick) {
    constexpr int64_t kParts = 1000;
    std::vector<int64_t> starts(chapters_.size());
    for (size_t i = chapters_.size(); i-- > 0;) {
      starts[i] = chapters_[i].start * kParts;
      if (i + 1 < chapters_.size() && starts[i] >= starts[i + 1]) starts[i] = starts[i + 1] - 1;
    }
    for (size_t i = 0; i < chapters_.size(); ++i) {
      auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
      if (chapter == nullptr) return;
      chapter->id = static_cast<int64_t>(i) + 1;
      chapter->time_base = AVRational{1, plan_.tickHz * static_cast<int>(kParts)};
      av_dict_set(&chapter->metadata, "title", chapters_[i].title.c_str(), 0);
      chapter->start = std::max<int64_t>(starts[i], 0);
      chapter->end =
          i + 1 < chapters_.size() ? starts[i + 1] : std::max(endTick * kParts, chapter->start);
      int count = static_cast<int>(container_->nb_chapters);
      av_dynarray_add(&container_->chapters, &count, chapter);
      container_->nb_chapters = static_cast<unsigned>(count);
      if (container_->nb_chapters <= i) return;
    }
  }

  // Writes the segments' packets in order, each as soon as every segment before it is written.
  void WriteLoop() {
    while (true) {
      PacketPtr packet;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
          return (!segments_.empty() &&
                  (!segments_.front()->output.empty() || segments_.front()->outputDone)) ||
                 (stopping_ && segments_.empty());
        });
        if (segments_.empty()) return;
        Segment& front = *segments_.front();
        if (front.output.empty()) {
          segments_.pop_front();
          changed_.notify_all();
          continue;
        }
        packet = std::move(front.output.front());
        front.output.pop_front();
        outputBytes_ -= static_cast<size_t>(packet->size);
        changed_.notify_all();
        if (failed_) continue;
      }
      if (!headerWritten_ && !WriteHeader()) continue;
      av_packet_rescale_ts(packet.get(), AVRational{1, plan_.tickHz}, stream_->time_base);
      packet->stream_index = stream_->index;
      const int written = av_write_frame(container_.get(), packet.get());
      if (written < 0) {
        std::lock_guard lock(mutex_);
        Fail("writing the video failed", written);
      }
    }
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
      for (const auto& segment : segments_) segment->inputClosed = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) {
      if (worker.joinable()) worker.join();
    }
    if (writer_.joinable()) writer_.join();
  }

  VideoSettings settings_;
  EncoderPlan plan_;
  std::optional<OutputFile> output_;
  bool straightThrough_ = false;
  std::string url_;  // what the container writes to
  // Declared after output_, so the container is closed before the file is abandoned.
  std::unique_ptr<AVFormatContext, FormatContextFree> container_;
  AVStream* stream_ = nullptr;
  bool headerWritten_ = false;  // the writer's, then Finish's once the writer has stopped

  // The show's thread's own.
  std::vector<uint8_t> last_;  // the last frame queued
  int lastWidth_ = 0, lastHeight_ = 0;
  PaletteType lastPalette_;
  bool haveLast_ = false;
  int64_t lastRetrace_ = -1;
  int64_t lastTick_ = -1;
  int64_t nextTick_ = 0;  // the next frame of a constant-rate file
  int64_t segmentStart_ = 0;
  bool open_ = false;
  bool chapterPending_ = false;
  std::vector<std::string> pendingChapters_;
  uint64_t framesQueued_ = 0;

  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Segment>> segments_;  // not yet written, oldest first
  std::vector<Chapter> chapters_;
  size_t queuedBytes_ = 0;
  size_t outputBytes_ = 0;
  bool stopping_ = false;
  std::atomic<bool> failed_{false};  // read without the lock to skip work after a failure
  std::string error_;

  std::vector<std::thread> workers_;
  std::thread writer_;
};

}  // namespace lumo

// The module's entry points, looked up by name after the module has been checked.
extern "C" {

__attribute__((visibility("default"))) const char* LumoVideoModuleBuildId() {
  return LUMO_BUILD_ID;
}

__attribute__((visibility("default"))) lumo::VideoEngine* LumoNewVideoEngine() {
  av_log_set_level(AV_LOG_ERROR);
  return new (std::nothrow) lumo::FfmpegEngine();
}
}
