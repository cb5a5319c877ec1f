// Option parsing for lumo-capture. Each option has one small parser for its value; errors say
// which option was wrong, what it was given and what it accepts, because a capture run is often
// started from a script where a typo would otherwise cost a whole run.
#include "app/capture/options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/capture/gif_recorder.h"
#include "app/capture/key_script.h"
#include "host/video_format.h"

namespace lumo::capture {

namespace {

constexpr SpeedClass kSpeedClasses[] = {SpeedClass::Pc8088, SpeedClass::At286, SpeedClass::Pc386,
                                        SpeedClass::Pc486};

std::string MachineNames() {
  std::string names;
  for (const MachineProfile& profile : MachineProfiles()) {
    if (!names.empty()) names += ", ";
    names += profile.name;
  }
  return names;
}

std::string SpeedNames() {
  std::string names;
  for (SpeedClass speed : kSpeedClasses) {
    if (!names.empty()) names += ", ";
    names += SpeedClassName(speed);
  }
  return names;
}

std::optional<uint64_t> ParseWhole(const std::string& text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// Reads a key script file: a regular file (a FIFO or a directory would block or read as empty)
// of at most kMaxKeyScriptBytes. Returns an error sentence, or an empty string.
std::string ReadKeyScriptFile(const std::string& path, std::string& text) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return "cannot read the key script " + path + ": " + std::strerror(errno);
  const std::string tooLarge = "the key script " + path + " is larger than " +
                               std::to_string(kMaxKeyScriptBytes / 1000000) + " MB";
  struct stat status {};
  std::string problem;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    problem = "the key script " + path + " is not a regular file";
  } else if (static_cast<uint64_t>(status.st_size) > kMaxKeyScriptBytes) {
    problem = tooLarge;
  }
  text.clear();
  char buffer[65536];
  while (problem.empty()) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) problem = "cannot read the key script " + path + ": " + std::strerror(errno);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    if (text.size() > kMaxKeyScriptBytes) problem = tooLarge;  // it grew while being read
  }
  close(fd);
  return problem;
}

// Every option, whether it takes a value, and which program takes it: a flag given a value, or an
// option of the other program, is refused before any value is looked for.
struct OptionName {
  const char* name;
  bool takesValue;
  bool capture;  // lumo-capture takes it
  bool player;   // lumo takes it
};
constexpr OptionName kOptionNames[] = {
    {"--help", false, true, true},    {"-h", false, true, true},
    {"--version", false, true, true}, {"--machine", true, true, true},
    {"--seed", true, true, true},     {"--speed", true, true, true},
    {"--from", true, true, true},     {"--fullscreen", false, false, true},
    {"--aspect", false, true, false}, {"--out", true, true, false},
    {"--gif", true, true, false},     {"--log", true, true, false},
    {"--fps", true, true, false},     {"--keys", true, true, false},
    {"--hold", true, true, false},    {"--stop-after", true, true, false},
    {"--video", true, true, false},   {"--size", true, true, false},
    {"--sheet", true, true, false},   {"--list", false, true, false},
    {"--to", true, true, false},      {"--quiet", false, true, false},
    {"--chroma", true, true, false},  {"--video-fps", true, true, false},
    {"--cfr", false, true, false},
};

