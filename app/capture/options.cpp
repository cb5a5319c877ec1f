// Option parsing for lumo-capture and lumo. Each option has one small parser for its value;
// errors say which option was wrong, what it was given and what it accepts, because a capture run
// is often started from a script where a typo would otherwise cost a whole run.
#include "app/capture/options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "app/capture/gif_recorder.h"
#include "app/capture/key_script.h"
#include "host/video_format.h"
#include "host/window_keys.h"
#include "pc/overlay.h"

namespace lumo::capture {

namespace {
// The order here is the order in which SpeedNames lists the classes, so it shows up in the help,
// in the error for a bad --speed and in OptionValues.
constexpr SpeedClass kSpeedClasses[] = {SpeedClass::Pc8088, SpeedClass::At286, SpeedClass::Pc386,
                                        SpeedClass::Pc486};
}  // namespace

// The names are joined with a comma and a blank, and OptionValues takes the list apart at that
// same pair. The separator has to stay the same in both, and a name that contained it would come
// out as two values.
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

namespace {

// Twelve digits at most keep the sum far below the 64-bit limit, so no overflow check is needed in
// the loop. Signs, blanks and an empty text give nullopt. Leading zeros are accepted but count
// towards the twelve: "0050" is 50.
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
// of at most kMaxKeyScriptBytes.
Status ReadKeyScriptFile(const std::string& path, std::string& text) {
  // O_NONBLOCK makes the open of a FIFO without a writer return at once, so that the check below
  // can refuse it instead of the program hanging here. O_NOCTTY keeps a terminal device given as
  // the path from becoming the controlling terminal.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Fail("cannot read the key script " + path + ": " + std::strerror(errno));
  const std::string tooLarge = "the key script " + path + " is larger than " +
                               std::to_string(kMaxKeyScriptBytes / 1000000) + " MB";
  struct stat status {};
  std::string problem;
  // The check is made on the open descriptor and not on the path, so the file that was checked is
  // the one that is read, even if the path is replaced in between.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    problem = "the key script " + path + " is not a regular file";
  } else if (static_cast<uint64_t>(status.st_size) > kMaxKeyScriptBytes) {
    problem = tooLarge;
  }
  text.clear();
  char buffer[65536];
  // A problem found above skips the loop altogether, and one found inside ends it, so every way
  // out after the open reaches the single close below.
  while (problem.empty()) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // A signal that arrives during the read is no failure; the read is simply made again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) problem = "cannot read the key script " + path + ": " + std::strerror(errno);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    // The limit is tested after each block, so the text never grows past it by more than one
    // buffer of 65536 bytes, whatever size fstat reported.
    if (text.size() > kMaxKeyScriptBytes) problem = tooLarge;  // it grew while being read
  }
  // The message already holds the text for errno, which this close could otherwise overwrite.
  close(fd);
  if (!problem.empty()) return Fail(problem);
  return Status::Ok();
}

