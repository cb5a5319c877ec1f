// The command line of lumo-capture, and the part of it that lumo shares (the options that choose
// the emulated PC and where the show starts, parsed by the same code). Parsing checks every value
// (machine and speed names against the known ones, numbers, the key script) and reports the first
// bad one in a sentence that says what would have been accepted; whether output paths can be
// written is checked by the run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/capture/span.h"
#include "host/headless_display.h"
#include "host/monitor.h"
#include "host/video_format.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/result.h"

namespace lumo::capture {

// GIF frames a second when --fps is not given.
inline constexpr int kDefaultFps = 10;
// Auto-advance used when neither a key script nor --hold is given, so a bare run ends.
inline constexpr uint64_t kDefaultHoldUs = 2000000;

// The video sizes --size takes: 4:3 in even pixels (or whole multiples of the source), up to
// four times 1920x1440.
inline constexpr uint64_t kMinVideoWidth = 64;
inline constexpr uint64_t kMinVideoHeight = 48;
inline constexpr uint64_t kMaxVideoWidth = 7680;
inline constexpr uint64_t kMaxVideoHeight = 5760;

// The memory budget --video-memory takes, in megabytes.
inline constexpr uint64_t kDefaultVideoMemoryMb = 1024;
inline constexpr uint64_t kMinVideoMemoryMb = 64;
inline constexpr uint64_t kMaxVideoMemoryMb = 1 << 20;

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
  uint64_t videoMemoryMb = kDefaultVideoMemoryMb;
  bool list = false;  // print the steps and stop
  std::optional<ItemRef> from, to;
  bool quiet = false;         // no progress on standard error
  std::string sheetPath;      // empty: no contact sheet
  bool fullscreen = false;    // lumo only: open the window full screen
  bool machineGiven = false;  // --machine was on the command line
  std::string captureDir;     // lumo only: where screenshots and recordings go; empty: default
  bool noConfig = false;      // lumo only: the settings file is neither read nor written
  bool noWarning = false;     // lumo only: no flashing-colours card at the first start
  bool printConfig = false;   // lumo only: show the settings in force and stop
  // How the 4:3 pictures, the videos and the window look; --size also sizes the --aspect PNGs.
  MonitorKind monitor = MonitorKind::Sharp;
  bool monitorMask = false;  // crt with the aperture grille
  bool sizeGiven = false;
  bool monitorGiven = false;        // --monitor was on the command line
  std::vector<std::string> beside;  // machines that race the --machine one, side by side
};

// The options, or the sentence that says which one is wrong.
using OptionsResult = Result<CaptureOptions>;

// Parses the arguments after the program name. Accepts "--name value" and "--name=value".
OptionsResult ParseOptions(const std::vector<std::string>& args);

// lumo's command line: the options the table gives the player (kPlayer or kBoth), from --machine
// and --from to --capture-dir and --print-config. With no arguments it gives exactly the show as it
// always was.
OptionsResult ParsePlayerOptions(const std::vector<std::string>& args);

// The programs an option belongs to, as bits.
enum OptionPrograms : unsigned { kCapture = 1, kPlayer = 2, kBoth = kCapture | kPlayer };

// One row of the option table (see options.cpp), from which both programs' --help, their man
// pages and the bash completion are made.
struct OptionRow {
  const char* name;       // "--out"
  const char* shortName;  // "-h", or nullptr
  const char* argument;   // the value's name in the help ("DIR"), nullptr for a flag
  unsigned programs;      // kCapture, kPlayer or kBoth
  const char* help;       // one line, with {machines}, {speeds} and {max-fps} still to fill in
};
std::span<const OptionRow> Options();
// The help line of OPTION with the lists and limits of this build filled in.
std::string OptionHelp(const OptionRow& option);
// The words the value of OPTION is one of (--monitor's sharp, crt and crt-mask), for the bash
// completion; empty when the value is free (a number, a path, an item).
std::vector<std::string> OptionValues(const OptionRow& option);
std::string MachineNames();  // "vga, ega256, ..."
std::string SpeedNames();    // "8088, 286, 386, 486"

// The one line lumo-capture prints when asked to write nothing: it plays the show only to see
// that it runs, so it says so and where to look; empty when there is an output, --list, --quiet,
// --help or --version.
std::string NothingToWriteNote(const CaptureOptions& options);
// The monitor of the options on the adapter of their machine.
MonitorChoice MonitorOf(const CaptureOptions& options);

std::string HelpText();
std::string PlayerHelpText();
std::string VersionText(const std::string& program = "lumo-capture");

}  // namespace lumo::capture
