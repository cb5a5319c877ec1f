// The video module's engine behind VideoRecorder. The show's thread turns retraces into frames by
// the rate rules (every changed retrace, every retrace, or a constant rate) and cuts the frames
// into segments at every chapter and when a segment is full; each frame's changed screen rows go,
// packed, to the segment pool (host/video/segment_pool.h), whose workers encode the segments and
// whose writer hands their packets to the container (host/video/video_muxer.h) in order. The
// codecs are set up by host/video/video_codec.h.
#include "host/video/video_engine.h"
#include "build_id.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "host/changed_rows.h"
#include "host/video/frame_delta.h"
#include "host/video/segment_pool.h"
#include "host/video/video_codec.h"
#include "host/video/video_muxer.h"

namespace lumo {

class FfmpegEngine final : public VideoEngine {
 public:
  ~FfmpegEngine() override { pool_.Stop(); }

  Status Open(const VideoSettings& settings, std::optional<OutputFile> file) override {
    settings_ = settings;
    plan_ = PlanFor(settings);
    Status status = file ? muxer_.Open(std::move(*file), plan_.choice.muxer)
                         : muxer_.Open(settings.path, plan_.choice.muxer);
    if (status) {
      plan_.globalHeader = muxer_.GlobalHeader();
      status = muxer_.AddStream(plan_);
    }
    if (!status) return status;
    PoolLimits limits = LimitsForMemory(plan_.format, plan_.width, plan_.height,
                                        settings.memoryBytes, EncodersAllowed());
    if (settings.encoders > 0) limits.workers = settings.encoders;
    status = pool_.Start(plan_, settings.monitor, limits,
                         [this](AVPacket& packet) { return muxer_.Write(packet); });
    if (!status) muxer_.Abandon();
    return status;
  }

  void StartChapter(const std::string& title) override {
    // Items that end before the next retrace still get their chapter, of no length, at it.
    pendingChapters_.push_back(title);
    chapterPending_ = true;
  }

  void OnRetrace(const FrameView& frame, uint64_t emulatedUs) override {
    // After a failure the show plays on unrecorded, and Finish reports it.
    if (pool_.Failed()) return;
    try {
      TakeRetrace(frame, emulatedUs);
    } catch (const std::bad_alloc&) {
      pool_.Fail("out of memory while queueing frames (--video-memory sets the budget)");
    }
  }

  void Abandon() override {
    pool_.Fail("the video was abandoned");
    pool_.Stop();
    muxer_.Abandon();
  }

  Status Finish(uint64_t emulatedUs) override { return FinishVideo(emulatedUs); }

  uint64_t FramesQueued() const override { return framesQueued_; }

 private:
  // One retrace, by the rate rules.
  void TakeRetrace(const FrameView& frame, uint64_t emulatedUs) {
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
    } else if (!haveLast_) {
      // The first picture is up from the video's start, as in a constant-rate file: a first
      // frame after 0 would need an edit list, which some sites refuse.
      Emit(frame, 0);
    } else if (chapterPending_ || !SameAsLast(frame) ||
               (open_ && retrace >= segmentStart_ + plan_.segmentTicks)) {
      // A picture that stays still still gets a keyframe when its segment is full, so that no
      // seek has to decode from further back than one segment.
      Emit(frame, retrace);
    }
    lastRetrace_ = retrace;
  }

  // Ends the frames, stops the pool and finishes or abandons the file.
  Status FinishVideo(uint64_t emulatedUs) {
    const int64_t endTick = haveLast_ ? EmitUpTo(RetraceIndex(emulatedUs)) : 0;
    // Items that began after the last frame (text mode shows none) end with the video.
    for (const std::string& title : pendingChapters_) chapters_.push_back({title, endTick});
    pendingChapters_.clear();
    CloseSegment();
    pool_.EndInput(endTick);
    pool_.Stop();
    std::string failure = pool_.Error();
    if (failure.empty() && !haveLast_) {
      failure = "no picture was shown, so there is nothing to record";
    }
    if (!failure.empty()) {
      muxer_.Abandon();
    } else if (Status finished = muxer_.Finish(chapters_, endTick); !finished) {
      failure = finished.error();
    }
    if (failure.empty()) return Status::Ok();
    return Fail(failure);
  }

