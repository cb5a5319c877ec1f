// The command line of lumo-capture, and the part of it that lumo shares (the options that choose
// the emulated PC and where the show starts, parsed by the same code). Parsing checks every value
// (machine and speed names against the known ones, numbers, the key script) and reports the first
// bad one in a sentence that says what would have been accepted; whether output paths can be
// written is checked by the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/capture/span.h"
#include "host/headless_display.h"
#include "host/video_format.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace lumo::capture {

// The emulated time of day runs from midnight to 23:59:59.99 in hundredths of a second.
inline constexpr int kDefaultFps = 10;
// Auto-advance used when neither a key script nor --hold is given, so a bare run ends.
inline constexpr uint64_t kDefaultHoldUs = 2000000;

struct CaptureOptions {
  std::string outDir;   // PNG directory; empty: no PNGs
  bool aspect = false;  // PNGs stretched to 4:3
  std::string gifPath;  // empty: no GIF
  int fps = kDefaultFps;
  std::string machine = "vga";
  uint32_t seed = 0;                // emulated time of day at start, centiseconds
  bool seedGiven = false;           // lumo starts at the host's time of day without one
  std::optional<SpeedClass> speed;  // nullopt: the machine's own
  std::vector<ScriptedKey> keys;
  bool keysGiven = false;
  uint64_t holdUs = 0;       // 0: no auto-advance
  std::string logPath;       // empty: no log; "-" for standard output
  uint64_t stopAfterUs = 0;  // 0: run to the end
  bool help = false;
  bool version = false;
  std::string videoPath;                // empty: no video; the extension chooses the format
  int videoWidth = kDefaultVideoWidth;  // the video's 4:3 picture
  int videoHeight = kDefaultVideoHeight;
  int videoFps = 0;                // 0: the monitor's retraces; else 60, 50 or 30 (constant rate)
  bool videoEveryRetrace = false;  // --cfr
  VideoChroma videoChroma = VideoChroma::k420;
  bool list = false;  // print the steps and stop
  std::optional<ItemRef> from, to;
  bool quiet = false;       // no progress on standard error
  std::string sheetPath;    // empty: no contact sheet
  bool fullscreen = false;  // lumo only: open the window full screen
};

struct OptionsResult {
  CaptureOptions options;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// Parses the arguments after the program name. Accepts "--name value" and "--name=value".
OptionsResult ParseOptions(const std::vector<std::string>& args);

// lumo's command line: --help, --version, --machine, --speed, --seed, --from and --fullscreen.
// With no arguments it gives exactly the show as it always was.
OptionsResult ParsePlayerOptions(const std::vector<std::string>& args);

std::string HelpText();
std::string PlayerHelpText();
std::string PlayerUsage();  // the one-line form, shown after a bad option
std::string VersionText(const std::string& program = "lumo-capture");

}  // namespace lumo::capture
