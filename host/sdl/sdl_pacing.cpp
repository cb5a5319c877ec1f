// The player's pacing: the emulated time of a retrace against the host clock since the count
// started.
#include "host/sdl/sdl_pacing.h"

#include <algorithm>
#include <thread>

namespace lumo {

namespace {

// Behind by more than this, the player stops trying to catch up and runs on from now.
constexpr auto kMaxLag = std::chrono::milliseconds(250);
constexpr auto kMaxSleep = std::chrono::milliseconds(100);

}  // namespace

void SdlPacer::WaitFor(uint64_t emulatedUs) {
  const auto now = HostClock::now();
  if (!started_) {
    started_ = true;
    hostStart_ = now;
    emulatedStartUs_ = emulatedUs;
    return;
  }
  const auto due = hostStart_ + std::chrono::microseconds(emulatedUs - emulatedStartUs_);
  if (now > due + kMaxLag) {
    // The host could not keep up (or the show was paused): run on from here.
    hostStart_ = now;
    emulatedStartUs_ = emulatedUs;
    return;
  }
  if (due > now) std::this_thread::sleep_for(std::min<HostClock::duration>(due - now, kMaxSleep));
}

}  // namespace lumo
