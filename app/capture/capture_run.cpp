// The run driver of lumo-capture. It opens the outputs, listens to the show's events (log lines,
// and a PNG of the screen as it was when the show first noticed each key), feeds the retraces to
// the GIF and video recorders and runs ShowSequence in a run session on the headless display until
// it halts, the clock stops it or the span given by --from and --to is over. The run before the
// span plays unrecorded, so the span's pictures are those of a whole run.
#include "app/capture/capture_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <vector>

#include "app/capture/contact_sheet.h"
#include "app/capture/event_log.h"
#include "app/capture/gif_recorder.h"
#include "app/capture/span.h"
#include "app/capture/work_queue.h"
#include "framework/run_session.h"
#include "host/headless_display.h"
#include "host/png_image.h"
#include "host/video/video_recorder.h"
#include "pc/clock.h"
#include "pc/events.h"
#include "pc/machine.h"
#include "pc/overlay.h"
#include "show/show.h"

namespace lumo::capture {

namespace {

constexpr size_t kMaxNameWords = 60;  // characters of a caption kept in a file name
// Pictures are compressed on writer threads, so the show does not wait for zlib. Each waiting
// picture holds a copy of the screen (a quarter of a megabyte at 640x350).
constexpr unsigned kPictureWriters = 4;
constexpr size_t kWaitingPictures = 16;

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

int CloseUnlessStandard(std::FILE* file) {
  if (file == stdout) return std::fflush(file);
  return std::fclose(file);
}

FileHandle OpenForWriting(const std::string& path) {
  if (path == "-") return FileHandle(stdout, CloseUnlessStandard);
  return FileHandle(std::fopen(path.c_str(), "wb"), CloseUnlessStandard);
}

// A file written under a temporary name in the directory of its final one and renamed into place
// only when complete, so a file under the final name is always whole; a run cut short or a full
// disk leaves at most the temporary file (removed whenever the process lives to do it).
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile() { Discard(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Standard output ("-") is written directly.
  bool Open(const std::string& path) {
    finalPath_ = path;
    if (path == "-") {
      file_ = stdout;
      return true;
    }
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
      tempPath_ = path + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
      const int fd = open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) break;
      file_ = fdopen(fd, "wb");
      if (file_ == nullptr) close(fd);
    }
    if (file_ == nullptr) tempPath_.clear();
    return file_ != nullptr;
  }
  std::FILE* get() const { return file_; }

  // Flushes, closes and renames the file into place; false (and nothing under the final name)
  // when any of it fails.
  bool Commit() {
    if (file_ == nullptr) return false;
    if (file_ == stdout) {
      file_ = nullptr;
      return std::fflush(stdout) == 0;
    }
    bool good = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    good = std::fclose(file_) == 0 && good;
    file_ = nullptr;
    good = good && std::rename(tempPath_.c_str(), finalPath_.c_str()) == 0;
    if (!good) std::remove(tempPath_.c_str());
    tempPath_.clear();
    return good;
  }

  void Discard() {
    if (file_ != nullptr && file_ != stdout) std::fclose(file_);
    file_ = nullptr;
    if (!tempPath_.empty()) std::remove(tempPath_.c_str());
    tempPath_.clear();
  }

 private:
  std::string finalPath_;
  std::string tempPath_;
  std::FILE* file_ = nullptr;
};

// Writes a whole file through a PendingFile.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  PendingFile file;
  if (!file.Open(path)) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
  return file.Commit();
}

// SIGINT and SIGTERM during a run: the handler only notes the signal; the run stops at the next
// retrace the way --stop-after stops it, so the GIF gets its trailer and the log its last lines.
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void NoteStopSignal(int signal) {
  gStopSignal = signal;
}

class StopOnSignals {
 public:
  StopOnSignals() {
    gStopSignal = 0;
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    action.sa_flags = SA_RESTART;  // a write in progress finishes rather than fails
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
  }
  ~StopOnSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;
  int Signal() const { return gStopSignal; }

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

// The headless display with one addition: at a retrace after a stop signal it ends the run.
class SignalStoppedDisplay : public DisplayBackend {
 public:
  SignalStoppedDisplay(DisplayBackend& inner, const StopOnSignals& signals)
      : inner_(inner), signals_(signals) {}
  bool Open() override { return inner_.Open(); }
  void Present(const FrameView& frame, uint64_t emulatedUs) override {
    inner_.Present(frame, emulatedUs);
  }
  void CollectKeys(uint64_t emulatedUs) override { inner_.CollectKeys(emulatedUs); }
  void WaitFor(uint64_t emulatedUs) override {
    if (signals_.Signal() != 0) throw StopRequest{};
    inner_.WaitFor(emulatedUs);
  }
  bool KeysCanArrive() const override { return inner_.KeysCanArrive(); }
  void Close() override { inner_.Close(); }

