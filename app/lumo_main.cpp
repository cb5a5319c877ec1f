// lumo: plays the show in a window. With no arguments it is the show exactly as it always was;
// the options it shares with lumo-capture choose the emulated PC and where the show starts.
//
// --from plays the show up to the chosen item unseen and as fast as the host allows, pressing
// Space every two seconds of emulated time as lumo-capture does, and only then hands the frames
// to the window: the item starts in the state a whole run gives it.
//
// The settings file gives the window, the machine, the speed and the monitor their values unless
// the command line names them; what the viewer changes in the window (its size and place, full
// screen, the machine, the speed, the monitor) is written back when it closes. Command-line values
// hold for one run only.
#include <chrono>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/capture/options.h"
#include "app/capture/span.h"
#include "app/capture/text_output.h"
#include "app/player/capture_folders.h"
#include "app/player/player_session.h"
#include "app/player/settings.h"
#include "app/race/race_window.h"
#include "host/monitor.h"
#include "host/sdl/sdl_display.h"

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

// The settings in force: the system-wide file's and the user's (unless --no-config), then the
// command line's.
struct SettingsInForce {
  player::Settings file;  // as read, which is what the window's changes are measured against
  player::Settings used;
  player::Origins origins;
  std::string path;
  std::string text;  // the user's file as read, which the window's changes are written into
  player::FileState state = player::FileState::Missing;
};

// The files' settings: the system-wide defaults under the user's own.
void ReadSettingsFiles(SettingsInForce& in) {
  player::LoadedSettings system = player::LoadSettings(player::SystemSettingsPath());
  for (const std::string& warning : system.warnings) std::cerr << warning << "\n";
  for (player::Origin player::Origins::*origin :
       {&player::Origins::windowSize, &player::Origins::windowPlace, &player::Origins::fullscreen,
        &player::Origins::machine, &player::Origins::speed, &player::Origins::monitor,
        &player::Origins::warningShown, &player::Origins::screenshot}) {
    if (system.parsed.origins.*origin == player::Origin::File) {
      system.parsed.origins.*origin = player::Origin::SystemFile;
    }
  }
  const player::LoadedSettings loaded =
      player::LoadSettings(in.path, system.parsed.settings, system.parsed.origins);
  for (const std::string& warning : loaded.warnings) std::cerr << warning << "\n";
  in.file = loaded.parsed.settings;
  in.origins = loaded.parsed.origins;
  in.text = loaded.text;
  in.state = loaded.state;
}

SettingsInForce ResolveSettings(const capture::CaptureOptions& options) {
  SettingsInForce in;
  in.path = player::SettingsPath();
  if (options.noConfig) {
    in.state = player::FileState::Ignored;
  } else {
    ReadSettingsFiles(in);
  }
  in.used = in.file;
  if (options.machineGiven) {
    in.used.machine = options.machine;
    in.origins.machine = player::Origin::CommandLine;
  }
  if (options.speed) {
    in.used.speed = options.speed;
    in.origins.speed = player::Origin::CommandLine;
  }
  if (options.fullscreen) {
    in.used.fullscreen = true;
    in.origins.fullscreen = player::Origin::CommandLine;
  }
  if (options.monitorGiven) {
    in.used.monitor = options.monitorMask                   ? kMonitorWithMask
                      : options.monitor == MonitorKind::Crt ? "crt"
                                                            : "sharp";
    in.origins.monitor = player::Origin::CommandLine;
  }
  return in;
}

// The monitor of the settings in force, on the adapter of the machine in force.
MonitorChoice MonitorInForce(const capture::CaptureOptions& options, const player::Settings& used) {
  capture::CaptureOptions shown = options;
  shown.machine = used.machine;
  shown.monitorMask = used.monitor == kMonitorWithMask;
  shown.monitor = shown.monitorMask ? MonitorKind::Crt
                                    : ParseMonitorKind(used.monitor).value_or(MonitorKind::Sharp);
  return capture::MonitorOf(shown);
}

WindowGeometry GeometryOf(const player::Settings& settings) {
  WindowGeometry geometry;
  geometry.width = settings.windowWidth;
  geometry.height = settings.windowHeight;
  geometry.placed = settings.windowPlace.has_value();
  if (settings.windowPlace) {
    geometry.x = settings.windowPlace->x;
    geometry.y = settings.windowPlace->y;
  }
  geometry.fullscreen = settings.fullscreen;
  return geometry;
}