const OptionName* FindOption(const std::string& name) {
  for (const OptionName& option : kOptionNames) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

bool IsFlag(const std::string& name) {
  const OptionName* option = FindOption(name);
  return option != nullptr && !option->takesValue;
}

// The value given for an option that takes one: the next argument, unless it is itself an option.
std::string TakeValue(const std::vector<std::string>& args, size_t& i, std::string& value) {
  const std::string& name = args[i];
  if (i + 1 >= args.size()) return name + " needs a value (see --help)";
  const std::string& next = args[i + 1];
  if (next.size() > 1 && next[0] == '-' && next != "-") {
    return name + " needs a value, not the option " + next + " (write " + name + "=" + next +
           " if that is the value)";
  }
  value = next;
  ++i;
  return {};
}

// Applies one option with its value; returns an error sentence or an empty string.
class OptionParser {
 public:
  OptionParser(CaptureOptions& options, bool player) : options_(options), player_(player) {}

  static bool TakesValue(const std::string& name) { return !IsFlag(name); }

  bool Knows(const std::string& name) const {
    const OptionName* option = FindOption(name);
    return option != nullptr && (player_ ? option->player : option->capture);
  }

  std::string Apply(const std::string& name, const std::string& value) {
    if (name == "--fullscreen") {
      options_.fullscreen = true;
    } else if (name == "--help" || name == "-h") {
      options_.help = true;
    } else if (name == "--version") {
      options_.version = true;
    } else if (name == "--aspect") {
      options_.aspect = true;
    } else if (name == "--out") {
      return NonEmpty(name, value, options_.outDir);
    } else if (name == "--gif") {
      return NonEmpty(name, value, options_.gifPath);
    } else if (name == "--log") {
      return NonEmpty(name, value, options_.logPath);
    } else if (name == "--fps") {
      return Fps(value);
    } else if (name == "--machine") {
      return Machine(value);
    } else if (name == "--seed") {
      return Seed(value);
    } else if (name == "--speed") {
      return Speed(value);
    } else if (name == "--keys") {
      return Keys(value);
    } else if (name == "--hold") {
      return Seconds(name, value, options_.holdUs, true);
    } else if (name == "--stop-after") {
      return Seconds(name, value, options_.stopAfterUs, false);
    } else if (name == "--video" || name == "--size" || name == "--list" || name == "--from" ||
               name == "--to" || name == "--quiet" || name == "--sheet") {
      return ApplyRecordingOption(name, value);
    } else if (name == "--chroma" || name == "--video-fps" || name == "--cfr") {
      return ApplyVideoRateOption(name, value);
    } else {
      return "unknown option " + name + " (see --help)";
    }
    return {};
  }

 private:
  static std::string NonEmpty(const std::string& name, const std::string& value,
                              std::string& into) {
    if (value.empty()) return name + " needs a path";
    into = value;
    return {};
  }

  std::string Fps(const std::string& value) {
    const std::optional<uint64_t> fps = ParseWhole(value);
    if (!fps || *fps < 1 || *fps > static_cast<uint64_t>(kMaxGifFps)) {
      return "--fps \"" + value + "\": give a whole number of frames a second from 1 to " +
             std::to_string(kMaxGifFps);
    }
    options_.fps = static_cast<int>(*fps);
    return {};
  }

  std::string Machine(const std::string& value) {
    if (FindMachine(value) == nullptr) {
      return "unknown machine \"" + value + "\"; the machines are: " + MachineNames();
    }
    options_.machine = value;
    return {};
  }

  std::string Seed(const std::string& value) {
    const std::optional<uint64_t> seed = ParseWhole(value);
    if (!seed || *seed >= kCentisecondsPerDay) {
      return "--seed \"" + value + "\": give the time of day in hundredths of a second, 0 to " +
             std::to_string(kCentisecondsPerDay - 1);
    }
    options_.seed = static_cast<uint32_t>(*seed);
    options_.seedGiven = true;
    return {};
  }

  std::string Speed(const std::string& value) {
    SpeedClass speed{};
    if (!ParseSpeedClass(value, speed)) {
      return "unknown speed \"" + value + "\"; the speeds are: " + SpeedNames();
    }
    options_.speed = speed;
    return {};
  }

  std::string Keys(const std::string& value) {
    // An empty script is more likely a shell variable that was never set than a wish for a run
    // without keys (which never ends): refuse it.
    if (value.empty()) return "--keys needs a script; an empty one presses no key";
    std::string script = value;
    if (value[0] == '@') {
      const std::string problem = ReadKeyScriptFile(value.substr(1), script);
      if (!problem.empty()) return problem;
    } else if (value.size() > kMaxKeyScriptBytes) {
      return "the key script is larger than " + std::to_string(kMaxKeyScriptBytes / 1000000) +
             " MB";
    }
    KeyScriptResult parsed = ParseKeyScript(script);
    if (!parsed.ok()) return parsed.error;
    options_.keys = std::move(parsed.keys);
    options_.keysGiven = true;
    return {};
  }

  // The options of videos, spans and progress.
  std::string ApplyRecordingOption(const std::string& name, const std::string& value) {
    if (name == "--video") return Video(value);
    if (name == "--size") return Size(value);
    if (name == "--from") return Item(name, value, options_.from);
    if (name == "--to") return Item(name, value, options_.to);
    if (name == "--list") options_.list = true;
    if (name == "--quiet") options_.quiet = true;
    if (name == "--sheet") return NonEmpty(name, value, options_.sheetPath);
    return {};
  }

  // How the video stores colour and time.
  std::string ApplyVideoRateOption(const std::string& name, const std::string& value) {
    if (name == "--cfr") {
      options_.videoEveryRetrace = true;
    } else if (name == "--chroma") {
      if (value == "444") {
        options_.videoChroma = VideoChroma::k444;
      } else if (value == "420") {
        options_.videoChroma = VideoChroma::k420;
      } else {
        return "--chroma \"" + value + "\": give 420 (the default) or 444";
      }
    } else if (value == "60" || value == "50" || value == "30") {
      options_.videoFps = std::stoi(value);
    } else {
      return "--video-fps \"" + value + "\": give 60, 50 or 30";
    }
    if (options_.videoFps > 0 && options_.videoEveryRetrace) {
      return "--cfr and --video-fps cannot go together: --cfr keeps the monitor's own rate";
    }
    return {};
  }

  std::string Video(const std::string& value) {
    if (!VideoFormatFor(value)) {
      return "--video \"" + value + "\": the file name must end in .mp4, .webm or .mkv";
    }
    options_.videoPath = value;
    return {};
  }

  // Even sizes only: the 4:2:0 formats store colour for two-by-two blocks.
  std::string Size(const std::string& value) {
    const size_t cross = value.find('x');
    const std::optional<uint64_t> width =
        cross == std::string::npos ? std::nullopt : ParseWhole(value.substr(0, cross));
    const std::optional<uint64_t> height =
        cross == std::string::npos ? std::nullopt : ParseWhole(value.substr(cross + 1));
    if (!width || !height || *width < 64 || *height < 48 || *width > 3840 || *height > 2880 ||
        *width % 2 != 0 || *height % 2 != 0) {
      return "--size \"" + value + "\": give WIDTHxHEIGHT in even pixels, such as 960x720";
    }
    options_.videoWidth = static_cast<int>(*width);
    options_.videoHeight = static_cast<int>(*height);
    return {};
  }

  static std::string Item(const std::string& name, const std::string& value,
                          std::optional<ItemRef>& into) {
    ItemParse parsed = ParseItem(value);
    if (!parsed.item) return name + ": " + parsed.error;
    into = std::move(parsed.item);
    return {};
  }

  // Emulated seconds; only a plain 0 may mean "off", so a value too small to count is an error
  // rather than silently turning the option off.
  static std::string Seconds(const std::string& name, const std::string& value, uint64_t& into,
                             bool zeroTurnsOff) {
    const std::optional<uint64_t> us = ParseSecondsToMicros(value);
    if (!us) return name + " \"" + value + "\": give emulated seconds, such as 2 or 0.5";
    const bool plainZero = value.find_first_not_of("0.") == std::string::npos;
    if (*us == 0 && !(zeroTurnsOff && plainZero)) {
      return name + " \"" + value + "\": give at least one emulated microsecond" +
             (zeroTurnsOff ? " (or 0 to turn it off)" : "");
    }
    into = *us;
    return {};
  }

  CaptureOptions& options_;
  bool player_;
};

OptionsResult Parse(const std::vector<std::string>& args, bool player) {
  OptionsResult result;
  OptionParser parser(result.options, player);
  bool holdGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    const size_t equals = name.find('=');
    const bool inlineValue = name.rfind("--", 0) == 0 && equals != std::string::npos;
    if (inlineValue) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (name.rfind("-", 0) != 0) {
      result.error = "unexpected argument \"" + name + "\" (see --help)";
      return result;
    }
    if (!parser.Knows(name)) {
      result.error = "unknown option " + name + " (see --help)";
      return result;
    }
    if (!OptionParser::TakesValue(name) && inlineValue) {
      result.error = name + " takes no value (see --help)";
      return result;
    }
    if (OptionParser::TakesValue(name) && !inlineValue) {
      result.error = TakeValue(args, i, value);
      if (!result.ok()) return result;
    }
    if (name == "--hold") holdGiven = true;
    result.error = parser.Apply(name, value);
    if (!result.ok()) return result;
  }
  if (!holdGiven && !result.options.keysGiven) result.options.holdUs = kDefaultHoldUs;
  return result;
}