 private:
  DisplayBackend& inner_;
  const StopOnSignals& signals_;
};

// The file an output path names, for comparing outputs: symbolic links and dots resolved.
std::filesystem::path Resolved(const std::string& path) {
  std::error_code error;
  std::filesystem::path resolved =
      std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  return error ? std::filesystem::path(path) : resolved;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return a == b;
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error) && !error) return true;
  return Resolved(a) == Resolved(b);
}

// A sentence naming two outputs that would write the same file, or an empty string.
std::string OutputCollision(const CaptureOptions& options) {
  const std::pair<const char*, const std::string*> files[] = {{"--gif", &options.gifPath},
                                                              {"--log", &options.logPath},
                                                              {"--video", &options.videoPath},
                                                              {"--sheet", &options.sheetPath}};
  for (size_t i = 0; i < std::size(files); ++i) {
    for (size_t j = i + 1; j < std::size(files); ++j) {
      if (files[i].second->empty() || files[j].second->empty()) continue;
      if (!SameFile(*files[i].second, *files[j].second)) continue;
      const bool standardOutput = *files[i].second == "-";
      return std::string(files[i].first) + " and " + files[j].first + " both name " +
             (standardOutput ? "standard output" : *files[i].second) +
             "; give each output its own file";
    }
  }
  if (options.outDir.empty()) return {};
  const std::filesystem::path pictures = Resolved(options.outDir);
  for (const auto& [option, path] : files) {
    if (path->empty() || *path == "-") continue;
    const std::filesystem::path file = Resolved(*path);
    if (file.parent_path() == pictures && file.extension() == ".png") {
      return std::string(option) + " " + *path + " lies among the pictures of --out " +
             options.outDir + " and could be overwritten by one; write it elsewhere";
    }
  }
  return {};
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

// Proves before the run that the file can be made; the run writes it at the end.
bool CanCreate(const std::string& path, std::string& problem) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    problem = std::strerror(errno);
    return false;
  }
  std::fclose(file);
  return true;
}

// The number and item of a picture as the contact sheet labels it.
std::string SheetTitle(int number, const std::string& label) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%04d", number);
  return std::string(prefix) + " " + label;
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

// Items done, emulated time and an estimate of the time left, on one line of a terminal.
class Progress {
 public:
  explicit Progress(bool enabled) : enabled_(enabled), start_(Clock::now()) {}
  ~Progress() {
    if (shown_) std::fputs("\n", stderr);
  }

  void Update(int step, uint64_t emulatedUs) {
    if (!enabled_ || ++calls_ % 70 != 0) return;
    const double hostSeconds = std::chrono::duration<double>(Clock::now() - start_).count();
    if (hostSeconds < 1.0 || hostSeconds < lastShown_ + 0.25) return;
    lastShown_ = hostSeconds;
    shown_ = true;
    const int total = static_cast<int>(ShowSteps().size());
    const double done = std::max(1, step - 1) / static_cast<double>(total);
    std::fprintf(stderr, "\r  item %d of %d, %.1f s of show, about %.0f s left   ", step, total,
                 static_cast<double>(emulatedUs) / 1e6, hostSeconds / done - hostSeconds);
    std::fflush(stderr);
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  Clock::time_point start_;
  uint64_t calls_ = 0;
  double lastShown_ = 0;
  bool shown_ = false;
};

// Thrown from the event sink when the span is over; the run session treats it as a stop.
struct SpanOver : StopRequest {};

// Listens to the show: writes the log and takes the key pictures of the span.
class CaptureObserver : public EventSink {
 public:
  CaptureObserver(const CaptureOptions& options, EventLog& log, ContactSheet* sheet)
      : options_(options), log_(log), sheet_(sheet), span_(options.from, options.to) {
    if (!options.outDir.empty()) {
      pictureWriters_ =
          std::make_unique<WorkQueue>(WorkQueue::WorkersFor(kPictureWriters), kWaitingPictures);
    }
  }

  void OnEvent(const ShowEvent& event) override {
    if (event.kind == EventKind::Item) {
      const bool wasInside = span_.Inside();
      if (!span_.OnItem(event)) throw SpanOver{};
      if (!wasInside && span_.Inside()) spanStartUs_ = EmulatedMicros();
      // Each item is a chapter of the video, named as --list names it.
      if (span_.Inside() && video_ != nullptr) {
        video_->StartChapter(event.text, SpanMicros(EmulatedMicros()));
      }
    }
    if (span_.Inside()) log_.Write(EventLine(event, EmulatedMicros()));
    switch (event.kind) {
      case EventKind::Item:
        StartItem(event);
        break;
      case EventKind::Caption:
        caption_ = event.text;
        break;
      case EventKind::Card:
        caption_ = event.text2.empty() ? event.text : event.text + " / " + event.text2;
        break;
      case EventKind::KeyNoticed:
        Notice();
        break;
      case EventKind::KeyRead:
        TakeKeyPicture();
        break;
      default:
        break;
    }
  }

