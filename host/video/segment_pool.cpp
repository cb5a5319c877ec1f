// The segment pool. Every segment starts with a keyframe and is encoded alone, so the cuts, not
// the workers, decide the bytes: a file is the same whatever the number of cores. A worker takes a
// new segment only while the writer is not far behind, and the oldest segment is always taken
// already, so the writer never waits for a worker that waits for it.
//
// A video of one short item would be one segment on one core, so the video's first changes are
// held back until it has run the plan's short-video length (the show renders far faster than it
// plays, so that costs nothing). One that ends before then has every segment cut into pieces whose
// length follows from its duration, each on an encoder of its own. What ends the hold is the
// changes alone, never the budget or the cores: a fixed share of memory, a fixed count of segments.
#include "host/video/segment_pool.h"

#include <sched.h>

#include <algorithm>
#include <iterator>
#include <new>
#include <system_error>

namespace lumo {

namespace {

constexpr char kOutOfMemory[] = "out of memory while encoding (--video-memory sets the budget)";
// Open segments beyond one per encoder. Waiting segments cost only their packed changes, and the
// more there are, the further the show can run ahead to keep every encoder busy.
constexpr size_t kSpareSegments = 64;
// The most the hold keeps: the smallest queue, so that no budget's queue is ever full with it.
constexpr size_t kMostHeldBytes = kMinQueueBytes;

}  // namespace

int EncodersAllowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

SegmentPool::~SegmentPool() {
  Stop();
}

Status SegmentPool::Start(const EncoderPlan& plan, const MonitorChoice& monitor,
                          const PoolLimits& limits, PacketWriter write) {
  plan_ = plan;
  monitor_ = monitor;
  write_ = std::move(write);
  limits_ = limits;
  holding_ = plan.shortVideoPieces > 1;
  // With little memory left a thread may not start; the pool runs with those that did.
  try {
    writer_ = std::thread([this] { WriteLoop(); });
    for (int i = 0; i < limits.workers; ++i) workers_.emplace_back([this] { WorkLoop(); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  if (!writer_.joinable() || workers_.empty()) {
    const std::string sentence = "out of memory: cannot start the encoders";
    Fail(sentence);
    return lumo::Fail(sentence);
  }
  return {};
}

void SegmentPool::OpenSegment() {
  std::unique_lock lock(mutex_);
  if (segments_.size() >= kSpareSegments) ReleaseHold();
  changed_.wait(lock,
                [&] { return failed_ || segments_.size() < workers_.size() + kSpareSegments; });
  if (failed_) return;
  segments_.push_back(std::make_shared<Segment>());
  changed_.notify_all();
}

void SegmentPool::CloseSegment() {
  std::lock_guard lock(mutex_);
  if (segments_.empty()) return;  // a failure let no segment open
  segments_.back()->inputClosed = true;
  changed_.notify_all();
}

void SegmentPool::Queue(FrameChange change) {
  std::unique_lock lock(mutex_);
  // While held nothing is taken, so all that is queued is held.
  if (change.tick >= plan_.shortVideoTicks ||
      queuedBytes_ + change.packed.size() > kMostHeldBytes) {
    ReleaseHold();
  }
  changed_.wait(lock, [&] {
    return failed_ || holding_ || queuedBytes_ == 0 ||
           queuedBytes_ + change.packed.size() <= limits_.queuedBytes;
  });
  if (failed_ || segments_.empty()) return;
  queuedBytes_ += change.packed.size();
  segments_.back()->input.push_back(std::move(change));
  changed_.notify_all();
}

// The video is long: its segments go to the workers as they are.
void SegmentPool::ReleaseHold() {
  if (!holding_) return;
  holding_ = false;
  changed_.notify_all();
}

void SegmentPool::EndInput(int64_t endTick) {
  std::lock_guard lock(mutex_);
  if (!holding_) return;
  holding_ = false;
  const int64_t pieces = plan_.shortVideoPieces;
  const int64_t pieceTicks = std::max(plan_.shortestPieceTicks, (endTick + pieces - 1) / pieces);
  std::deque<std::shared_ptr<Segment>> cut;
  for (const auto& segment : segments_) CutIntoPieces(*segment, pieceTicks, cut);
  segments_ = std::move(cut);
  queuedBytes_ = 0;  // the pieces keep the changes
  changed_.notify_all();
}

// Pieces of one length from the segment's first change on, each at least `pieceTicks` long and
// shorter than twice that; none for a stretch without changes.
void SegmentPool::CutIntoPieces(Segment& segment, int64_t pieceTicks,
                                std::deque<std::shared_ptr<Segment>>& pieces) {
  if (segment.input.empty()) return;
  auto whole = std::make_shared<const std::vector<FrameChange>>(
      std::make_move_iterator(segment.input.begin()), std::make_move_iterator(segment.input.end()));
  const int64_t start = whole->front().tick;
  const int64_t span = whole->back().tick - start + 1;
  const int64_t count = std::max<int64_t>(1, span / pieceTicks);
  const int64_t length = (span + count - 1) / count;
  for (const FrameChange& change : *whole) {
    const int64_t from = start + (change.tick - start) / length * length;
    if (!pieces.empty() && pieces.back()->whole == whole && pieces.back()->from == from) continue;
    auto piece = std::make_shared<Segment>();
    piece->inputClosed = true;
    piece->whole = whole;
    piece->from = from;
    piece->until = from + length;
    pieces.push_back(std::move(piece));
  }
}

void SegmentPool::Fail(const std::string& sentence) {
  std::lock_guard lock(mutex_);
  if (error_.empty()) error_ = sentence;
  failed_ = true;
}

void SegmentPool::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    holding_ = false;  // the workers are woken below
    for (const auto& segment : segments_) segment->inputClosed = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  if (writer_.joinable()) writer_.join();
}

std::string SegmentPool::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

// Each worker encodes whole segments, the oldest one not yet taken first.
void SegmentPool::WorkLoop() {
  while (true) {
    std::shared_ptr<Segment> segment;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] {
        const bool next = NextUntaken() != nullptr;
        return (next && outputBytes_ < limits_.outputBytes) || (stopping_ && !next);
      });
      segment = NextUntaken();
      if (segment == nullptr) return;
      segment->taken = true;
    }
    try {
      EncodeSegment(*segment);
    } catch (const std::bad_alloc&) {
      Fail(kOutOfMemory);
      EndSegment(*segment);
    }
  }
}