// The one table of options. Each option is one row: its name, its short form, the name of its
// value (none for a flag), the programs that take it and one line of help. The --help texts, both
// man pages, the bash completion and the drift test are all made from these rows, so a new option
// is one new row here and one branch in OptionParser::Apply or the group it hands the option to. In
// the help, {machines}, {speeds} and {max-fps} stand for the lists and limits of this build.
constexpr OptionRow kOptions[] = {
    // name            short  value       programs  help
    {"--machine", nullptr, "NAME", kBoth,
     "the emulated PC, one of the machines below (default vga)"},
    {"--beside", nullptr, "NAME", kBoth,
     "race the show on another machine at the same time, side by side in one picture (and "
     "lumo-capture's one log: --gif, --video, --log); up to three times, for a 2x2 grid"},
    {"--speed", nullptr, "CLASS", kBoth, "drawing speed: {speeds} (default: the machine's)"},
    {"--seed", nullptr, "N", kBoth,
     "emulated time of day at start in hundredths of a second, which seeds the random numbers "
     "(lumo-capture's default 0; lumo's the time of day now)"},
    {"--from", nullptr, "ITEM", kBoth,
     "start at that item: a step number, a name or words of its caption, as --list shows them; "
     "the show before it plays unseen and unrecorded"},
    {"--to", nullptr, "ITEM", kCapture,
     "record up to the end of that item, which must not come before the --from item"},
    {"--list", nullptr, nullptr, kBoth, "print the show's steps (number, name, caption) and stop"},
    {"--fullscreen", nullptr, nullptr, kPlayer, "open full screen (Alt+Enter switches)"},
    {"--capture-dir", nullptr, "DIR", kPlayer,
     "where Ctrl+F5 and Ctrl+F7 write (default: ./capture from a terminal, Lumo/ in the "
     "pictures and videos folders from a desktop launch)"},
    {"--no-config", nullptr, nullptr, kPlayer,
     "neither read nor write the settings file ($XDG_CONFIG_HOME/lumo/lumo.conf)"},
    {"--no-warning", nullptr, nullptr, kPlayer,
     "skip the flashing-colours warning the first start shows before the show"},
    {"--print-config", nullptr, nullptr, kPlayer,
     "show the settings in force and where each came from, and exit"},
    {"--out", nullptr, "DIR", kCapture,
     "a PNG of the frame on screen when the show noticed each key, numbered and named after the "
     "show item (and one more at --stop-after)"},
    {"--aspect", nullptr, nullptr, kCapture,
     "the PNGs, the GIF and the sheet's cells at 4:3 (640x480, or the --size given), as a "
     "monitor showed them"},
    {"--monitor", nullptr, "NAME", kBoth,
     "how the window, the --aspect PNGs and GIF and the video look: sharp (the picture's own "
     "pixels, the default), crt (a colour monitor of the day) or crt-mask (crt with its aperture "
     "grille)"},
    {"--gif", nullptr, "FILE", kCapture, "an animated GIF of the run"},
    {"--fps", nullptr, "N", kCapture, "GIF frames a second, 1 to {max-fps} (default 10)"},
    {"--video", nullptr, "FILE", kCapture,
     "a video of every retrace: .mp4 (H.264), .webm (VP9) or .mkv (lossless FFV1)"},
    {"--size", nullptr, "WxH", kCapture,
     "the video's picture: 4:3 in even pixels from 64x48 to 7680x5760, or the source repeated "
     "whole (1280x700, 2560x1400) in pixels players show at 4:3 (default 1280x700, where every "
     "source pixel is a whole colour block); given, also the --aspect PNGs' width; with "
     "--beside, each side's picture"},
    {"--chroma", nullptr, "444", kCapture,
     "full colour for every pixel (H.264 High 4:4:4, VP9 profile 1) for archives and editors; the "
     "default 420 plays everywhere"},
    {"--video-fps", nullptr, "N", kCapture,
     "a constant 60, 50 or 30 frames a second: each frame shows the retrace nearest its time (the "
     "earlier of two equally near)"},
    {"--cfr", nullptr, nullptr, kCapture,
     "a constant-rate file of every retrace at the monitor's rate; without it or --video-fps, "
     "only changed retraces are frames"},
    {"--video-memory", nullptr, "MB", kCapture,
     "the memory the video's encoders and queues may take, in megabytes (default 1024): fewer "
     "encoders run at once in less, and the file is the same bytes"},
    {"--sheet", nullptr, "FILE", kCapture,
     "a PNG contact sheet of every picture of the run, with its item and caption"},
    {"--log", nullptr, "FILE", kCapture,
     "the event log, one JSON object a line (- for standard output)"},
    {"--keys", nullptr, "SCRIPT", kCapture, "keys to press at emulated times (format below)"},
    {"--hold", nullptr, "SECONDS", kCapture,
     "press Space whenever that long has passed since the last key was read or pressed; 0 turns "
     "it off (without --keys and --hold the show advances every 2 seconds)"},
    {"--stop-after", nullptr, "SECONDS", kCapture,
     "end the run at that emulated time, with exit code 0 (Ctrl+C or SIGTERM end it the same "
     "way, with exit code 130 or 143, and a closed standard output too, with 141)"},
    {"--quiet", nullptr, nullptr, kCapture,
     "no progress on standard error, and no note when nothing is to be written"},
    {"--help", "-h", nullptr, kBoth, "print this help and exit"},
    {"--version", "-V", nullptr, kBoth, "print the version and the build identity, and exit"},
};

// Matches whole names only, long or short, and ignores which program is running;
// OptionParser::Knows adds that test. The pointer leads into the constant table, so it stays valid
// for the whole run.
const OptionRow* FindOption(const std::string& name) {
  for (const OptionRow& option : kOptions) {
    if (name == option.name || (option.shortName != nullptr && name == option.shortName)) {
      return &option;
    }
  }
  return nullptr;
}

// An unknown name is not a flag either, so TakesValue would say true for it. Parse therefore
// resolves a name before it asks.
bool IsFlag(const std::string& name) {
  const OptionRow* option = FindOption(name);
  return option != nullptr && option->argument == nullptr;
}

// The value given for an option that takes one: the next argument, unless it is itself an option.
Status TakeValue(const std::vector<std::string>& args, size_t& i, std::string& value) {
  const std::string& name = args[i];
  if (i + 1 >= args.size()) return Fail(name + " needs a value (see --help)");
  const std::string& next = args[i + 1];
  // A lone "-" has only one character and passes, which is how "--log -" reaches standard output.
  // Anything longer that starts with a dash counts as a forgotten value: "--hold -1" stops here,
  // while "--hold=-1" never comes through this function and is judged by the option's own parser.
  if (next.size() > 1 && next[0] == '-' && next != "-") {
    return Fail(name + " needs a value, not the option " + next + " (write " + name + "=" + next +
                " if that is the value)");
  }
  value = next;
  // Moves the caller's loop index onto the value, so that Parse does not read it again as an
  // argument. On failure the index stays where it was.
  ++i;
  return {};
}

// Applies the options one at a time; each step fails with the sentence the user sees.
class OptionParser {
 public:
  // Keeps a reference to the options and writes into them as it goes, so they must outlive the
  // parser. An option given twice overwrites its earlier value, except --beside, which adds to a
  // list.
  OptionParser(CaptureOptions& options, bool player) : options_(options), player_(player) {}

  static bool TakesValue(const std::string& name) { return !IsFlag(name); }

  bool Knows(const std::string& name) const {
    const OptionRow* option = FindOption(name);
    return option != nullptr && ForThisProgram(*option);
  }

  // The option NAME stands for: itself, or, as in GNU programs, the one long option of this
  // program that it begins (--mach for --machine). A beginning that fits several names them.
  Result<std::string> Resolve(const std::string& name) const {
    // An exact name wins before any beginnings are tried. Without this, --video could not be given
    // in lumo-capture, because it also begins --video-fps and --video-memory. It is also the only
    // way for -h and -V to get through, since the search below wants two dashes.
    if (Knows(name)) return name;
    std::vector<std::string> candidates;
    for (const OptionRow& option : kOptions) {
      // More than two characters are required so that a bare "--", left over from an argument such
      // as "--=x", does not match every option. Only this program's rows count: "--fu" means
      // --fullscreen in lumo and is unknown in lumo-capture.
      if (name.size() > 2 && name.rfind("--", 0) == 0 && ForThisProgram(option) &&
          std::string_view(option.name).starts_with(name)) {
        candidates.emplace_back(option.name);
      }
    }
    if (candidates.empty()) return Fail("unknown option " + name + " (see --help)");
    if (candidates.size() == 1) return candidates.front();
    std::string names = candidates.front();
    for (size_t i = 1; i < candidates.size(); ++i) {
      // The last name is joined with "or" and the others with commas: "--vid" in lumo-capture
      // gives "--video, --video-fps or --video-memory".
      names += (i + 1 == candidates.size() ? " or " : ", ") + candidates[i];
    }
    return Fail("option " + name + " is ambiguous: it could be " + names + " (see --help)");
  }

  // Short forms are applied under their long name.
  Status Apply(const std::string& given, const std::string& value) {
    // The lookup is not checked for null, so the name must have come through Resolve, as Parse
    // makes sure. The branches below compare long names only, which is why a short form is
    // translated first.
    const std::string name = FindOption(given)->name;
    if (name == "--fullscreen") {
      options_.fullscreen = true;
    } else if (name == "--capture-dir") {
      return NonEmpty(name, value, options_.captureDir);
    } else if (name == "--no-config") {
      options_.noConfig = true;
    } else if (name == "--no-warning") {
      options_.noWarning = true;
    } else if (name == "--print-config") {
      options_.printConfig = true;
    } else if (name == "--help") {
      options_.help = true;
    } else if (name == "--version") {
      options_.version = true;
    } else if (name == "--aspect") {
      options_.aspect = true;
    } else if (name == "--monitor") {
      return Monitor(value);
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
    } else if (name == "--beside") {
      return Beside(value);
    } else if (name == "--seed") {
      return Seed(value);
    } else if (name == "--speed") {
      return Speed(value);
    } else if (name == "--keys") {
      return Keys(value);
    } else if (name == "--hold") {
      // The last argument lets a plain 0 switch the holding off; --stop-after passes false, so
      // there a 0 is an error.
      return Seconds(name, value, options_.holdUs, true);
    } else if (name == "--stop-after") {
      return Seconds(name, value, options_.stopAfterUs, false);
    } else if (name == "--video" || name == "--size" || name == "--list" || name == "--from" ||
               name == "--to" || name == "--quiet" || name == "--sheet") {
      return ApplyRecordingOption(name, value);
    } else if (name == "--chroma" || name == "--video-fps" || name == "--cfr" ||
               name == "--video-memory") {
      return ApplyVideoRateOption(name, value);
    } else {
      // Resolve has already turned away names that are not in the table, so this is reached by a
      // row of kOptions that has no branch here.
      return Fail("unknown option " + name + " (see --help)");
    }
    return {};
  }

 private:
  static Status NonEmpty(const std::string& name, const std::string& value, std::string& into) {
    // Catches "--gif=" and an empty quoted argument, which TakeValue lets through. An empty path
    // in the options means that the output was not asked for, so storing one would drop the output
    // without a word.
    if (value.empty()) return Fail(name + " needs a path");
    into = value;
    return {};
  }

  Status Fps(const std::string& value) {
    const std::optional<uint64_t> fps = ParseWhole(value);
    // The upper limit follows from the shortest delay a GIF frame may have: 100 / 2 = 50 frames a
    // second. The value is narrowed to int only after this test.
    if (!fps || *fps < 1 || *fps > static_cast<uint64_t>(kMaxGifFps)) {
      return Fail("--fps \"" + value + "\": give a whole number of frames a second from 1 to " +
                  std::to_string(kMaxGifFps));
    }
    options_.fps = static_cast<int>(*fps);
    return {};
  }

  Status Machine(const std::string& value) {
    if (FindMachine(value) == nullptr) {
      return Fail("unknown machine \"" + value + "\"; the machines are: " + MachineNames());
    }
    options_.machine = value;
    // Set even when the name given equals the default, so that a machine the user chose can be
    // told from one nobody mentioned.
    options_.machineGiven = true;
    return {};
  }

  Status Beside(const std::string& value) {
    if (FindMachine(value) == nullptr) {
      return Fail("unknown machine \"" + value +
                  "\" for --beside; the machines are: " + MachineNames());
    }
    options_.beside.push_back(value);
    return {};
  }

  Status Monitor(const std::string& value) {
    // The masked monitor is not a kind of its own: it is stored as the Crt kind with the mask flag
    // set. ParseMonitorKind is asked only about the other names.
    const bool mask = value == kMonitorWithMask;
    const std::optional<MonitorKind> kind = mask ? MonitorKind::Crt : ParseMonitorKind(value);
    if (!kind) return Fail("unknown monitor \"" + value + "\"; the monitors are: " + kMonitorNames);
    options_.monitor = *kind;
    // Assigned for every value and not just set for the masked one, so a later "--monitor sharp"
    // also clears the mask of an earlier --monitor.
    options_.monitorMask = mask;
    options_.monitorGiven = true;
    return {};
  }

  Status Seed(const std::string& value) {
    const std::optional<uint64_t> seed = ParseWhole(value);
    // The comparison is made in 64 bits, before the value is narrowed to 32; otherwise a large
    // number could wrap round into the accepted range.
    if (!seed || *seed >= kCentisecondsPerDay) {
      return Fail("--seed \"" + value +
                  "\": give the time of day in hundredths of a second, 0 to " +
                  std::to_string(kCentisecondsPerDay - 1));
    }
    options_.seed = static_cast<uint32_t>(*seed);
    options_.seedGiven = true;
    return {};
  }

  Status Speed(const std::string& value) {
    SpeedClass speed{};
    if (!ParseSpeedClass(value, speed)) {
      return Fail("unknown speed \"" + value + "\"; the speeds are: " + SpeedNames());
    }
    options_.speed = speed;
    return {};
  }

  Status Keys(const std::string& value) {
    // An empty script is more likely a shell variable that was never set than a wish for a run
    // without keys (which never ends): refuse it.
    if (value.empty()) return Fail("--keys needs a script; an empty one presses no key");
    // The value is the script itself unless it starts with @, in which case the file's text
    // replaces it. Only the first character counts, so "5:@" still presses the @ key. Both sources
    // are held to the same size limit before parsing.
    std::string script = value;
    if (value[0] == '@') {
      if (Status read = ReadKeyScriptFile(value.substr(1), script); !read) return read;
    } else if (value.size() > kMaxKeyScriptBytes) {
      return Fail("the key script is larger than " + std::to_string(kMaxKeyScriptBytes / 1000000) +
                  " MB");
    }
    Result<std::vector<ScriptedKey>> parsed = ParseKeyScript(script);
    if (!parsed) return Fail(parsed.error());
    options_.keys = std::move(parsed).value();
    // This also keeps Parse from adding the default hold: with a script, Space is not pressed by
    // itself unless --hold is given as well.
    options_.keysGiven = true;
    return {};
  }

  // The options of the video file, the span, the step list, progress and the contact sheet.
  Status ApplyRecordingOption(const std::string& name, const std::string& value) {
    if (name == "--video") return Video(value);
    if (name == "--size") return Size(value);
    if (name == "--from") return Item(name, value, options_.from);
    if (name == "--to") return Item(name, value, options_.to);
    // The two flags set their field and fall through to the success at the end, while the options
    // with a value return the result of their own parser.
    if (name == "--list") options_.list = true;
    if (name == "--quiet") options_.quiet = true;
    if (name == "--sheet") return NonEmpty(name, value, options_.sheetPath);
    return {};
  }

  // How the video stores colour and time.
  Status ApplyVideoRateOption(const std::string& name, const std::string& value) {
    if (name == "--video-memory") return VideoMemory(value);
    if (name == "--cfr") {
      options_.videoEveryRetrace = true;
    } else if (name == "--chroma") {
      if (value == "444") {
        options_.videoChroma = VideoChroma::k444;
      } else if (value == "420") {
        options_.videoChroma = VideoChroma::k420;
      } else {
        return Fail("--chroma \"" + value + "\": give 420 (the default) or 444");
      }
    } else if (value == "60" || value == "50" || value == "30") {
      // This branch never looks at the name: whatever was not caught above is taken for
      // --video-fps. A new option of this group has to be tested before it, or its value would be
      // read as a frame rate. The value is one of three known texts here, so stoi cannot throw.
      options_.videoFps = std::stoi(value);
    } else {
      return Fail("--video-fps \"" + value + "\": give 60, 50 or 30");
    }
    // Tested after each option of the group and not in one branch, so the clash is found whichever
    // of the two comes first.
    if (options_.videoFps > 0 && options_.videoEveryRetrace) {
      return Fail("--cfr and --video-fps cannot go together: --cfr keeps the monitor's own rate");
    }
    return {};
  }

  Status VideoMemory(const std::string& value) {
    const std::optional<uint64_t> megabytes = ParseWhole(value);
    if (!megabytes || *megabytes < kMinVideoMemoryMb || *megabytes > kMaxVideoMemoryMb) {
      return Fail("--video-memory \"" + value + "\": give megabytes from " +
                  std::to_string(kMinVideoMemoryMb) + " to " + std::to_string(kMaxVideoMemoryMb));
    }
    options_.videoMemoryMb = *megabytes;
    return {};
  }

  Status Video(const std::string& value) {
    // Only the ending of the name is judged here, so that a wrong one is reported while the
    // options are read and not after the show has started.
    if (!VideoFormatFor(value)) {
      return Fail("--video \"" + value + "\": the file name must end in .mp4, .webm or .mkv");
    }
    options_.videoPath = value;
    return {};
  }

  // The picture always shows at the monitor's 4:3: a 4:3 size in square pixels, or the source
  // repeated a whole number of times each way (1280x700) in pixels that players widen to 4:3.
  // Other shapes are refused rather than stretched or letterboxed, since either would be a picture
  // the show never had. Even sizes only: the 4:2:0 formats store colour for two-by-two blocks.
  Status Size(const std::string& value) {
    const std::string given = "--size \"" + value + "\"";
    // Splits at the first small x. In "960x720x2" the rest, "720x2", is then refused by ParseWhole
    // because of its x, and "960x" fails because the height is empty.
    const size_t cross = value.find('x');
    if (cross == std::string::npos) return Fail(given + ": give WIDTHxHEIGHT, such as 960x720");
    const std::optional<uint64_t> parsedWidth = ParseWhole(value.substr(0, cross));
    const std::optional<uint64_t> parsedHeight = ParseWhole(value.substr(cross + 1));
    if (!parsedWidth || !parsedHeight) return Fail(given + ": give WIDTHxHEIGHT, such as 960x720");
    const uint64_t w = *parsedWidth;
    const uint64_t h = *parsedHeight;
    // The range comes before the shape, so that the casts to int and the products below work on
    // small numbers.
    if (w < kMinVideoWidth || h < kMinVideoHeight || w > kMaxVideoWidth || h > kMaxVideoHeight) {
      return Fail(given + ": give a size from " + std::to_string(kMinVideoWidth) + "x" +
                  std::to_string(kMinVideoHeight) + " to " + std::to_string(kMaxVideoWidth) + "x" +
                  std::to_string(kMaxVideoHeight));
    }
    // A whole multiple of the source is let in although its numbers are not 4:3: for 1280x700 the
    // test below compares 3840 with 2800, and only this flag saves the size.
    const bool multiple = SourceMultiple(static_cast<int>(w), static_cast<int>(h)) > 0;
    if (w * 3 != h * 4 && !multiple) {
      // The 4:3 size of the same height, rounded down to one in even pixels.
      const uint64_t near = std::max<uint64_t>(h / 6 * 6, kMinVideoHeight);
      // A height that is a multiple of 6 gives a width that is a multiple of 8, so the suggested
      // size is both 4:3 and even. For 1000x725 the height becomes 725 / 6 * 6 = 720 and the width
      // 720 * 4 / 3 = 960.
      return Fail(given + " is not 4:3; the picture keeps the monitor's shape and is neither " +
                  "stretched nor letterboxed, so give a 4:3 size such as " +
                  std::to_string(near * 4 / 3) + "x" + std::to_string(near));
    }
    // A 4:3 size is 4k by 3k, so its width is always even and only the height can be odd, when k
    // is odd. Taking 4 and 3 away steps down to the next k, which is even: 964x723 leads to the
    // suggestion 960x720.
    if (w % 2 != 0 || h % 2 != 0) {
      return Fail(given +
                  ": give even pixels (the videos store colour for two-by-two blocks), such " +
                  "as " + std::to_string(w - 4) + "x" + std::to_string(h - 3));
    }
    options_.videoWidth = static_cast<int>(w);
    options_.videoHeight = static_cast<int>(h);
    // The size and its flag are stored only after every check, so a refused size leaves the
    // options as they were.
    options_.sizeGiven = true;
    return {};
  }

  static Status Item(const std::string& name, const std::string& value,
                     std::optional<ItemRef>& into) {
    Result<ItemRef> parsed = ParseItem(value);
    if (!parsed) return Fail(name + ": " + parsed.error());
    into = std::move(parsed).value();
    return {};
  }

  // Emulated seconds; only a plain 0 may mean "off", so a value too small to count is an error
  // rather than silently turning the option off.
  static Status Seconds(const std::string& name, const std::string& value, uint64_t& into,
                        bool zeroTurnsOff) {
    const std::optional<uint64_t> us = ParseSecondsToMicros(value);
    if (!us) return Fail(name + " \"" + value + "\": give emulated seconds, such as 2 or 0.5");
    // True for texts made of zeros and a point, such as "0" or "0.0". "0.0000001" also parses to 0
    // microseconds, since only six decimals count, but its 1 shows that a real time was meant, so
    // it is refused below.
    const bool plainZero = value.find_first_not_of("0.") == std::string::npos;
    if (*us == 0 && !(zeroTurnsOff && plainZero)) {
      return Fail(name + " \"" + value + "\": give at least one emulated microsecond" +
                  (zeroTurnsOff ? " (or 0 to turn it off)" : ""));
    }
    into = *us;
    return {};
  }

  bool ForThisProgram(const OptionRow& option) const {
    // The programs are kept as bits, so one row can belong to both.
    return (option.programs & (player_ ? kPlayer : kCapture)) != 0;
  }

  CaptureOptions& options_;
  bool player_;
};

// Reads the arguments from left to right for both programs and stops at the first error. --help
// and --version are only noted like other flags, so a bad option beside them is still reported.
OptionsResult Parse(const std::vector<std::string>& args, bool player) {
  CaptureOptions options;
  OptionParser parser(options, player);
  bool holdGiven = false;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    // As in GNU programs, "--" ends the options; neither program takes anything after them.
    if (name == "--" && !optionsEnded) {
      // Only the first "--" is skipped; a second one falls to the check below and is refused as an
      // argument.
      optionsEnded = true;
      continue;
    }
    if (optionsEnded) {
      return Fail("unexpected argument \"" + name + "\" (neither program takes any; see --help)");
    }
    std::string value;
    // The first equals sign divides name and value, so "--gif=a=b.gif" writes to "a=b.gif". Short
    // options have no such form: "-h=x" stays whole and is unknown.
    const size_t equals = name.find('=');
    const bool inlineValue = name.rfind("--", 0) == 0 && equals != std::string::npos;
    if (inlineValue) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    // A lone "-" gets past this test and is then refused by Resolve as an unknown option.
    if (name.rfind("-", 0) != 0) return Fail("unexpected argument \"" + name + "\" (see --help)");
    // From here on the name is the full one. The checks below depend on that: "--ho 3" has to be
    // recognised as --hold when holdGiven is set.
    Result<std::string> known = parser.Resolve(name);
    if (!known) return Fail(known.error());
    name = std::move(known).value();
    // The test asks whether there was an equals sign, not whether text followed it, so "--aspect="
    // is refused just like "--aspect=no".
    if (!OptionParser::TakesValue(name) && inlineValue) {
      return Fail(name + " takes no value (see --help)");
    }
    if (OptionParser::TakesValue(name) && !inlineValue) {
      if (Status taken = TakeValue(args, i, value); !taken) return Fail(taken.error());
    }
    // The stored time cannot tell "--hold 0" from no --hold at all. Without this flag the default
    // below would switch the holding back on after the user turned it off.
    if (name == "--hold") holdGiven = true;
    if (Status applied = parser.Apply(name, value); !applied) return Fail(applied.error());
  }
  if (!holdGiven && !options.keysGiven) options.holdUs = kDefaultHoldUs;
  // The two ends are compared once everything is read, because --to may stand before --from on the
  // command line.
  if (Status span = CheckSpan(options.from, options.to); !span) return Fail(span.error());
  return options;
}

std::string MachineList() {
  std::string text;
  for (const MachineProfile& profile : MachineProfiles()) {
    std::string name = "  " + profile.name;
    // Pads to the column where the option help starts, 21, but adds at least one blank, so that a
    // long name does not run into its description.
    name.resize(std::max<size_t>(name.size() + 1, 21), ' ');
    text += name + profile.description + "\n";
  }
  return text;
}

// Fills LINE into lines of at most kHelpWidth columns, the first after LABEL and every line
// indented to the help column.
constexpr size_t kHelpWidth = 79;
// MachineList pads to the same number, written out there; change both together to keep the columns
// of the help in line.
constexpr size_t kHelpColumn = 21;
std::string Wrapped(const std::string& label, const std::string& line) {
  std::string text = label;
  // A label of up to 20 characters shares its line with the text. "  --video-memory MB" has 19 and
  // is padded with two blanks, while "  --stop-after SECONDS" has 22, so its help starts on the
  // next line.
  if (text.size() + 1 > kHelpColumn) text.append("\n").append(kHelpColumn, ' ');
  text.resize(std::max(text.size(), kHelpColumn), ' ');
  // Counts only what stands after the last line break. After a label on a line of its own, the
  // width is therefore measured from the indent and not from the length of the whole text.
  size_t column = text.size() - (text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  size_t at = 0;
  bool first = true;
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    const std::string word = line.substr(at, end - at);
    // The 1 is the blank before the word: at column 70 a word of 8 characters still fits (79) and
    // one of 9 moves down. The first word of a line is never moved, so one that is too wide is
    // written whole instead of leaving an empty line.
    if (!first && column + 1 + word.size() > kHelpWidth) {
      text.append("\n").append(kHelpColumn, ' ');
      column = kHelpColumn;
      first = true;
    }
    if (!first) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
    first = false;
    // Steps over the blank. After the last word this lands beyond the end of the line, which ends
    // the loop.
    at = end + 1;
  }
  return text + "\n";
}

std::string OptionLines(unsigned program) {
  std::string text;
  for (const OptionRow& option : kOptions) {
    if ((option.programs & program) == 0) continue;
    std::string label = std::string("  ") + option.name;
    if (option.shortName != nullptr)
      label = std::string("  ") + option.shortName + ", " + option.name;
    if (option.argument != nullptr) label += std::string(" ") + option.argument;
    // OptionHelp puts in the real lists and limits before the text is wrapped; the other way
    // round, the lines would be measured with the placeholders in them.
    text += Wrapped(label, OptionHelp(option));
  }
  return text;
}

std::string WindowKeyLines() {
  std::string text;
  for (const WindowKey& key : WindowKeys())
    text += Wrapped(std::string("  ") + key.keys, WindowKeyAction(key, kPlayerWindow));
  return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty, since an empty one is found
  // everywhere and the loop would not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::span<const OptionRow> Options() {
  return kOptions;
}

// Lists the fixed values of an option, or nothing when its value is free text, such as a path or a
// number.
std::vector<std::string> OptionValues(const OptionRow& option) {
  const std::string name = option.name;
  std::string list;
  if (name == "--machine") list = MachineNames();
  if (name == "--speed") list = SpeedNames();
  if (name == "--monitor") list = kMonitorNames;
  // This list and the next repeat what ApplyVideoRateOption accepts, so a value added there has to
  // be added here too.
  if (name == "--chroma") list = "420, 444";
  if (name == "--video-fps") list = "60, 50, 30";
  std::vector<std::string> values;
  for (size_t at = 0; at < list.size();) {
    // When no separator is left, find gives npos and min turns it into the end of the list. "420,
    // 444" yields "420" up to 3, goes on at 5, yields "444" up to 8, and ends at 10.
    const size_t end = std::min(list.find(", ", at), list.size());
    values.push_back(list.substr(at, end - at));
    at = end + 2;
  }
  return values;
}

std::string OptionHelp(const OptionRow& option) {
  // Works on a copy, because the text in the table is constant and keeps its placeholders.
  std::string help = option.help;
  ReplaceAll(help, "{machines}", MachineNames());
  ReplaceAll(help, "{speeds}", SpeedNames());
  ReplaceAll(help, "{max-fps}", std::to_string(kMaxGifFps));
  return help;
}

OptionsResult ParseOptions(const std::vector<std::string>& args) {
  return Parse(args, false);
}

OptionsResult ParsePlayerOptions(const std::vector<std::string>& args) {
  return Parse(args, true);
}

std::string NothingToWriteNote(const CaptureOptions& options) {
  // An empty result means there is nothing to say: some output was asked for, the run only prints
  // a text, or --quiet forbids the note.
  if (!options.outDir.empty() || !options.gifPath.empty() || !options.videoPath.empty() ||
      !options.sheetPath.empty() || !options.logPath.empty() || options.list || options.quiet ||
      options.help || options.version) {
    return {};
  }
  return "no output asked for: playing the show only to see that it runs, writing nothing "
         "(--out, --gif, --video, --sheet or --log keep it; see --help)";
}

MonitorChoice MonitorOf(const CaptureOptions& options) {
  MonitorChoice choice;
  choice.kind = options.monitor;
  choice.mask = options.monitorMask;
  const MachineProfile* machine = FindMachine(options.machine);
  // The tube follows the display driver of the emulated machine, not the --monitor option. Parsing
  // refuses an unknown --machine, so the VGA fallback covers options that were filled in some
  // other way.
  choice.tube = TubeOfDriver(machine != nullptr ? machine->detectedDriver : kDriverVga);
  return choice;
}

std::string HelpText() {
  std::string text =
      "Usage: lumo-capture [OPTIONS]\n"
      "Plays the show on an emulated PC without a window, as fast as the host allows, and\n"
      "records it as PNG pictures, an animated GIF, a video, a contact sheet and an event log.\n"
      "Without an output it plays the show only to see that it runs, and says so.\n"
      "\n" +
      OptionLines(kCapture) + "\n";
  text += KeyScriptHelp();
  text += "\nMachines:\n" + MachineList();
  text +=
      "\n"
      "Exit code: the show's own (0 after the closing screen or Esc, 1 after a start-up\n"
      "refusal); 2 for a bad option or an output that cannot be written; 130 after Ctrl+C\n"
      "(SIGINT) and 143 after SIGTERM, with every output finished.\n";
  return text;
}

std::string PlayerHelpText() {
  // Neighbouring literals are joined before any + is applied, so each + here has a std::string on
  // one side. Two literals with a + between them would not compile.
  return "Usage: lumo [OPTIONS]\n"
         "Plays the show in a window, on an emulated PC of the late 1980s. Any key moves the\n"
         "show on, Esc leaves it. With no options it is the show exactly as it always was.\n"
         "\n" +
         OptionLines(kPlayer) +
         "\n"
         "Window keys (they never reach the show):\n" +
         WindowKeyLines() +
         "\n"
         "Machines:\n" +
         MachineList() +
         "\n"
         "Exit code: 0 after the closing screen or Esc, 1 after a start-up refusal, 2 for a bad\n"
         "option or a text that cannot be written to standard output.\n";
}

std::string VersionText(const std::string& program) {
  // The program's name comes first because it is a std::string, which lets the literals after it
  // be added with +.
  return program + " (Lumo) " + LUMO_VERSION + "\nBuild " + ProgramBuildId() +
         "\nLumo is under the MIT licence: you may use, change and share it freely; it comes\n"
         "with no warranty.\n";
}

}  // namespace lumo::capture
