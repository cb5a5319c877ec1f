// What a window gives the sides of a race it shows: one instant zero that paces every side to
// real time, each side's inbox of keys, and the end of the race when the window closes. The
// window's thread presses keys and ends the race; each side's thread takes its keys and waits
// for its time here.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "pc/console.h"

namespace lumo::race {

class LiveLink {
 public:
  explicit LiveLink(size_t sides) : inboxes_(sides) {}

  // The race's instant zero: now. Before any side starts.
  void Begin() { zero_ = std::chrono::steady_clock::now(); }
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
  // Returns once the host's clock has caught up with `emulatedUs` of the race.
  void WaitFor(uint64_t emulatedUs) const {
    std::this_thread::sleep_until(zero_ + std::chrono::microseconds(emulatedUs));
  }

 private:
  std::chrono::steady_clock::time_point zero_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::vector<std::vector<PcKey>> inboxes_;
  std::atomic<bool> ended_{false};
};

}  // namespace lumo::race
