// The progress line of lumo-capture: items done, emulated time and an estimate of the time left,
// rewritten in place on a terminal's standard error a few times a second. It is fed from every
// retrace, so it looks at the host clock only now and then.
#pragma once

#include <chrono>
#include <cstdint>

namespace lumo::capture {

class Progress {
 public:
  explicit Progress(bool enabled);
  ~Progress();  // ends the line, if one was shown
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // One retrace of show item `step` at that emulated time.
  void Update(int step, uint64_t emulatedUs);

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  Clock::time_point start_;
  uint64_t calls_ = 0;
  double lastShown_ = 0;
  bool shown_ = false;
};

}  // namespace lumo::capture
