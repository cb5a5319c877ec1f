// The segment pool. Every segment starts with a keyframe and is encoded alone, so the cuts, not
// the workers, decide the bytes: a file is the same whatever the number of cores. A worker takes a
// new segment only while the writer is not far behind, and the oldest segment is always taken
// already, so the writer never waits for a worker that waits for it.
#include "host/video/segment_pool.h"

#include <sched.h>

#include <algorithm>
#include <new>
#include <system_error>

namespace lumo {

namespace {

constexpr char kOutOfMemory[] = "out of memory while encoding (--video-memory sets the budget)";
// Open segments beyond one per encoder. Waiting segments cost only their packed changes, and the
// more there are, the further the show can run ahead to keep every encoder busy.
constexpr size_t kSpareSegments = 64;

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
  changed_.wait(lock, [&] {
    return failed_ || queuedBytes_ == 0 ||
           queuedBytes_ + change.packed.size() <= limits_.queuedBytes;
  });
  if (failed_ || segments_.empty()) return;
  queuedBytes_ += change.packed.size();
  segments_.back()->input.push_back(std::move(change));
  changed_.notify_all();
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
  FrameChange change;
  while (TakeChange(segment, change)) {
    if (failed_) continue;
    status = encoder.Encode(change, sink);
    if (!status) {
      Fail(status.error());
      break;
    }
  }
  if (status && !failed_) {
    status = encoder.Flush(sink);
    if (!status) Fail(status.error());
  }
  EndSegment(segment);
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
