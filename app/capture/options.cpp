// Option parsing for lumo-capture. Each option has one small parser for its value; errors say
// which option was wrong, what it was given and what it accepts, because a capture run is often
// started from a script where a typo would otherwise cost a whole run.
#include "app/capture/options.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/capture/gif_recorder.h"
#include "app/capture/key_script.h"
#include "host/video/video_recorder.h"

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

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream contents;
  contents << file.rdbuf();
  text = contents.str();
  return !file.bad();
}

// Applies one option with its value; returns an error sentence or an empty string.
class OptionParser {
 public:
  explicit OptionParser(CaptureOptions& options) : options_(options) {}

  static bool TakesValue(const std::string& name) {
    return name != "--help" && name != "-h" && name != "--version" && name != "--aspect" &&
           name != "--list" && name != "--quiet";
  }

  std::string Apply(const std::string& name, const std::string& value) {
    if (name == "--help" || name == "-h") {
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
      return Seconds(name, value, options_.holdUs);
    } else if (name == "--stop-after") {
      return Seconds(name, value, options_.stopAfterUs);
    } else if (name == "--video" || name == "--size" || name == "--list" || name == "--from" ||
               name == "--to" || name == "--quiet" || name == "--sheet") {
      return ApplyRecordingOption(name, value);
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
    std::string script = value;
    if (!value.empty() && value[0] == '@') {
      if (!ReadWholeFile(value.substr(1), script)) {
        return "cannot read the key script " + value.substr(1) + ": " + std::strerror(errno);
      }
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

  static std::string Seconds(const std::string& name, const std::string& value, uint64_t& into) {
    const std::optional<uint64_t> us = ParseSecondsToMicros(value);
    if (!us) return name + " \"" + value + "\": give emulated seconds, such as 2 or 0.5";
    into = *us;
    return {};
  }

  CaptureOptions& options_;
};

}  // namespace

OptionsResult ParseOptions(const std::vector<std::string>& args) {
  OptionsResult result;
  OptionParser parser(result.options);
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
    if (OptionParser::TakesValue(name) && !inlineValue) {
      if (i + 1 >= args.size()) {
        result.error = name + " needs a value (see --help)";
        return result;
      }
      value = args[++i];
    }
    if (name == "--hold") holdGiven = true;
    result.error = parser.Apply(name, value);
    if (!result.ok()) return result;
  }
  if (!holdGiven && !result.options.keysGiven) result.options.holdUs = kDefaultHoldUs;
  return result;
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
      "  --size WxH         the video's 4:3 picture (default 960x720)\n"
      "  --sheet FILE.png   one contact sheet of every picture of the run, with its item\n"
      "                     and caption\n"
      "  --list             print the show's steps (number, name, caption) and stop\n"
      "  --from ITEM        record from that item on (a step number, a name or the start of\n"
      "                     a caption); the run before it plays unrecorded\n"
      "  --to ITEM          record up to the end of that item\n"
      "  --quiet            no progress on standard error\n"
      "  --log FILE         the event log, one JSON object a line (- for standard output)\n"
      "  --stop-after SECONDS  end the run at that emulated time, with exit code 0\n"
      "  --help, --version\n"
      "\n";
  text += KeyScriptHelp();
  text += "\nMachines:\n";
  for (const MachineProfile& profile : MachineProfiles()) {
    std::string name = "  " + profile.name;
    name.resize(std::max<size_t>(name.size() + 1, 21), ' ');
    text += name + profile.description + "\n";
  }
  text +=
      "\n"
      "Exit code: the show's own (0 after the closing screen or Esc, 1 after a start-up\n"
      "refusal); 2 for a bad option or an output that cannot be written.\n";
  return text;
}

std::string VersionText() {
  return std::string("lumo-capture ") + LUMO_VERSION + "\n";
}

}  // namespace lumo::capture
