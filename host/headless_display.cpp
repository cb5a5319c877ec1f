// The headless back end: frames go to an optional sink, keys come from a script of emulated times
// and from the auto-advance rule, and nothing sleeps, so a run takes only as long as the host needs
// to compute it. A scripted key that finds the type-ahead buffer full is lost, as a keystroke on a
// busy PC would be.
#include "host/headless_display.h"

#include <algorithm>

#include "pc/clock.h"
#include "pc/keys.h"

namespace lumo {

void HeadlessDisplay::SetKeyScript(std::vector<ScriptedKey> keys) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.atUs < b.atUs; });
  script_ = std::move(keys);
  nextScripted_ = 0;
}

void HeadlessDisplay::SetHoldMicros(uint64_t holdUs) {
  holdUs_ = holdUs;
}

void HeadlessDisplay::SetFrameSink(FrameSink sink) {
  sink_ = std::move(sink);
}

bool HeadlessDisplay::Open() {
  return true;
}

void HeadlessDisplay::Present(const FrameView& frame, uint64_t emulatedUs) {
  if (sink_) sink_(frame, emulatedUs);
}

void HeadlessDisplay::CollectKeys(uint64_t emulatedUs) {
  while (nextScripted_ < script_.size() && script_[nextScripted_].atUs <= emulatedUs) {
    PushKey(script_[nextScripted_].key);
    ++nextScripted_;
  }
  if (holdUs_ != 0 && emulatedUs >= LastKeyActivityMicros() + holdUs_) PushKey(keys::kSpace);
}

void HeadlessDisplay::WaitFor(uint64_t /*emulatedUs*/) {}

bool HeadlessDisplay::KeysCanArrive() const {
  return holdUs_ != 0 || nextScripted_ < script_.size();
}

}  // namespace lumo
