// lumo: plays the show in a window. With no arguments it is the show exactly as it always was;
// the options it shares with lumo-capture choose the emulated PC and where the show starts.
//
// --from plays the show up to the chosen item unseen and as fast as the host allows, pressing
// Space every two seconds of emulated time as lumo-capture does, and only then hands the frames
// to the window: the item starts in the state a whole run gives it.
#include <chrono>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/capture/options.h"
#include "app/capture/span.h"
#include "framework/run_session.h"
#include "host/headless_display.h"
#include "host/sdl/sdl_display.h"
#include "pc/events.h"
#include "show/show.h"

namespace {

using namespace lumo;

constexpr int kUsageExitCode = 2;

// The host's local time of day in hundredths of a second: what the emulated PC's clock starts at.
uint32_t HostTimeOfDayCs() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
  const auto cs = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10;
  return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
                               cs);
}

// The window's back end, with the show before the chosen item played headless in front of it.
class FastForwardDisplay : public DisplayBackend, public EventSink {
 public:
  FastForwardDisplay(SdlDisplay& window, std::optional<capture::ItemRef> from, uint64_t holdUs)
      : window_(window), span_(std::move(from), std::nullopt) {
    headless_.SetHoldMicros(holdUs);
  }

  bool Open() override { return window_.Open() && headless_.Open(); }
  void Present(const FrameView& frame, uint64_t emulatedUs) override {
    if (span_.Inside()) window_.Present(frame, emulatedUs);
  }
  void CollectKeys(uint64_t emulatedUs) override {
    if (span_.Inside()) {
      window_.CollectKeys(emulatedUs);
    } else {
      headless_.CollectKeys(emulatedUs);
    }
  }
  void WaitFor(uint64_t emulatedUs) override {
    if (span_.Inside()) window_.WaitFor(emulatedUs);
  }
  bool KeysCanArrive() const override { return true; }
  void Close() override { window_.Close(); }

  void OnEvent(const ShowEvent& event) override {
    if (event.kind == EventKind::Item) span_.OnItem(event);
  }

 private:
  SdlDisplay& window_;
  HeadlessDisplay headless_;
  capture::SpanTracker span_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const capture::OptionsResult parsed = capture::ParsePlayerOptions(args);
  if (!parsed.ok()) {
    std::cerr << "lumo: " << parsed.error << "\n" << capture::PlayerUsage();
    return kUsageExitCode;
  }
  const capture::CaptureOptions& options = parsed.options;
  if (options.help) {
    std::cout << capture::PlayerHelpText();
    return 0;
  }
  if (options.version) {
    std::cout << capture::VersionText("lumo");
    return 0;
  }

  SdlDisplay window;
  window.SetFullscreen(options.fullscreen);
  window.SetMonitor(capture::MonitorOf(options));
  FastForwardDisplay display(window, options.from, options.holdUs);
  RunSettings settings;
  settings.machine = *FindMachine(options.machine);
  settings.speed = options.speed;
  settings.startTimeOfDayCs = options.seedGiven ? options.seed : HostTimeOfDayCs();
  settings.display = &display;
  settings.events = &display;
  int code = 0;
  bool opened = false;
  {
    RunSession session(settings);
    opened = session.DisplayOpened();
    code = session.Run(ShowSequence).exitCode;
  }
  display.Close();
  if (!opened && code == 1) {
    std::cerr << "lumo: no display could be opened; lumo-capture renders the show to PNG or GIF "
                 "without one\n";
  }
  return code;
}
