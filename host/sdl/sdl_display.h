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

#include "pc/console.h"
#include "pc/display.h"

namespace lumo {

// The PC key for a host key press (SDL key code and modifier bits): Enter, Esc, Backspace, Tab,
// Ctrl+letter and the extended keys. False for keys that give nothing, and for printable
// characters, which arrive as text (TextToPcKey) so the keyboard layout is respected.
bool HostKeyToPcKey(int32_t keycode, uint16_t modifiers, PcKey& key);
// The PC key for one piece of host text input: printable ASCII only.
bool TextToPcKey(const char* text, PcKey& key);

// Sharp-bilinear scaling along one axis: each output pixel takes source pixel `first`, blended
// with `second` by weight/256. The result equals scaling the picture up by the smallest whole
// factor that reaches `out` (nearest) and then smoothly to `out`, so only the output pixels that
// straddle a source pixel's edge are blends, and a whole-number scale blends none.
struct AxisStep {
  uint16_t first = 0;
  uint16_t second = 0;
  uint16_t weight = 0;  // 0..256
};
std::vector<AxisStep> SharpBilinearAxis(int in, int out);

// Expands a frame through its palette into 32-bit ARGB pixels at another size, sharp-bilinear.
class SharpBilinearScaler {
 public:
  void Resize(int sourceWidth, int sourceHeight, int outWidth, int outHeight);
  // `out` holds outHeight rows of pitchPixels pixels; frames of another size are ignored.
  void Scale(const FrameView& frame, uint32_t* out, size_t pitchPixels);

 private:
  int sourceWidth_ = 0, sourceHeight_ = 0, outWidth_ = 0, outHeight_ = 0;
  std::vector<AxisStep> columns_;
  std::vector<AxisStep> rows_;
  std::vector<uint32_t> rowCache_;  // each source row widened to outWidth
};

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
  // Where Ctrl+F5 puts its pictures (default "capture" under the current directory).
  void SetCaptureDirectory(std::string directory);
  // The path of the last picture Ctrl+F5 wrote, empty before the first.
  const std::string& LastScreenshot() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumo
