// The segment pool of the video module: the show's thread opens segments and queues each frame's
// packed change into the newest; a pool of workers each takes the oldest segment no one has taken
// and encodes it whole on an encoder of its own (the video's first segments wait until the video
// is known to be long, or is short and cut into pieces); a writer hands the segments' packets to
// the container strictly in order, each segment as soon as every one before it is written. The pool
// is bounded in encoders, queued changes, waiting packets and open segments
// (host/video/pool_budget.h sizes them), so memory does not grow with the show or the cores, and
// the first failure of any thread, running out of memory included, stops the work and is kept for
// the end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/monitor.h"
#include "host/video/pool_budget.h"
#include "host/video/segment_encoder.h"
#include "host/video/video_codec.h"
#include "pc/result.h"

namespace lumo {

// One encoder for each core this process may run on.
int EncodersAllowed();

class SegmentPool {
 public:
  // Puts one packet into the container; called from the writer's thread only.
  using PacketWriter = std::function<Status(AVPacket& packet)>;

  SegmentPool() = default;
  ~SegmentPool();  // stops, as Stop does
  SegmentPool(const SegmentPool&) = delete;
  SegmentPool& operator=(const SegmentPool&) = delete;

  // Starts the encoders for segments of `plan` drawn with `monitor`, and the writer; fails when
  // not even one encoder's thread could be started.
  Status Start(const EncoderPlan& plan, const MonitorChoice& monitor, const PoolLimits& limits,
               PacketWriter write);

  // The show's thread's: a new segment for the changes that follow, waiting while too many are
  // open; the end of the newest segment; one change for it, waiting while the encoders are far
  // behind. After a failure nothing waits and changes are dropped.
  void OpenSegment();
  void CloseSegment();
  void Queue(FrameChange change);
  // The show's thread's, after the last change: the video ends at `endTick`.
  void EndInput(int64_t endTick);

  // Keeps the first failure of any thread; the work after it is skipped.
  void Fail(const std::string& sentence);
  // Encodes and writes what is queued, then ends every thread.
  void Stop();
  // The first failure's sentence, or an empty string; final once Stop has returned.
  std::string Error() const;
  bool Failed() const { return failed_; }

 private:
  struct Segment {
    std::deque<FrameChange> input;
    bool inputClosed = false;
    bool taken = false;
    std::deque<PacketPtr> output;
    bool outputDone = false;
    // A piece of a held segment instead: all of that segment's changes, of which the ones before
    // `from` are only applied to the screen and the ones from `until` on left to the next piece.
    std::shared_ptr<const std::vector<FrameChange>> whole;
    int64_t from = 0, until = 0;
  };

  void ReleaseHold();
  void WorkLoop();
  void TakeAndEncode();
  std::shared_ptr<Segment> NextUntaken() const;
  void EncodeSegment(Segment& segment);
  Status EncodeQueued(Segment& segment, SegmentEncoder& encoder,
                      const SegmentEncoder::PacketSink& sink);
  Status EncodePiece(const Segment& piece, SegmentEncoder& encoder,
                     const SegmentEncoder::PacketSink& sink);
  static void CutIntoPieces(Segment& segment, int64_t pieceTicks,
                            std::deque<std::shared_ptr<Segment>>& pieces);
  bool TakeChange(Segment& segment, FrameChange& change);
  void EndSegment(Segment& segment);
  void WriteLoop();

  EncoderPlan plan_;
  MonitorChoice monitor_;
  PacketWriter write_;
  PoolLimits limits_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Segment>> segments_;  // not yet written, oldest first
  size_t queuedBytes_ = 0;
  size_t outputBytes_ = 0;
  bool stopping_ = false;
  // The video's first segments wait here until it is known to be long, or is short and cut.
  bool holding_ = false;
  std::atomic<bool> failed_{false};  // read without the lock to skip work after a failure
  std::string error_;

  std::vector<std::thread> workers_;
  std::thread writer_;
};

}  // namespace lumo
