// The progress line of lumo-capture. The estimate assumes every show item takes as long as the
// ones done so far on average, which is rough but steadies after the first few items.
#include "app/capture/progress.h"

#include <algorithm>
#include <cstdio>

#include "show/show.h"

namespace lumo::capture {

Progress::Progress(bool enabled) : enabled_(enabled), start_(Clock::now()) {}

Progress::~Progress() {
  if (shown_) std::fputs("\n", stderr);
}

void Progress::Update(int step, uint64_t emulatedUs) {
  if (!enabled_ || ++calls_ % 70 != 0) return;
  const double hostSeconds = std::chrono::duration<double>(Clock::now() - start_).count();
  if (hostSeconds < 1.0 || hostSeconds < lastShown_ + 0.25) return;
  lastShown_ = hostSeconds;
  shown_ = true;
  const int total = static_cast<int>(ShowSteps().size());
  const double done = std::max(1, step - 1) / static_cast<double>(total);
  std::fprintf(stderr, "\r  item %d of %d, %.1f s of show, about %.0f s left   ", step, total,
               static_cast<double>(emulatedUs) / 1e6, hostSeconds / done - hostSeconds);
  std::fflush(stderr);
}

}  // namespace lumo::capture
