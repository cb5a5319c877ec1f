// Keeping emulated time in step with the host's clock: between retraces the player sleeps until
// the host clock reaches the emulated time, so a show waiting for a key costs almost no CPU. A
// player that falls far behind (a slow host, or a show that stood still) runs on from now rather
// than racing to catch up.
#pragma once

#include <chrono>
#include <cstdint>

namespace lumo {

class SdlPacer {
 public:
  // Sleeps until the host clock reaches `emulatedUs` (at most a tenth of a second at a time); the
  // first call after a restart only marks where both clocks start.
  void WaitFor(uint64_t emulatedUs);
  // The next WaitFor starts the count again: the show's time stood still meanwhile.
  void Restart() { started_ = false; }

 private:
  using HostClock = std::chrono::steady_clock;

  bool started_ = false;
  HostClock::time_point hostStart_;
  uint64_t emulatedStartUs_ = 0;
};

}  // namespace lumo
