// The run driver of lumo-capture. It opens the outputs, listens to the show's events (log lines,
// and a PNG of the visible frame at every key read), feeds the retraces to the GIF recorder and
// runs ShowSequence in a run session on the headless display until it halts or the clock stops
// it.
#include "app/capture/capture_run.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>

#include "app/capture/event_log.h"
#include "app/capture/gif_recorder.h"
#include "framework/run_session.h"
#include "host/headless_display.h"
#include "host/png_image.h"
#include "pc/clock.h"
#include "pc/events.h"
#include "pc/machine.h"
#include "pc/overlay.h"
#include "show/show.h"

namespace lumo::capture {

namespace {

constexpr size_t kMaxNameWords = 60;  // characters of a caption kept in a file name

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

int CloseUnlessStandard(std::FILE* file) {
  if (file == stdout) return std::fflush(file);
  return std::fclose(file);
}

FileHandle OpenForWriting(const std::string& path) {
  if (path == "-") return FileHandle(stdout, CloseUnlessStandard);
  return FileHandle(std::fopen(path.c_str(), "wb"), CloseUnlessStandard);
}

// Makes the directory if needed and proves it takes files, by writing and removing one.
bool PrepareDirectory(const std::string& dir, std::string& problem) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    problem = error.message();
    return false;
  }
  const std::string probe = (std::filesystem::path(dir) / ".lumo-capture-probe").string();
  std::FILE* file = std::fopen(probe.c_str(), "wb");
  if (file == nullptr) {
    problem = std::strerror(errno);
    return false;
  }
  std::fclose(file);
  std::remove(probe.c_str());
  return true;
}

// Lower-case letters and digits, each run of anything else one dash; long texts are cut.
std::string NameWords(const std::string& text) {
  std::string words;
  bool pendingDash = false;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0) {
      if (words.size() >= kMaxNameWords) break;
      if (pendingDash && !words.empty()) words += '-';
      words += static_cast<char>(std::tolower(byte));
      pendingDash = false;
    } else {
      pendingDash = true;
    }
  }
  return words;
}

// Listens to the show: writes the log and takes the key-read pictures.
class CaptureObserver : public EventSink {
 public:
  CaptureObserver(const CaptureOptions& options, EventLog& log) : options_(options), log_(log) {}

  void OnEvent(const ShowEvent& event) override {
    log_.Write(EventLine(event, EmulatedMicros()));
    switch (event.kind) {
      case EventKind::Caption:
        label_ = event.text.empty() ? "untitled" : event.text;
        break;
      case EventKind::Card:
        label_ = event.text + " " + event.text2;
        break;
      case EventKind::KeyRead:
        TakePicture("");
        break;
      default:
        break;
    }
  }

  void OnStopped() {
    log_.Write(StoppedLine(EmulatedMicros()));
    TakePicture("stopped");
  }

  bool PicturesGood() const { return failedPicture_.empty(); }
  const std::string& FailedPicture() const { return failedPicture_; }

 private:
  void TakePicture(const std::string& suffix) {
    ++pictures_;
    const FrameView frame = VisibleFrame();
    if (options_.outDir.empty() || frame.pixels == nullptr || frame.height <= 0) return;
    const std::string path =
        (std::filesystem::path(options_.outDir) / PictureName(pictures_, label_, suffix)).string();
    if (!WritePng(path, frame, options_.aspect) && failedPicture_.empty()) {
      failedPicture_ = path + ": " + std::strerror(errno);
    }
  }

  const CaptureOptions& options_;
  EventLog& log_;
  std::string label_ = "start";
  int pictures_ = 0;
  std::string failedPicture_;
};

}  // namespace

std::string PictureName(int number, const std::string& caption, const std::string& suffix) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%04d", number);
  std::string name = prefix;
  for (const std::string& part : {NameWords(caption), NameWords(suffix)}) {
    if (!part.empty()) name += "-" + part;
  }
  return name + ".png";
}

int RunCapture(const CaptureOptions& options, std::ostream& errors) {
  const MachineProfile* machine = FindMachine(options.machine);
  if (machine == nullptr) {
    errors << "lumo-capture: unknown machine \"" << options.machine << "\"\n";
    return kUsageExitCode;
  }
  std::string problem;
  if (!options.outDir.empty() && !PrepareDirectory(options.outDir, problem)) {
    errors << "lumo-capture: cannot write pictures to " << options.outDir << ": " << problem
           << "\n";
    return kUsageExitCode;
  }
  FileHandle gifFile(nullptr, CloseUnlessStandard);
  if (!options.gifPath.empty()) {
    gifFile = OpenForWriting(options.gifPath);
    if (!gifFile) {
      errors << "lumo-capture: cannot write " << options.gifPath << ": " << std::strerror(errno)
             << "\n";
      return kUsageExitCode;
    }
  }
  FileHandle logFile(nullptr, CloseUnlessStandard);
  if (!options.logPath.empty()) {
    logFile = OpenForWriting(options.logPath);
    if (!logFile) {
      errors << "lumo-capture: cannot write " << options.logPath << ": " << std::strerror(errno)
             << "\n";
      return kUsageExitCode;
    }
  }

  EventLog log(logFile.get());
  CaptureObserver observer(options, log);
  std::unique_ptr<GifRecorder> gif;
  if (gifFile) {
    std::FILE* file = gifFile.get();
    gif = std::make_unique<GifRecorder>(
        [file](const uint8_t* bytes, size_t size) {
          return std::fwrite(bytes, 1, size, file) == size;
        },
        options.fps);
  }

  HeadlessDisplay display;
  display.SetKeyScript(options.keys);
  display.SetHoldMicros(options.holdUs);
  if (gif) {
    GifRecorder* recorder = gif.get();
    display.SetFrameSink([recorder](const FrameView& frame, uint64_t emulatedUs) {
      recorder->OnRetrace(frame, emulatedUs);
    });
  }

  RunSettings settings;
  settings.machine = *machine;
  settings.speed = options.speed;
  settings.startTimeOfDayCs = options.seed;
  settings.display = &display;
  settings.events = &observer;
  settings.stopAfterUs = options.stopAfterUs;
  int exitCode = 0;
  {
    RunSession session(settings);
    const RunOutcome outcome = session.Run(ShowSequence);
    if (outcome.stopped) observer.OnStopped();
    exitCode = outcome.exitCode;
  }
  OvrClose();

  bool outputsGood = true;
  if (gif) {
    gif->Finish(EmulatedMicros());
    if (!gif->Good() || std::fflush(gifFile.get()) != 0) {
      errors << "lumo-capture: writing " << options.gifPath << " failed\n";
      outputsGood = false;
    }
  }
  if (!observer.PicturesGood()) {
    errors << "lumo-capture: cannot write " << observer.FailedPicture() << "\n";
    outputsGood = false;
  }
  if (logFile && (!log.Good() || std::fflush(logFile.get()) != 0)) {
    errors << "lumo-capture: writing " << options.logPath << " failed\n";
    outputsGood = false;
  }
  return outputsGood ? exitCode : kUsageExitCode;
}

}  // namespace lumo::capture