std::string MachineList() {
  std::string text;
  for (const MachineProfile& profile : MachineProfiles()) {
    std::string name = "  " + profile.name;
    name.resize(std::max<size_t>(name.size() + 1, 21), ' ');
    text += name + profile.description + "\n";
  }
  return text;
}

}  // namespace

OptionsResult ParseOptions(const std::vector<std::string>& args) {
  return Parse(args, false);
}

OptionsResult ParsePlayerOptions(const std::vector<std::string>& args) {
  return Parse(args, true);
}

std::string HelpText() {
  std::string text =
      "Usage: lumo-capture [OPTIONS]\n"
      "Plays the show on an emulated PC without a window, as fast as the host allows, and\n"
      "records it as PNG pictures, an animated GIF, a video, a contact sheet and an event log.\n"
      "\n"
      "  --out DIR          a PNG of the screen when the show noticed each key, numbered and\n"
      "                     named after the show item (and one more at --stop-after)\n"
      "  --aspect           the PNGs and the GIF at 4:3 (640x480), as a monitor showed them\n"
      "  --gif FILE         an animated GIF of the run\n"
      "  --fps N            GIF frames a second, 1 to " +
      std::to_string(kMaxGifFps) +
      " (default 10)\n"
      "  --machine NAME     the emulated PC, one of the machines below (default vga)\n"
      "  --seed N           emulated time of day at start in hundredths of a second, which\n"
      "                     seeds the random numbers (default 0)\n"
      "  --speed CLASS      drawing speed: " +
      SpeedNames() +
      " (default: the machine's)\n"
      "  --keys SCRIPT      keys to press at emulated times (format below)\n"
      "  --hold SECONDS     press Space whenever that long has passed since the last key was\n"
      "                     read or pressed; 0 turns it off. Without --keys and --hold the\n"
      "                     show advances every 2 seconds.\n"
      "  --video FILE       a video of every retrace: .mp4 (H.264), .webm (VP9) or .mkv\n"
      "                     (lossless FFV1)\n"
      "  --size WxH         the video's 4:3 picture (default 1920x1440)\n"
      "  --chroma 444       full colour for every pixel (H.264 High 4:4:4, VP9 profile 1)\n"
      "                     for archives and editors; the default 420 plays everywhere\n"
      "  --video-fps N      a constant 60, 50 or 30 frames a second: each frame shows the\n"
      "                     retrace nearest its time (the earlier of two equally near)\n"
      "  --cfr              a constant-rate file of every retrace at the monitor's rate;\n"
      "                     without it or --video-fps, only changed retraces are frames\n"
      "  --sheet FILE.png   one contact sheet of every picture of the run, with its item\n"
      "                     and caption\n"
      "  --list             print the show's steps (number, name, caption) and stop\n"
      "  --from ITEM        record from that item on (a step number, a name or the start of\n"
      "                     a caption); the run before it plays unrecorded\n"
      "  --to ITEM          record up to the end of that item\n"
      "  --quiet            no progress on standard error\n"
      "  --log FILE         the event log, one JSON object a line (- for standard output)\n"
      "  --stop-after SECONDS  end the run at that emulated time, with exit code 0;\n"
      "                     Ctrl+C (SIGINT) or SIGTERM end it the same way, exit code 130/143\n"
      "  --help, --version\n"
      "\n";
  text += KeyScriptHelp();
  text += "\nMachines:\n" + MachineList();
  text +=
      "\n"
      "Exit code: the show's own (0 after the closing screen or Esc, 1 after a start-up\n"
      "refusal); 2 for a bad option or an output that cannot be written.\n";
  return text;
}