  void OnStopped() {
    if (span_.Over()) return;
    log_.Write(StoppedLine(EmulatedMicros()));
    ++pictures_;
    WritePicture(VisibleFrame(), ItemLabel() + "-stopped", caption_);
  }

  bool Recording() const { return span_.Inside(); }
  void SetVideo(VideoRecorder* video) { video_ = video; }
  // Videos and GIFs of a span start at its own time 0.
  uint64_t SpanMicros(uint64_t emulatedUs) const {
    return emulatedUs > spanStartUs_ ? emulatedUs - spanStartUs_ : 0;
  }
  int Step() const { return step_; }
  // Waits until every picture taken is written.
  void FinishPictures() {
    if (pictureWriters_) pictureWriters_->Finish();
  }
  bool PicturesGood() {
    std::lock_guard lock(failureMutex_);
    return failedPicture_.empty();
  }
  std::string FailedPicture() {
    std::lock_guard lock(failureMutex_);
    return failedPicture_;
  }

 private:
  struct Snapshot {
    std::vector<uint8_t> pixels;
    FrameView frame;
    std::string label;
    std::string caption;
  };

  void StartItem(const ShowEvent& event) {
    step_ = event.code;
    item_ = event.text;
    const ShowStep& step = ShowSteps()[static_cast<size_t>(event.code - 1)];
    numbered_ = step.numberedStages && step.name == event.text;
    keysRead_ = 0;
  }

  // Stages of an item that waits for several keys are numbered from 1; any other item's further
  // keys are numbered from 2, so every name stays unique within its item.
  std::string ItemLabel() const {
    if (numbered_ || keysRead_ > 0) return item_ + "-" + std::to_string(keysRead_ + 1);
    return item_;
  }

  void Notice() {
    const FrameView frame = VisibleFrame();
    if (frame.pixels == nullptr || frame.height <= 0) return;
    const size_t size = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    noticed_.pixels.assign(frame.pixels, frame.pixels + size);
    noticed_.frame = frame;
    noticed_.frame.pixels = noticed_.pixels.data();
    noticed_.label = ItemLabel();
    noticed_.caption = caption_;
    haveNoticed_ = true;
  }

  void TakeKeyPicture() {
    ++pictures_;
    if (haveNoticed_) {
      WritePicture(noticed_.frame, noticed_.label, noticed_.caption);
    } else {
      WritePicture(VisibleFrame(), ItemLabel(), caption_);
    }
    haveNoticed_ = false;
    ++keysRead_;
  }

  void WritePicture(const FrameView& frame, const std::string& label, const std::string& caption) {
    if (!span_.Inside() || frame.pixels == nullptr || frame.height <= 0) return;
    if (sheet_ != nullptr) sheet_->Add(frame, SheetTitle(pictures_, label), caption);
    if (options_.outDir.empty()) return;
    std::string path =
        (std::filesystem::path(options_.outDir) / PictureName(pictures_, label)).string();
    // The frame may be the live page or a snapshot the next key replaces: the writer gets a copy.
    const size_t size = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    auto pixels = std::make_shared<std::vector<uint8_t>>(frame.pixels, frame.pixels + size);
    FrameView copy = frame;
    copy.pixels = pixels->data();
    pictureWriters_->Submit([this, number = pictures_, path = std::move(path), pixels, copy] {
      WriteOnePicture(number, path, copy);
    });
  }

  // Runs on a writer thread. The first picture of the run that failed is the one reported.
  void WriteOnePicture(int number, const std::string& path, const FrameView& frame) {
    bool written = false;
    int error = 0;
    try {
      const std::vector<uint8_t> png = EncodePng(frame, options_.aspect);
      written = !png.empty() && WriteWholeFile(path, png);
      error = png.empty() ? EINVAL : errno;
    } catch (const std::bad_alloc&) {
      error = ENOMEM;
    }
    if (written) return;
    std::lock_guard lock(failureMutex_);
    if (failedPicture_.empty() || number < failedNumber_) {
      failedPicture_ = path + ": " + std::strerror(error);
      failedNumber_ = number;
    }
  }

