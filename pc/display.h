// Display back ends: where the frames of the emulated monitor go and where keys come from.
//
// The clock calls the back end at every vertical retrace of the emulated monitor: Present hands it
// the visible page and the palette, CollectKeys lets it put the keys that arrived into the
// console's key buffer, and WaitFor lets a real-time back end sleep until the host clock catches up
// with the emulated one. The headless back end never sleeps.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/graphics.h"

namespace lumo {

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // Whether a real picture can be shown (DetectGraph answers -2 when not).
  virtual bool Open() = 0;
  virtual void Present(const FrameView& frame, uint64_t emulatedUs) = 0;
  virtual void CollectKeys(uint64_t emulatedUs) = 0;
  // Blocks until the host has caught up with emulatedUs; a headless back end returns at once.
  virtual void WaitFor(uint64_t emulatedUs) = 0;
  // False once no key can ever arrive again (a headless script used up, no auto-advance), so a
  // wait for a key can end the run instead of spinning for ever.
  virtual bool KeysCanArrive() const { return true; }
  virtual void Close() {}
};

// The back end the clock talks to; nullptr means frames go nowhere and no keys arrive.
void SetDisplayBackend(DisplayBackend* backend);
DisplayBackend* CurrentDisplayBackend();

}  // namespace lumo
