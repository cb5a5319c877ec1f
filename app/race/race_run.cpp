// The race driver. Every side is started before any is read, so all begin at the same instant;
// the composer then walks the grid of emulated time, and at each sampling time takes from every
// side its lines and its picture, writes the lines in the order of their times, a frame line
// for each side whose picture changed, and hands the composed picture to the GIF and the video,
// each on its own grid. A side that has ended keeps its last picture and shows how long its show
// took; when all have, the strips show every side's figure.
#include "app/race/race_run.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <numeric>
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
#include "app/race/race_video.h"
#include "host/output_file.h"
#include "host/stop_signals.h"
#include "host/video/video_recorder.h"
#include "pc/result.h"
#include "show/show.h"

namespace lumo::race {

namespace {

constexpr size_t kMostSides = 4;
constexpr uint64_t kFinalPictureUs = 5'000'000;  // how long the GIF and the video show the figures

class GifSink : public PictureSink {
 public:
  GifSink(RaceGif& gif, CoarserGrid images) : gif_(gif), images_(images) {}
  void Show(const RacePicture& picture, uint64_t atUs, bool final) override {
    if (!final && !images_.Takes(atUs)) return;
    gif_.Add(picture.Pixels(), atUs);
    if (final) gif_.Finish(atUs + kFinalPictureUs);
  }

 private:
  RaceGif& gif_;
  CoarserGrid images_;
};

// Every picture to each of the sinks.
class BothSinks : public PictureSink {
 public:
  explicit BothSinks(std::vector<PictureSink*> sinks) : sinks_(std::move(sinks)) {}
  void Show(const RacePicture& picture, uint64_t atUs, bool final) override {
    for (PictureSink* sink : sinks_) sink->Show(picture, atUs, final);
  }

 private:
  std::vector<PictureSink*> sinks_;
};

// The grid of the GIF and the log (--fps), made finer to take the video's frames too.
SampleGrid GridOf(const capture::CaptureOptions& options) {
  const auto noted = static_cast<uint64_t>(options.fps);
  if (options.videoPath.empty()) return SampleGrid{noted, 1};
  const uint64_t both = std::lcm(noted, static_cast<uint64_t>(RaceVideoFps(options)));
  return SampleGrid{both, both / noted};
}

// Every option of a single run that the race does not record yet is refused, not ignored.
Status CheckRaceOptions(const capture::CaptureOptions& o) {
  const std::pair<bool, const char*> unsupported[] = {{!o.outDir.empty(), "--out"},
                                                      {!o.sheetPath.empty(), "--sheet"},
                                                      {o.to.has_value(), "--to"},
                                                      {o.list, "--list"}};
  for (const auto& [given, name] : unsupported) {
    if (given) return Fail(std::string("--beside records --gif, --video and --log; not ") + name);
  }
  if (o.beside.size() + 1 > kMostSides) return Fail("--beside races at most four machines");
  const NamedOutput named[] = {
      {"--gif", o.gifPath}, {"--log", o.logPath}, {"--video", o.videoPath}};
  if (std::string collision = OutputCollision(named, {}); !collision.empty()) {
    return Fail(collision);
  }
  return {};
}

// The recorder of the race's video, open, or none when no video is asked for.
Result<std::unique_ptr<VideoRecorder>> OpenVideo(const capture::CaptureOptions& options,
                                                 size_t sides) {
  if (options.videoPath.empty()) return std::unique_ptr<VideoRecorder>();
  const RacePicture shape(static_cast<int>(sides), options.aspect);
  Result<VideoSettings> settings = RaceVideoSettings(options, shape);
  if (!settings) return Fail(settings.error());
  auto video = std::make_unique<VideoRecorder>();
  video->SetMonitor(MonitorOf(options));
  if (Status opened = video->Open(*settings); !opened) {
    return Fail(capture::VideoFailure(options.videoPath, "cannot record " + options.videoPath,
                                      opened.error()));
  }
  return video;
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

// The GIF writer of the race, writing into `file`, or none when no GIF is asked for.
std::unique_ptr<RaceGif> MakeGif(std::optional<OutputFile>& file, size_t sides, bool aspect) {
  if (!file) return nullptr;
  std::FILE* stream = file->stream();
  const RacePicture shape(static_cast<int>(sides), aspect);
  return std::make_unique<RaceGif>(
      [stream](const uint8_t* bytes, size_t size) {
        return std::fwrite(bytes, 1, size, stream) == size;
      },
      shape.Width(), shape.Height());
}

Status VideoFinished(const std::optional<VideoSink>& sink, const std::string& path) {
  if (!sink || sink->Finished()) return {};
  return Fail(capture::VideoFailure(path, "writing " + path + " failed", sink->Finished().error()));
}

}  // namespace

int RunRace(const capture::CaptureOptions& options, std::ostream& errors) {
  const StopSignals signals;
  if (const Status usable = CheckRaceOptions(options); !usable) {
    return Refuse(errors, usable.error());
  }
  const SampleGrid grid = GridOf(options);
  Result<std::vector<Side>> made = MakeSides(options, grid, nullptr);
  if (!made) return Refuse(errors, made.error());
  std::vector<Side>& sides = *made;
  Result<std::optional<OutputFile>> gifFile = OpenIfAsked(options.gifPath);
  if (!gifFile) return Refuse(errors, gifFile.error());
  Result<std::optional<OutputFile>> logFile = OpenIfAsked(options.logPath);
  if (!logFile) return Refuse(errors, logFile.error());
  Result<std::unique_ptr<VideoRecorder>> video = OpenVideo(options, sides.size());
  if (!video) return Refuse(errors, video.error());

  capture::EventLog log(*logFile ? (*logFile)->stream() : nullptr, options.logPath);
  const std::unique_ptr<RaceGif> gif = MakeGif(*gifFile, sides.size(), options.aspect);
  std::vector<PictureSink*> sinks;
  std::optional<GifSink> gifSink;
  if (gif) sinks.push_back(&gifSink.emplace(*gif, CoarserGrid(grid, grid.noteEvery)));
  std::optional<VideoSink> videoSink;
  if (*video) {
    const CoarserGrid frames(grid, grid.perSecond / static_cast<uint64_t>(RaceVideoFps(options)));
    sinks.push_back(&videoSink.emplace(**video, frames, kFinalPictureUs));
  }
  BothSinks both(sinks);
  for (Side& side : sides) side.run->Start();
  Composer(sides, log, sinks.empty() ? nullptr : &both, grid, options.aspect).Run();

  bool good = true;
  for (const Status& status : {Commit(*gifFile, gif == nullptr || gif->Good(), options.gifPath),
                               Commit(*logFile, log.Good(), options.logPath),
                               VideoFinished(videoSink, options.videoPath)}) {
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
