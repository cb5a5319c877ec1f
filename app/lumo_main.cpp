// lumo: plays the show in a window. It takes no arguments.
#include <chrono>
#include <ctime>
#include <iostream>

#include "framework/run_session.h"
#include "host/sdl/sdl_display.h"
#include "show/show.h"

namespace {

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

}  // namespace

int main() {
  using namespace lumo;
  SdlDisplay display;
  RunSettings settings;
  settings.startTimeOfDayCs = HostTimeOfDayCs();
  settings.display = &display;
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