  const CaptureOptions& options_;
  EventLog& log_;
  ContactSheet* sheet_;
  VideoRecorder* video_ = nullptr;
  SpanTracker span_;
  std::string caption_;
  uint64_t spanStartUs_ = 0;
  int step_ = 0;
  std::string item_ = "start";
  bool numbered_ = false;
  int keysRead_ = 0;
  Snapshot noticed_;
  bool haveNoticed_ = false;
  int pictures_ = 0;
  std::mutex failureMutex_;
  std::string failedPicture_;
  int failedNumber_ = 0;
  // Last, so that its threads are done before anything they write to goes.
  std::unique_ptr<WorkQueue> pictureWriters_;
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
  if (const std::string collision = OutputCollision(options); !collision.empty()) {
    errors << "lumo-capture: " << collision << "\n";
    return kUsageExitCode;
  }
  std::string problem;
  if (!options.outDir.empty() && !PrepareDirectory(options.outDir, problem)) {
    errors << "lumo-capture: cannot write pictures to " << options.outDir << ": " << problem
           << "\n";
    return kUsageExitCode;
  }
  if (options.list) {
    std::fputs(StepList().c_str(), stdout);
    return 0;
  }
  PendingFile gifFile;
  if (!options.gifPath.empty()) {
    if (!gifFile.Open(options.gifPath)) {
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

  if (!options.sheetPath.empty() && !CanCreate(options.sheetPath, problem)) {
    errors << "lumo-capture: cannot write " << options.sheetPath << ": " << problem << "\n";
    return kUsageExitCode;
  }

  EventLog log(logFile.get());
  ContactSheet sheet;
  CaptureObserver observer(options, log, options.sheetPath.empty() ? nullptr : &sheet);
  std::unique_ptr<GifRecorder> gif;
  if (gifFile.get() != nullptr) {
    std::FILE* file = gifFile.get();
    gif = std::make_unique<GifRecorder>(
        [file](const uint8_t* bytes, size_t size) {
          return std::fwrite(bytes, 1, size, file) == size;
        },
        options.fps, options.aspect);
  }

  std::unique_ptr<VideoRecorder> video;
  if (!options.videoPath.empty()) {
    video = std::make_unique<VideoRecorder>();
    VideoSettings videoSettings{options.videoPath, options.videoWidth, options.videoHeight,
                                machine->refreshHz};
    videoSettings.fps = options.videoFps;
    videoSettings.everyRetrace = options.videoEveryRetrace;
    videoSettings.chroma = options.videoChroma;
    if (!video->Open(videoSettings, problem)) {
      errors << "lumo-capture: cannot record " << options.videoPath << ": " << problem << "\n";
      return kUsageExitCode;
    }
  }

  Progress progress(!options.quiet && isatty(STDERR_FILENO) != 0);
  HeadlessDisplay display;
  display.SetKeyScript(options.keys);
  display.SetHoldMicros(options.holdUs);
  GifRecorder* gifRecorder = gif.get();
  VideoRecorder* videoRecorder = video.get();
  observer.SetVideo(videoRecorder);
  display.SetFrameSink([&](const FrameView& frame, uint64_t emulatedUs) {
    progress.Update(observer.Step(), emulatedUs);
    if (!observer.Recording()) return;
    const uint64_t spanUs = observer.SpanMicros(emulatedUs);
    if (gifRecorder != nullptr) gifRecorder->OnRetrace(frame, spanUs);
    if (videoRecorder != nullptr) videoRecorder->OnRetrace(frame, spanUs);
  });

  RunSettings settings;
  settings.machine = *machine;
  settings.speed = options.speed;
  settings.startTimeOfDayCs = options.seed;
  const StopOnSignals signals;
  SignalStoppedDisplay stoppable(display, signals);
  settings.display = &stoppable;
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
  observer.FinishPictures();

  bool outputsGood = true;
  if (video && !video->Finish(observer.SpanMicros(EmulatedMicros()), problem)) {
    errors << "lumo-capture: writing " << options.videoPath << " failed: " << problem << "\n";
    outputsGood = false;
  }
  if (gif) {
    gif->Finish(observer.SpanMicros(EmulatedMicros()));
    if (!gif->Good() || !gifFile.Commit()) {
      errors << "lumo-capture: writing " << options.gifPath << " failed\n";
      outputsGood = false;
    }
  }
  if (!options.sheetPath.empty() && !sheet.Write(options.sheetPath, *machine)) {
    errors << "lumo-capture: writing " << options.sheetPath << " failed: " << std::strerror(errno)
           << "\n";
    outputsGood = false;
  }
  if (!observer.PicturesGood()) {
    errors << "lumo-capture: cannot write " << observer.FailedPicture() << "\n";
    outputsGood = false;
  }
  if (logFile && (!log.Good() || std::fflush(logFile.get()) != 0)) {
    errors << "lumo-capture: writing " << options.logPath << " failed\n";
    outputsGood = false;
  }
  if (signals.Signal() != 0) {
    errors << "lumo-capture: stopped by " << (signals.Signal() == SIGINT ? "SIGINT" : "SIGTERM")
           << " at " << FormatSeconds(EmulatedMicros())
           << " emulated seconds; the files written are complete\n";
    return 128 + signals.Signal();
  }
  return outputsGood ? exitCode : kUsageExitCode;
}

}  // namespace lumo::capture