// What the viewer changed in the window, written into the file as the viewer left it; a file that
// could not be read at all is left alone for the viewer to mend.
void RememberWindow(const SettingsInForce& in, const SdlDisplay& window) {
  if (in.state == player::FileState::Ignored || in.state == player::FileState::Damaged ||
      in.path.empty()) {
    return;
  }
  player::Settings kept = in.file;
  const WindowGeometry geometry = window.Geometry();
  kept.windowWidth = geometry.width;
  kept.windowHeight = geometry.height;
  if (geometry.placed) kept.windowPlace = player::WindowPlace{geometry.x, geometry.y};
  if (in.origins.fullscreen != player::Origin::CommandLine) kept.fullscreen = geometry.fullscreen;
  if (window.SpeedChosen()) kept.speed = window.SpeedChosen();
  if (window.MachineChosen()) kept.machine = *window.MachineChosen();
  if (window.MonitorChosen()) kept.monitor = *window.MonitorChosen();
  if (window.WarningShown()) kept.warningShown = true;
  if (kept == in.file && in.state == player::FileState::Read) return;
  if (Status saved = player::UpdateSettingsFile(in.path, in.text, in.file, kept); !saved) {
    std::cerr << "lumo: settings not saved: " << saved.error() << "\n";
  }
}

// Prints one of the texts that end the program at once; a text that cannot be written is an
// output that failed, as in lumo-capture.
int PrintText(const std::string& text) {
  if (Status printed = capture::WriteStandardOutput(text); !printed) {
    std::cerr << "lumo: " << printed.error() << "\n";
    return kUsageExitCode;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const capture::OptionsResult parsed = capture::ParsePlayerOptions(args);
  if (!parsed.ok()) {
    std::cerr << "lumo: " << parsed.error() << "\n";
    return kUsageExitCode;
  }
  const capture::CaptureOptions& options = parsed.value();
  if (options.help) return PrintText(capture::PlayerHelpText());
  if (options.version) return PrintText(capture::VersionText("lumo"));
  if (options.list) return PrintText(capture::StepList());
  const SettingsInForce in = ResolveSettings(options);
  if (options.printConfig) {
    return PrintText(player::DescribeSettings(in.used, in.origins, in.path, in.state));
  }

  if (!options.beside.empty()) {
    capture::CaptureOptions race = options;
    race.machine = in.used.machine;
    race.speed = in.used.speed;
    race.seed = options.seedGiven ? options.seed : HostTimeOfDayCs();
    return race::PlayRaceWindow(race, std::cerr);
  }

  SdlDisplay window;
  window.SetWindowGeometry(GeometryOf(in.used));
  window.SetMonitor(MonitorInForce(options, in.used));
  const player::CaptureFolders folders =
      player::ChooseCaptureFolders(options.captureDir, player::StartedFromTerminal());
  window.SetCaptureDirectories(folders.pictures, folders.videos);
  window.SetScreenshotShape(in.used.screenshot == "exact" ? ScreenshotShape::Exact
                                                          : ScreenshotShape::Shown);
  // The first start warns, as the page does, before the first picture; the file remembers it.
  if (in.state == player::FileState::Missing && !in.used.warningShown && !options.noWarning) {
    window.SetWarning({"Warning: the show has rapidly flashing colours (palette effects).", "",
                       "Press any key to start it; Esc leaves."});
  }
  player::SessionSettings session;
  session.machine = *FindMachine(in.used.machine);
  session.speed = in.used.speed;
  session.startTimeOfDayCs = options.seedGiven ? options.seed : HostTimeOfDayCs();
  session.from = options.from;
  session.holdUs = options.holdUs;
  const player::SessionResult result = player::PlaySession(window, session);
  const int code = result.exitCode;
  const bool opened = result.opened;
  window.Close();
  if (opened) RememberWindow(in, window);
  if (!opened && code == 1) {
    std::cerr << "lumo: no display could be opened; lumo-capture renders the show to PNG or GIF "
                 "without one\n";
  }
  return code;
}
