// The headless back end: no window, no sleeping. Frames go to an optional sink; keys come from a
// script of emulated times and from the auto-advance rule (Space whenever `hold` has passed since
// the last key was read or pressed).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pc/console.h"
#include "pc/display.h"

namespace lumo {

struct ScriptedKey {
  uint64_t atUs = 0;  // emulated time at which the key is pressed
  PcKey key;
};

class HeadlessDisplay : public DisplayBackend {
 public:
  using FrameSink = std::function<void(const FrameView& frame, uint64_t emulatedUs)>;

  void SetKeyScript(std::vector<ScriptedKey> keys);
  void SetHoldMicros(uint64_t holdUs);  // 0 turns auto-advance off
  void SetFrameSink(FrameSink sink);

  bool Open() override;
  void Present(const FrameView& frame, uint64_t emulatedUs) override;
  void CollectKeys(uint64_t emulatedUs) override;
  void WaitFor(uint64_t emulatedUs) override;
  bool KeysCanArrive() const override;

 private:
  std::vector<ScriptedKey> script_;
  size_t nextScripted_ = 0;
  uint64_t holdUs_ = 0;
  FrameSink sink_;
};

}  // namespace lumo