  // The frames from the last retrace up to the run's end at `endRetrace`, each showing the last
  // picture; the tick at which the video ends.
  int64_t EmitUpTo(int64_t endRetrace) {
    if (settings_.fps > 0) {
      while (nextTick_ * settings_.refreshHz < endRetrace * plan_.tickHz) {
        Emit(LastView(), nextTick_++);
      }
      return nextTick_;
    }
    if (settings_.everyRetrace) {
      for (int64_t missed = lastRetrace_ + 1; missed < endRetrace; ++missed) {
        Emit(LastView(), missed);
      }
    } else if (endRetrace > lastTick_) {
      // The last picture stays until the end, so the video lasts as long as the run.
      Emit(LastView(), endRetrace);
    }
    return std::max(endRetrace, lastTick_ + 1);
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
    return FrameView{last_.data(), lastWidth_, lastHeight_, lastPalette_, lastKind_};
  }

  bool SameAsLast(const FrameView& frame) const {
    if (!haveLast_ || frame.width != lastWidth_ || frame.height != lastHeight_ ||
        frame.kind != lastKind_ || !(frame.palette == lastPalette_)) {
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
    FrameChange change;
    change.tick = tick;
    change.width = frame.width;
    change.height = frame.height;
    change.palette = frame.palette;
    change.kind = frame.kind;
    const auto width = static_cast<size_t>(frame.width);
    const size_t size = width * static_cast<size_t>(frame.height);
    // A segment's first frame and a frame of another size are whole pictures, XORed with nothing:
    // the encoder's copy of the screen starts from zeros then.
    const bool whole = cut || !haveLast_ || frame.width != lastWidth_ ||
                       frame.height != lastHeight_ || frame.kind != lastKind_;
    ChangedRowSpan rows{0, frame.height - 1};
    if (!whole) rows = ChangedRows(last_.data(), frame.pixels, frame.width, frame.height);
    // A frame like the last still goes to the encoder, as a change of no rows.
    change.firstRow = rows.first;
    change.rowCount = rows.Count();
    if (change.rowCount > 0) {
      const size_t at = static_cast<size_t>(rows.first) * width;
      PackFrameDelta(frame.pixels + at, whole ? nullptr : last_.data() + at,
                     static_cast<size_t>(change.rowCount) * width, change.packed, frame.kind);
    }
    if (frame.pixels != last_.data()) last_.assign(frame.pixels, frame.pixels + size);
    lastWidth_ = frame.width;
    lastHeight_ = frame.height;
    lastPalette_ = frame.palette;
    lastKind_ = frame.kind;
    haveLast_ = true;
    lastTick_ = tick;
    ++framesQueued_;
    pool_.Queue(std::move(change));
  }

  // The chapters that were waiting start with the segment.
  void OpenSegment(int64_t tick) {
    segmentStart_ = tick;
    for (const std::string& title : pendingChapters_) chapters_.push_back({title, tick});
    pendingChapters_.clear();
    chapterPending_ = false;
    pool_.OpenSegment();
    open_ = true;
  }

  void CloseSegment() {
    if (!open_) return;
    pool_.CloseSegment();
    open_ = false;
  }

  VideoSettings settings_;
  EncoderPlan plan_;
  // Before the pool, whose writer writes into it until the pool stops.
  VideoMuxer muxer_;
  SegmentPool pool_;

  // The show's thread's own.
  std::vector<uint8_t> last_;  // the last frame queued
  int lastWidth_ = 0, lastHeight_ = 0;
  PaletteType lastPalette_;
  PixelKind lastKind_ = PixelKind::PaletteIndex;
  bool haveLast_ = false;
  int64_t lastRetrace_ = -1;
  int64_t lastTick_ = -1;
  int64_t nextTick_ = 0;  // the next frame of a constant-rate file
  int64_t segmentStart_ = 0;
  bool open_ = false;
  bool chapterPending_ = false;
  std::vector<std::string> pendingChapters_;
  std::vector<VideoChapter> chapters_;
  uint64_t framesQueued_ = 0;
};

}  // namespace lumo

// The module's entry points, looked up by name after the module has been checked.
extern "C" {

__attribute__((visibility("default"))) const char* LumoVideoModuleBuildId() {
  return LUMO_BUILD_ID;
}

__attribute__((visibility("default"))) lumo::VideoEngine* LumoNewVideoEngine() {
  av_log_set_level(AV_LOG_ERROR);
  lumo::KeepLibraryErrors();
  return new (std::nothrow) lumo::FfmpegEngine();
}
}