std::shared_ptr<SegmentPool::Segment> SegmentPool::NextUntaken() const {
  if (holding_) return nullptr;
  for (const auto& segment : segments_) {
    if (!segment->taken) return segment;
  }
  return nullptr;
}

void SegmentPool::EncodeSegment(Segment& segment) {
  SegmentEncoder encoder;
  Status status = encoder.Open(plan_, monitor_);
  if (!status) Fail(status.error());
  const SegmentEncoder::PacketSink sink = [&](PacketPtr packet) {
    std::lock_guard lock(mutex_);
    outputBytes_ += static_cast<size_t>(packet->size);
    segment.output.push_back(std::move(packet));
    changed_.notify_all();
  };
  if (status) {
    status =
        segment.whole ? EncodePiece(segment, encoder, sink) : EncodeQueued(segment, encoder, sink);
    if (!status) Fail(status.error());
  }
  if (status && !failed_) {
    status = encoder.Flush(sink);
    if (!status) Fail(status.error());
  }
  EndSegment(segment);
}

Status SegmentPool::EncodeQueued(Segment& segment, SegmentEncoder& encoder,
                                 const SegmentEncoder::PacketSink& sink) {
  FrameChange change;
  while (TakeChange(segment, change)) {
    if (failed_) continue;
    if (Status status = encoder.Encode(change, sink); !status) return status;
  }
  return {};
}

// The piece's encoder starts from the held segment's first change, which alone is whole.
Status SegmentPool::EncodePiece(const Segment& piece, SegmentEncoder& encoder,
                                const SegmentEncoder::PacketSink& sink) {
  for (const FrameChange& change : *piece.whole) {
    if (change.tick >= piece.until || failed_) break;
    Status status = change.tick < piece.from ? encoder.Skip(change) : encoder.Encode(change, sink);
    if (!status) return status;
  }
  return {};
}

// The segment's next change, waiting for it; false once the segment is closed and empty.
bool SegmentPool::TakeChange(Segment& segment, FrameChange& change) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !segment.input.empty() || segment.inputClosed; });
  if (segment.input.empty()) return false;
  change = std::move(segment.input.front());
  segment.input.pop_front();
  queuedBytes_ -= change.packed.size();
  changed_.notify_all();
  return true;
}

// Whatever was still queued for a failed segment goes too, so the show's thread never waits.
void SegmentPool::EndSegment(Segment& segment) {
  std::lock_guard lock(mutex_);
  for (const FrameChange& left : segment.input) queuedBytes_ -= left.packed.size();
  segment.input.clear();
  segment.outputDone = true;
  changed_.notify_all();
}

// Writes the segments' packets in order, each as soon as every segment before it is written.
void SegmentPool::WriteLoop() {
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
    if (Status written = write_(*packet); !written) Fail(written.error());
  }
}

}  // namespace lumo
