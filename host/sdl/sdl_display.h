// The player's back end: an SDL2 window showing the emulated monitor.
//
// The 640x350 picture fills the largest 4:3 area of a resizable window titled "Lumo", letterboxed,
// drawn by the chosen monitor (sharp unless told: crisp at whole-number scales, smoothed only
// between pixels at others); the title tells pause, speed changes, screenshots and recordings.
// Host keys become PC keys for the show; a few key combinations belong to the window and never
// reach it; one of them opens the item menu, which the window draws over the picture (never into
// the emulated screen) while the show stands still. Closing the window, SIGINT or SIGTERM make
// the show leave as if Esc had been pressed. Between retraces the back end sleeps, so emulated
// time keeps pace with the host's clock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/monitor.h"
#include "host/scaler.h"
#include "host/sdl/item_menu.h"
#include "host/sdl/sdl_screenshot.h"
#include "pc/display.h"
#include "pc/machine.h"

namespace lumo {

// Where the picture goes in a window (or full screen) of the given size: the largest 4:3 rectangle
// that fits, centred; when that would be narrower than the source although the window is wide
// enough, the source's width over the whole height instead, so no column is lost.
struct PicturePlace {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PicturePlace&) const = default;
};
PicturePlace PlacePicture(int windowWidth, int windowHeight, int sourceWidth);

// The window's size and place on the desktop (when `placed`; else the desktop centres it) and
// whether it is full screen. Size and place are those of the window when not full screen.
struct WindowGeometry {
  int width = 960, height = 720;
  int x = 0, y = 0;
  bool placed = false;
  bool fullscreen = false;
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

  // A card of these lines shown before the first picture, until a key other than the window's is
  // pressed (Esc leaves); none when empty. Call before the show starts.
  void SetWarning(std::vector<std::string> lines);
  // Whether the warning card was shown.
  bool WarningShown() const;
  // Whether the viewer asked to leave (window closed, SIGINT or SIGTERM).
  bool QuitRequested() const;
  // Whether the window opens full screen (Alt+Enter still switches); call before Open.
  void SetFullscreen(bool on);
  // How the window opens; call before Open.
  void SetWindowGeometry(const WindowGeometry& geometry);
  // The window's geometry now, or as it was when it closed.
  WindowGeometry Geometry() const;
  // The speed class the viewer chose with Ctrl+F11 / Ctrl+F12 or on the settings page, if they
  // did.
  std::optional<SpeedClass> SpeedChosen() const;
  // The machine and the monitor the viewer chose on the settings page, by name, if they did. A
  // machine chosen ends the run as a jump to the item playing does (TakeChosenItem); the next
  // run is to play on it.
  std::optional<std::string> MachineChosen() const;
  std::optional<std::string> MonitorChosen() const;
  // What the settings page offers.
  void SetSettingChoices(std::vector<SettingGroup> groups);
  // The monitor the picture is shown on (sharp unless told); any time, the next frame shows it.
  void SetMonitor(const MonitorChoice& monitor);
  // Where Ctrl+F5 puts its pictures and Ctrl+F7 its recordings (default "capture" under the
  // current directory): one folder for both, or each its own. What killed players left there
  // (temporaries, the empty files that claimed their numbers) is cleared.
  void SetCaptureDirectory(std::string directory);
  void SetCaptureDirectories(std::string pictures, const std::string& videos);
  // What Ctrl+F5 saves: the picture as shown (4:3, the monitor's, near the window's size; the
  // default) or exactly the emulated screen.
  void SetScreenshotShape(ScreenshotShape shape);
  // The path of the last picture Ctrl+F5 wrote, empty before the first.
  const std::string& LastScreenshot() const;
  // Resizes the window (leaving full screen first), as a viewer dragging its corner would.
  void SetWindowSize(int width, int height);
  // The entries of the item menu (Ctrl+F6), and the step playing now, which it marks.
  void SetMenuEntries(std::vector<MenuEntry> entries);
  void SetCurrentItem(int step);
  // The step the viewer chose in the menu since the last call, if any.
  std::optional<int> TakeChosenItem();
  bool MenuOpen() const;
  // Whether the picture is scaled by the renderer on the GPU rather than by the CPU scaler.
  bool ScalesOnGpu() const;
  // The window's pixels as last presented, 32-bit ARGB row by row; false when they cannot be read.
  // Exact on the CPU paths (the window's framebuffer, the software renderer); a GPU renderer may
  // have moved on to its next buffer.
  bool ReadWindow(std::vector<uint32_t>& pixels, int& width, int& height) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumo
