// The race driver. Every side is started before any is read, so all begin at the same instant;
// the composer then walks the grid of emulated time, and at each sampling time takes from every
// side its lines and its picture, writes the lines in the order of their times, a frame line
// for each side whose picture changed, and the composed picture to the GIF. A side that has
// ended keeps its last picture and shows how long its show took; when all have, the strips show
// every side's figure.
#include "app/race/race_run.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/capture/capture_run.h"
#include "app/capture/event_log.h"
#include "app/race/race_gif.h"
#include "app/race/race_picture.h"
#include "app/race/race_side.h"
#include "host/output_file.h"
#include "host/stop_signals.h"
#include "pc/result.h"
#include "show/show.h"

namespace lumo::race {

namespace {

constexpr size_t kMostSides = 4;
constexpr uint64_t kFinalPictureUs = 5'000'000;  // how long the GIF shows both figures

struct Side {
  std::string name;  // the machine's, with a number when two sides run the same machine
  std::unique_ptr<RaceSide> run;
  std::shared_ptr<const SidePicture> picture;
  int step = 0;
  bool ended = false;
  uint64_t endUs = 0;
  int exitCode = 0;
  bool haveDigest = false;
  uint64_t digest = 0;
};

struct TimedLine {
  uint64_t atUs = 0;
  std::string line;
};

// Every option of a single run that the race does not record yet is refused, not ignored.
Status CheckRaceOptions(const capture::CaptureOptions& o) {
  const std::pair<bool, const char*> unsupported[] = {
      {!o.outDir.empty(), "--out"},      {!o.videoPath.empty(), "--video"},
      {!o.sheetPath.empty(), "--sheet"}, {o.from.has_value(), "--from"},
      {o.to.has_value(), "--to"},        {o.list, "--list"}};
  for (const auto& [given, name] : unsupported) {
    if (given) return Fail(std::string("--beside records --gif and --log; not ") + name);
  }
  if (o.beside.size() + 1 > kMostSides) return Fail("--beside races at most four machines");
  return {};
}

std::string WithSide(const std::string& line, const std::string& side) {
  return "{\"side\":\"" + capture::JsonEscape(side) + "\"," + line.substr(1);
}

std::string FrameLine(const std::string& side, uint64_t atUs, uint64_t digest) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
  return "{\"side\":\"" + capture::JsonEscape(side) + "\",\"t\":" + capture::FormatSeconds(atUs) +
         ",\"event\":\"frame\",\"digest\":\"" + hex + "\"}";
}

std::string EndLine(const Side& side) {
  return "{\"side\":\"" + capture::JsonEscape(side.name) +
         "\",\"t\":" + capture::FormatSeconds(side.endUs) +
         ",\"event\":\"side-ended\",\"code\":" + std::to_string(side.exitCode) + "}";
}

std::string ItemName(int step) {
  if (step <= 0) return "start";
  return std::to_string(step) + " " + std::string(ShowSteps()[static_cast<size_t>(step - 1)].name);
}

class Composer {
 public:
  Composer(std::vector<Side>& sides, capture::EventLog& log, RaceGif* gif, uint64_t sampleUs,
           bool aspect)
      : sides_(sides),
        log_(log),
        gif_(gif),
        sampleUs_(sampleUs),
        picture_(static_cast<int>(sides.size()), aspect) {}

  // Walks the grid until every side has ended; returns the race's end time.
  uint64_t Run() {
    for (uint64_t sample = 0;; ++sample) {
      TakeSample();
      if (AllEnded()) break;
      WriteFrame(sample * sampleUs_, false);
    }
    const uint64_t endUs = EndTime();
    WriteFrame(endUs, true);
    if (gif_ != nullptr) gif_->Finish(endUs + kFinalPictureUs);
    return endUs;
  }

 private:
  // Reads every running side up to its next sample (or its end), then writes the lines in order.
  void TakeSample() {
    std::vector<TimedLine> lines;
    for (Side& side : sides_) {
      while (!side.ended) {
        std::optional<SideItem> item = side.run->Next();
        if (!item || item->kind == SideItem::Kind::End) {
          side.ended = true;
          if (item) {
            side.endUs = item->atUs;
            side.exitCode = item->exitCode;
          }
          lines.push_back({side.endUs, EndLine(side)});
        } else if (item->kind == SideItem::Kind::Line) {
          lines.push_back({item->atUs, WithSide(item->line, side.name)});
        } else {
          side.picture = item->picture;
          side.step = item->step;
          NoteFrame(side, item->atUs, lines);
          break;
        }
      }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TimedLine& a, const TimedLine& b) { return a.atUs < b.atUs; });
    for (const TimedLine& line : lines) log_.Write(line.line);
  }

  static void NoteFrame(Side& side, uint64_t atUs, std::vector<TimedLine>& lines) {
    if (side.haveDigest && side.digest == side.picture->digest) return;
    side.haveDigest = true;
    side.digest = side.picture->digest;
    lines.push_back({atUs, FrameLine(side.name, atUs, side.digest)});
  }

  bool AllEnded() const {
    return std::all_of(sides_.begin(), sides_.end(), [](const Side& s) { return s.ended; });
  }