std::string PlayerUsage() {
  return "Usage: lumo [--machine NAME] [--speed CLASS] [--seed N] [--from ITEM] [--fullscreen]\n"
         "            [--help] [--version]\n";
}

std::string PlayerHelpText() {
  return "Usage: lumo [OPTIONS]\n"
         "Plays the show in a window, on an emulated PC of the late 1980s. Any key moves the\n"
         "show on, Esc leaves it. With no options it is the show exactly as it always was.\n"
         "\n"
         "  --machine NAME     the emulated PC, one of the machines below (default vga)\n"
         "  --speed CLASS      drawing speed: " +
         SpeedNames() +
         " (default: the machine's)\n"
         "  --seed N           emulated time of day at start in hundredths of a second, which\n"
         "                     seeds the random numbers (default: the time of day now)\n"
         "  --from ITEM        start at that item (a step number, a name or the start of a\n"
         "                     caption; lumo-capture --list names them): the show before it\n"
         "                     plays unseen, pressing Space every 2 seconds\n"
         "  --fullscreen       open full screen (Alt+Enter switches)\n"
         "  --help, --version\n"
         "\n"
         "Window keys: Alt+Enter full screen, Ctrl+F5 screenshot, Ctrl+F11 / Ctrl+F12 slower /\n"
         "faster, Alt+Pause pause. Closing the window leaves like Esc.\n"
         "\n"
         "Machines:\n" +
         MachineList() +
         "\n"
         "Exit code: 0 after the closing screen or Esc, 1 after a start-up refusal, 2 for a bad\n"
         "option.\n";
}

std::string VersionText(const std::string& program) {
  return program + " " + LUMO_VERSION + "\n";
}

}  // namespace lumo::capture
