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
#include "app/race/race_composer.h"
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

class GifSink : public PictureSink {
 public:
  explicit GifSink(RaceGif& gif) : gif_(gif) {}
  void Show(const RacePicture& picture, uint64_t atUs, bool final) override {
    gif_.Add(picture.Pixels(), atUs);
    if (final) gif_.Finish(atUs + kFinalPictureUs);
  }

 private:
  RaceGif& gif_;
};

// Every option of a single run that the race does not record yet is refused, not ignored.
Status CheckRaceOptions(const capture::CaptureOptions& o) {
  const std::pair<bool, const char*> unsupported[] = {{!o.outDir.empty(), "--out"},
                                                      {!o.videoPath.empty(), "--video"},
                                                      {!o.sheetPath.empty(), "--sheet"},
                                                      {o.to.has_value(), "--to"},
                                                      {o.list, "--list"}};
  for (const auto& [given, name] : unsupported) {
    if (given) return Fail(std::string("--beside records --gif and --log; not ") + name);
  }
  if (o.beside.size() + 1 > kMostSides) return Fail("--beside races at most four machines");
  return {};
}

Result<std::optional<OutputFile>> OpenIfAsked(const std::string& path) {
  if (path.empty()) return std::optional<OutputFile>{};
  Result<OutputFile> file = OutputFile::Open(path);
  if (!file) return Fail(file.error());
  return std::optional<OutputFile>(std::move(*file));
}

Status Commit(std::optional<OutputFile>& file, bool good, const std::string& path) {
  if (!file) return {};
  if (!good) {
    file->Abandon();
    return Fail("writing " + path + " failed");
  }
  return file->Commit();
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
  Result<std::vector<Side>> made =
      MakeSides(options, 1'000'000 / static_cast<uint64_t>(options.fps), nullptr);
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
  std::optional<GifSink> gifSink;
  if (gif) gifSink.emplace(*gif);
  for (Side& side : sides) side.run->Start();
  Composer(sides, log, gifSink ? &*gifSink : nullptr,
           1'000'000 / static_cast<uint64_t>(options.fps), options.aspect)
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