  uint64_t EndTime() const {
    uint64_t end = 0;
    for (const Side& side : sides_) end = std::max(end, side.endUs);
    return end;
  }

  void WriteFrame(uint64_t atUs, bool final) {
    if (gif_ == nullptr) return;
    std::vector<const SidePicture*> pictures;
    std::vector<StripText> strips;
    for (const Side& side : sides_) {
      pictures.push_back(side.picture.get());
      strips.push_back(
          {side.name, ItemName(side.step), side.ended ? side.endUs : atUs, side.ended});
    }
    picture_.Compose(pictures, strips, final ? FinalLine(strips) : std::string());
    gif_->Add(picture_.Pixels(), atUs);
  }

  std::vector<Side>& sides_;
  capture::EventLog& log_;
  RaceGif* gif_;
  uint64_t sampleUs_;
  RacePicture picture_;
};

// A side whose machine has a coprocessor never asks at the plot cards, so a Y or N of the script,
// which answers that question, goes only to the sides that ask it.
std::vector<ScriptedKey> KeysFor(const MachineProfile& machine,
                                 const std::vector<ScriptedKey>& keys) {
  if (!machine.fpu.present) return keys;
  std::vector<ScriptedKey> kept;
  for (const ScriptedKey& key : keys) {
    const int ascii = std::toupper(key.key.ascii);
    if (ascii != 'Y' && ascii != 'N') kept.push_back(key);
  }
  return kept;
}

Result<std::vector<Side>> MakeSides(const capture::CaptureOptions& options) {
  std::vector<std::string> names{options.machine};
  names.insert(names.end(), options.beside.begin(), options.beside.end());
  std::vector<Side> sides;
  for (const std::string& name : names) {
    const MachineProfile* machine = FindMachine(name);
    if (machine == nullptr) return Fail("unknown machine \"" + name + "\"");
    SideSettings settings;
    settings.machine = machine;
    settings.speed = options.speed;
    settings.seed = options.seed;
    settings.keys = KeysFor(*machine, options.keys);
    settings.holdUs = options.holdUs;
    settings.stopAfterUs = options.stopAfterUs;
    settings.sampleUs = 1'000'000 / static_cast<uint64_t>(options.fps);
    Side side;
    const auto same =
        std::count(names.begin(), names.begin() + static_cast<long>(sides.size()), name);
    side.name = same == 0 ? name : name + "-" + std::to_string(same + 1);
    side.run = std::make_unique<RaceSide>(std::move(settings));
    sides.push_back(std::move(side));
  }
  return sides;
}

Result<std::optional<OutputFile>> OpenIfAsked(const std::string& path) {
  if (path.empty()) return std::optional<OutputFile>{};
  std::string problem;
  std::optional<OutputFile> file = OutputFile::Open(path, &problem);
  if (!file) return Fail(problem);
  return file;
}

Status Commit(std::optional<OutputFile>& file, bool good, const std::string& path) {
  if (!file) return {};
  if (!good) {
    file->Abandon();
    return Fail("writing " + path + " failed");
  }
  std::string problem;
  if (!file->Commit(&problem)) return Fail(problem);
  return {};
}

int Refuse(std::ostream& errors, const std::string& sentence) {
  errors << "lumo-capture: " << sentence << "\n";
  return capture::kUsageExitCode;
}

}  // namespace

int RunRace(const capture::CaptureOptions& options, std::ostream& errors) {
  const StopSignals signals;
  if (const Status usable = CheckRaceOptions(options); !usable) {
    return Refuse(errors, usable.error());
  }
  Result<std::vector<Side>> made = MakeSides(options);
  if (!made) return Refuse(errors, made.error());
  Result<std::optional<OutputFile>> gifFile = OpenIfAsked(options.gifPath);
  if (!gifFile) return Refuse(errors, gifFile.error());
  Result<std::optional<OutputFile>> logFile = OpenIfAsked(options.logPath);
  if (!logFile) return Refuse(errors, logFile.error());

  std::vector<Side>& sides = *made;
  capture::EventLog log(*logFile ? (*logFile)->stream() : nullptr, options.logPath);
  std::unique_ptr<RaceGif> gif;
  if (*gifFile) {
    std::FILE* file = (*gifFile)->stream();
    const RacePicture shape(static_cast<int>(sides.size()), options.aspect);
    gif = std::make_unique<RaceGif>(
        [file](const uint8_t* bytes, size_t size) {
          return std::fwrite(bytes, 1, size, file) == size;
        },
        shape.Width(), shape.Height());
  }
  for (Side& side : sides) side.run->Start();
  Composer(sides, log, gif.get(), 1'000'000 / static_cast<uint64_t>(options.fps), options.aspect)
      .Run();

  bool good = true;
  for (const Status& status : {Commit(*gifFile, gif == nullptr || gif->Good(), options.gifPath),
                               Commit(*logFile, log.Good(), options.logPath)}) {
    if (!status) {
      errors << "lumo-capture: " << status.error() << "\n";
      good = false;
    }
  }
  if (const int signal = StopSignal(); signal != 0) return 128 + signal;
  if (!good) return capture::kUsageExitCode;
  for (const Side& side : sides) {
    if (side.exitCode != 0) return side.exitCode;
  }
  return 0;
}

}  // namespace lumo::race
