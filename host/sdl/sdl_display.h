// The player's back end: an SDL2 window showing the emulated monitor.
//
// The 640x350 picture fills a 4:3 area of a resizable window titled "Lumo", letterboxed, scaled by
// whole rows where the window allows and smoothed only between pixels (sharp-bilinear). Host keys
// become PC keys for the show; a few key combinations belong to the window and never reach it.
// Closing the window, SIGINT or SIGTERM make the show leave as if Esc had been pressed. Between
// retraces the back end sleeps, so emulated time keeps pace with the host's clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/scaler.h"
#include "pc/console.h"
#include "pc/display.h"

namespace lumo {

// The PC key for a host key press (SDL key code and modifier bits): Enter, Esc, Backspace, Tab,
// Ctrl+letter and the extended keys. False for keys that give nothing, and for printable
// characters, which arrive as text (TextToPcKey) so the keyboard layout is respected.
bool HostKeyToPcKey(int32_t keycode, uint16_t modifiers, PcKey& key);
// The PC key for one piece of host text input: printable ASCII only.
bool TextToPcKey(const char* text, PcKey& key);

class SdlDisplay : public DisplayBackend {
 public:
  SdlDisplay();
  ~SdlDisplay() override;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  // False when SDL's video cannot start or no window opens.
  bool Open() override;
  void Present(const FrameView& frame, uint64_t emulatedUs) override;
  void CollectKeys(uint64_t emulatedUs) override;
  void WaitFor(uint64_t emulatedUs) override;
  void Close() override;

  // Whether the viewer asked to leave (window closed, SIGINT or SIGTERM).
  bool QuitRequested() const;
  // Where Ctrl+F5 puts its pictures and Ctrl+F7 its recordings (default "capture" under the
  // current directory).
  void SetCaptureDirectory(std::string directory);
  // The path of the last picture Ctrl+F5 wrote, empty before the first.
  const std::string& LastScreenshot() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumo
