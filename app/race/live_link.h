// What a window gives the sides of a race it shows: one instant zero that paces every side to
// real time, each side's inbox of keys, and the end of the race when the window closes. The
// window's thread presses keys and ends the race; each side's thread takes its keys and waits
// for its time here.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "pc/console.h"

namespace lumo::race {

class LiveLink {
 public:
  explicit LiveLink(size_t sides) : inboxes_(sides), arrived_(sides, false) {}

  // The race's instant zero: now. Before any side starts.
  void Begin() { zero_ = std::chrono::steady_clock::now(); }
  // A side has reached the item the race starts at (--from); returns once every side has, and
  // the race's instant zero is then. A side that arrives again is not waited for.
  void ArriveAndWait(size_t side) {
    std::unique_lock lock(mutex_);
    if (arrived_[side]) return;
    arrived_[side] = true;
    if (std::find(arrived_.begin(), arrived_.end(), false) == arrived_.end()) {
      zero_ = std::chrono::steady_clock::now();
      allArrived_.notify_all();
      return;
    }
    allArrived_.wait(lock, [this] {
      return std::find(arrived_.begin(), arrived_.end(), false) == arrived_.end();
    });
  }
  void Press(size_t side, PcKey key) {
    const std::lock_guard lock(mutex_);
    inboxes_[side].push_back(key);
  }
  std::vector<PcKey> Take(size_t side) {
    const std::lock_guard lock(mutex_);
    std::vector<PcKey> keys;
    keys.swap(inboxes_[side]);
    return keys;
  }
  // The viewer leaves (Esc, or the window closed): every side stops keeping pace and takes the
  // show's way out.
  void End() { ended_ = true; }
  bool Ended() const { return ended_; }
  // The race is given up for another (a jump in the window's menu): every side ends its run at
  // its next retrace, as a stop time ends it, so the next race starts from nothing of this one.
  void Abandon() { abandoned_ = true; }
  bool Abandoned() const { return abandoned_; }
  // Returns once the host's clock has caught up with `emulatedUs` of the race.
  void WaitFor(uint64_t emulatedUs) const {
    std::this_thread::sleep_until(zero_ + std::chrono::microseconds(emulatedUs));
  }

 private:
  std::chrono::steady_clock::time_point zero_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::vector<std::vector<PcKey>> inboxes_;
  std::vector<bool> arrived_;
  std::condition_variable allArrived_;
  std::atomic<bool> ended_{false};
  std::atomic<bool> abandoned_{false};
};

}  // namespace lumo::race
