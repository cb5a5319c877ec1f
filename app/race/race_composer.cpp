// The composer's walk over the grid of emulated time; see the header.
#include "app/race/race_composer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <utility>

#include "pc/machine.h"
#include "show/show.h"

namespace lumo::race {

namespace {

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
         "\",\"t\":" + capture::FormatSeconds(side.endClockUs) +
         ",\"event\":\"side-ended\",\"code\":" + std::to_string(side.exitCode) + "}";
}

std::string ItemName(int step) {
  if (step <= 0) return "start";
  return std::to_string(step) + " " + std::string(ShowSteps()[static_cast<size_t>(step - 1)].name);
}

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

}  // namespace

Result<std::vector<Side>> MakeSides(const capture::CaptureOptions& options, SampleGrid grid,
                                    LiveLink* live) {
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
    settings.grid = grid;
    settings.from = options.from;
    settings.live = live;
    settings.index = sides.size();
    Side side;
    const auto same =
        std::count(names.begin(), names.begin() + static_cast<long>(sides.size()), name);
    side.name = same == 0 ? name : name + "-" + std::to_string(same + 1);
    side.run = std::make_unique<RaceSide>(std::move(settings));
    sides.push_back(std::move(side));
  }
  return sides;
}

Composer::Composer(std::vector<Side>& sides, capture::EventLog& log, PictureSink* sink,
                   SampleGrid grid, bool aspect)
    : sides_(sides),
      log_(log),
      sink_(sink),
      grid_(grid),
      picture_(static_cast<int>(sides.size()), aspect) {}

uint64_t Composer::Run() {
  for (uint64_t sample = 0;; ++sample) {
    TakeSample(sample % grid_.noteEvery == 0);
    if (AllEnded()) break;
    ShowPicture(grid_.TimeUs(sample), false);
  }
  WriteLines();
  const uint64_t endUs = EndTime();
  ShowPicture(endUs, true);
  return endUs;
}

// Reads every running side up to its next sample (or its end); at a noted sample, notes the
// pictures that changed and writes the lines in order.
void Composer::TakeSample(bool noted) {
  std::vector<TimedLine>& lines = lines_;
  for (size_t index = 0; index < sides_.size(); ++index) {
    Side& side = sides_[index];
    while (!side.ended) {
      std::optional<SideItem> item = side.run->Next();
      if (!item || item->kind == SideItem::Kind::End) {
        side.ended = true;
        if (item) {
          side.endUs = item->atUs;
          side.endClockUs = item->clockUs;
          side.exitCode = item->exitCode;
        }
        lines.push_back({side.endUs, index, EndLine(side)});
      } else if (item->kind == SideItem::Kind::Line) {
        lines.push_back({item->atUs, index, WithSide(item->line, side.name)});
      } else {
        side.picture = item->picture;
        side.step = item->step;
        if (noted) {
          side.notedPicture = side.picture;
          NoteFrame(side, index, *item, lines);
        }
        break;
      }
    }
  }
  if (noted) WriteLines();
}

// The lines by time, those of one time side by side in the sides' order: the same order however
// many samples the lines were taken in.
void Composer::WriteLines() {
  std::stable_sort(lines_.begin(), lines_.end(), [](const TimedLine& a, const TimedLine& b) {
    return a.atUs != b.atUs ? a.atUs < b.atUs : a.side < b.side;
  });
  for (const TimedLine& line : lines_) log_.Write(line.line);
  lines_.clear();
}

void Composer::NoteFrame(Side& side, size_t index, const SideItem& sample,
                         std::vector<TimedLine>& lines) {
  if (side.haveDigest && side.digest == side.picture->digest) return;
  side.haveDigest = true;
  side.digest = side.picture->digest;
  lines.push_back({sample.atUs, index, FrameLine(side.name, sample.clockUs, side.digest)});
}

bool Composer::AllEnded() const {
  return std::all_of(sides_.begin(), sides_.end(), [](const Side& s) { return s.ended; });
}

uint64_t Composer::EndTime() const {
  uint64_t end = 0;
  for (const Side& side : sides_) end = std::max(end, side.endUs);
  return end;
}

void Composer::ShowPicture(uint64_t atUs, bool final) {
  if (sink_ == nullptr) return;
  std::vector<std::shared_ptr<const SidePicture>> pictures;
  std::vector<StripText> strips;
  for (const Side& side : sides_) {
    // The last picture shows each side as the log last noted it, the same with a finer grid for a
    // video or without one, so a GIF beside a video is the GIF without it.
    pictures.push_back(final ? side.notedPicture : side.picture);
    strips.push_back({side.name, ItemName(side.step), side.ended ? side.endUs : atUs, side.ended});
  }
  picture_.Compose(pictures, strips, final ? FinalLine(strips) : std::string());
  sink_->Show(picture_, atUs, final);
}

}  // namespace lumo::race
