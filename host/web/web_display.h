// The browser's back end: the emulated monitor drawn on the page's canvas, keys from the page.
//
// At every retrace the back end keeps the visible page and palette; just before it hands the
// browser its turn (a sleep of the clock's wait, which ASYNCIFY turns into a return to the event
// loop) it gives the page the newest frame, which expands it through the palette and scales it.
// Key presses on the picture become PC keys with the player's mapping; the player's window keys
// (Ctrl+F5 picture, Ctrl+F7 recording, Ctrl+F11/F12 speed, Alt+Pause pause, Alt+Enter full
// screen, Ctrl+F6 the item menu) stay with the page, and every other key with Ctrl, Alt or Meta,
// and Tab, is left to the browser. The page is handed only the rows that changed since its last
// frame; with a monitor other than sharp the back end also scales the whole picture itself, at the
// canvas's size, and hands the page that. Paced to the host clock unless a fast run was asked for;
// while forwarding (the run before a chosen item) nothing is shown and nothing waits.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "host/headless_display.h"
#include "host/monitor.h"
#include "host/web/dom_keys.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/machine.h"

namespace lumo {

class WebDisplay : public DisplayBackend {
 public:
  // Fast runs do not wait for the host clock; the page still gets a frame every few milliseconds.
  explicit WebDisplay(bool fast);
  ~WebDisplay() override;
  WebDisplay(const WebDisplay&) = delete;
  WebDisplay& operator=(const WebDisplay&) = delete;

  bool Open() override;
  void Present(const FrameView& frame, uint64_t emulatedUs) override;
  void CollectKeys(uint64_t emulatedUs) override;
  void WaitFor(uint64_t emulatedUs) override;
  void Close() override;

  // Keys pressed at emulated times and the auto-advance rule, exactly as a headless run has them,
  // on top of the keys typed on the page.
  void SetKeyScript(std::vector<ScriptedKey> keys);
  void SetHoldMicros(uint64_t holdUs);

  // The monitor the page shows the picture on (sharp, drawn by the page itself, unless told).
  void SetMonitor(const MonitorChoice& monitor) { monitor_.Choose(monitor); }

  // While forwarding the show plays unseen, as fast as it can, with Space pressed every two
  // emulated seconds as lumo-capture presses it; keys typed on the page are dropped until it ends.
  void SetForwarding(bool forwarding);

  // A moment to reach unseen: after any forwarding to an item the show goes on unseen, with its
  // own keys (the script's and the auto-advance), up to the retrace at this emulated time, which
  // is the first the page shows (and hands to it once, as the moment's frame).
  void SetMoment(uint64_t emulatedUs);

  // The keys typed on the page that reached the show in this run, each at the emulated time it
  // was pressed: with the key script, what replays the run to a moment.
  const std::vector<ScriptedKey>& TypedKeys() const { return typed_; }

  // Gives the page the frame on screen now, whatever was drawn before (the frozen last frame).
  void ShowFrame(const FrameView& frame);

  // The graphics frame the last retrace presented and that retrace's emulated time; false before
  // the first, in text mode and while forwarding.
  bool LastPresented(FrameView& frame, uint64_t& emulatedUs) const;

  // A new run of the show: the keys typed so far belong to the last one.
  void StartRun() {
    typed_.clear();
    speedChangedInRun_ = false;
  }
  // Ctrl+F11 / Ctrl+F12 changed the speed in this run, which no key script replays.
  bool SpeedChangedInRun() const { return speedChangedInRun_; }

  // Called from the page's key handler; true when the page should keep the browser's default.
  bool OnKeyDown(const DomKeyPress& press);
  void TogglePause();
  void SetPaused(bool paused);
  bool Paused() const { return paused_; }

  // A step chosen in the page's item menu ends the run at the next retrace (a StopRequest from
  // CollectKeys), paused or not; the program then plays the show again up to it.
  void ChooseItem(int step);
  std::optional<int> TakeChosenItem();
  // The speed class last chosen with Ctrl+F11 / Ctrl+F12, which the next run keeps.
  std::optional<SpeedClass> SpeedChosen() const { return speedChosen_; }

 private:
  void KeepFrame(const FrameView& frame);
  void DrawIfChanged();
  void HandToBrowser(double sleepMs);
  void ShowStatus();
  bool OnShowKey(const DomKeyPress& press);

  void UpdateForwarding();

  HeadlessDisplay script_;
  HeadlessDisplay forward_;
  bool forwarding_ = false;      // nothing is shown: forwardingItem_ or before the moment
  bool forwardingItem_ = false;  // before the item the run starts from, with forward_'s keys
  std::optional<uint64_t> momentUs_;
  std::vector<ScriptedKey> typed_;
  bool fast_ = false;
  bool open_ = false;
  bool paused_ = false;
  bool statusShown_ = false;
  std::optional<int> chosenStep_;
  std::optional<SpeedClass> speedChosen_;
  bool speedChangedInRun_ = false;
  SpeedClass shownSpeed_ = SpeedClass::Pc386;
  std::deque<PcKey> pending_;
  std::vector<uint8_t> pixels_;
  int width_ = 0;
  int height_ = 0;
  PaletteType palette_{};
  bool graphics_ = false;
  bool changed_ = false;
  bool presented_ = false;  // pixels_ holds the frame of the retrace at presentedUs_
  uint64_t presentedUs_ = 0;
  int dirtyTop_ = 0;  // the rows [dirtyTop_, dirtyBottom_) changed since the page's last frame
  int dirtyBottom_ = 0;
  bool paceStarted_ = false;
  double paceHostStartMs_ = 0;
  uint64_t paceEmulatedStartUs_ = 0;
  double lastYieldMs_ = 0;
  double lastChangeMs_ = 0;
  MonitorScaler monitor_;
  std::vector<uint32_t> scaled_;  // the last picture the monitor drew, as RGBA
  int scaledSize_ = 0;            // its width << 16 | height
};

}  // namespace lumo
