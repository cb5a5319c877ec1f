// The run driver of lumo-capture. It opens the outputs through the output module, listens to the
// show's events (log lines, and a PNG of the frame on screen when the show first noticed each
// key), feeds the retraces to the GIF and video recorders and runs ShowSequence in a run session
// on the headless display until it halts, the clock stops it, a signal or a closed output asks it
// to stop, or the span given by --from and --to is over; then it finishes every output whole. The
// run before the span plays unrecorded, so the span's pictures are those of a whole run.
#include "app/capture/capture_run.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "app/capture/contact_sheet.h"
#include "app/capture/event_log.h"
#include "app/capture/gif_recorder.h"
#include "app/capture/progress.h"
#include "app/capture/span.h"
#include "app/capture/text_output.h"
#include "app/capture/work_queue.h"
#include "framework/run_session.h"
#include "host/headless_display.h"
#include "host/output_file.h"
#include "host/png_image.h"
#include "host/stop_signals.h"
#include "host/video/video_recorder.h"
#include "pc/clock.h"
#include "pc/console.h"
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

// A picture's number as its file name and the sheet give it: four digits, and for the picture of
// a key that was never read a letter after the number of the picture before it.
std::string PictureNumber(int number, int unread) {
  char text[24];
  std::snprintf(text, sizeof text, "%04d", number);
  std::string result = text;
  if (unread > 0) result += static_cast<char>('a' + (unread - 1) % 26);
  return result;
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

// Thrown from the event sink when the span is over; the run session treats it as a stop.
struct SpanOver : StopRequest {};

// Listens to the show: writes the log and takes the key pictures of the span.
class CaptureObserver : public EventSink {
 public:
  CaptureObserver(const CaptureOptions& options, EventLog& log, ContactSheet* sheet)
      : options_(options),
        log_(log),
        sheet_(sheet),
        span_(options.from, options.to),
        wantsPictures_(!options.outDir.empty() || sheet != nullptr) {
    if (!options.outDir.empty()) {
      pictureWriters_ =
          std::make_unique<WorkQueue>(WorkQueue::WorkersFor(kPictureWriters), kWaitingPictures);
    }
  }

  void OnEvent(const ShowEvent& event) override {
    if (event.kind == EventKind::Item) {
      const bool wasInside = span_.Inside();
      SpanTracker ahead = span_;
      if (!ahead.OnItem(event)) {
        KeepKeyThatEndedTheSpan();
        span_ = ahead;
        throw SpanOver{};
      }
      span_ = ahead;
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
      case EventKind::KeyForEscOnly:
        readForEscOnly_ = true;
        break;
      case EventKind::KeyRead:
        if (std::exchange(readForEscOnly_, false) && event.key != kEscKey) {
          ThrowAwayKey();
        } else {
          TakeKeyPicture();
        }
        break;
      default:
        break;
    }
  }

  void OnStopped() {
    if (span_.Over()) return;
    log_.Write(StoppedLine(EmulatedMicros()));
    KeepUnreadKey();
    ++pictures_;
    unread_ = 0;
    WritePicture(VisibleFrame(), ItemLabel() + "-stopped", caption_);
  }

  // The end of the run: a key that ended an item and still waits gets its picture.
  void OnRunEnded() { KeepUnreadKey(); }

  // Called at every retrace before its keys come in. A noticed key that no longer waits was
  // emptied from the buffer unread; if it ended its item (the next one emptied the buffer before
  // reading), that item still gets its picture. Keys arrive only here, so a key that waits now is
  // still the one noticed.
  void BeforeKeys() {
    if (haveNoticed_ && !KeyWaiting()) KeepUnreadKey();
  }

  // Called at every retrace after the keys came in. While a key waits the frame is kept, since
  // the show may notice the key only after drawing more than the screen showed; keys arrive only
  // at retraces, so a key that is noticed always waited at the retrace before.
  void OnRetrace(const FrameView& frame, uint64_t emulatedUs) {
    lastRetraceUs_ = emulatedUs;
    if (!wantsPictures_ || !KeyWaiting() || frame.pixels == nullptr || frame.height <= 0) return;
    CopyInto(presented_, frame);
    presentedUs_ = emulatedUs;
    havePresented_ = true;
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
  // The sentence of the first picture that could not be written, or an empty string.
  std::string FailedPicture() const {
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
    ++items_;
    step_ = event.code;
    item_ = event.text;
    const ShowStep& step = ShowSteps()[static_cast<size_t>(event.code - 1)];
    numbered_ = step.numberedStages && step.name == event.text;
    keysRead_ = 0;
    // A picture shows its own item's caption or none, never the one the item before wrote.
    caption_.clear();
  }

  // Stages of an item that waits for several keys are numbered from 1; any other item's further
  // keys are numbered from 2, so every name stays unique within its item.
  std::string ItemLabel() const {
    if (numbered_ || keysRead_ > 0) return item_ + "-" + std::to_string(keysRead_ + 1);
    return item_;
  }

  // The frame the viewer has in front of them now: the one the last retrace presented, which the
  // window and the video show until the next, and not drawing done since.
  FrameView ShownFrame() const {
    if (havePresented_ && presentedUs_ == lastRetraceUs_) return presented_.frame;
    return VisibleFrame();  // before the first retrace of graphics
  }

  static void CopyInto(Snapshot& snapshot, const FrameView& frame) {
    const size_t size = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    snapshot.pixels.assign(frame.pixels, frame.pixels + size);
    snapshot.frame = frame;
    snapshot.frame.pixels = snapshot.pixels.data();
  }

  void Notice() {
    const FrameView frame = ShownFrame();
    if (frame.pixels == nullptr || frame.height <= 0) return;
    CopyInto(noticed_, frame);
    noticed_.label = ItemLabel();
    noticed_.caption = caption_;
    noticedInItem_ = items_;
    haveNoticed_ = true;
  }

  // Writes the picture of a noticed key that was not read, if an item ended on it, and forgets
  // the key. Its number is the last picture's with a letter, so the plain numbers still pair one
  // to one with the log's key-read events.
  void KeepUnreadKey() {
    if (!haveNoticed_) return;
    haveNoticed_ = false;
    if (noticedInItem_ == items_) return;  // emptied by the item that noticed it: it ended nothing
    ++unread_;
    WritePicture(noticed_.frame, noticed_.label, noticed_.caption);
  }

  // The span's last item ended on a key it noticed, which the next item, outside the span, reads
  // or empties: the picture belongs to the span all the same, lettered, as no key-read of the
  // span's log pairs with it.
  void KeepKeyThatEndedTheSpan() {
    if (!haveNoticed_) return;
    haveNoticed_ = false;
    ++unread_;
    WritePicture(noticed_.frame, noticed_.label, noticed_.caption);
  }

  // A key the show read only to see that it was not Esc, and threw away: the viewer's key changed
  // nothing on the screen, so it makes no picture. It keeps its number, so the numbers of the
  // pictures still pair with the log's key-read lines, and the item's stage stays where it was.
  void ThrowAwayKey() {
    ++pictures_;
    unread_ = 0;
    haveNoticed_ = false;
  }

  void TakeKeyPicture() {
    ++pictures_;
    unread_ = 0;
    if (haveNoticed_) {
      WritePicture(noticed_.frame, noticed_.label, noticed_.caption);
    } else {
      WritePicture(ShownFrame(), ItemLabel(), caption_);
    }
    haveNoticed_ = false;
    ++keysRead_;
  }

  void WritePicture(const FrameView& frame, const std::string& label, const std::string& caption) {
    if (!span_.Inside() || frame.pixels == nullptr || frame.height <= 0) return;
    if (sheet_ != nullptr) {
      sheet_->Add(frame, PictureNumber(pictures_, unread_) + " " + label, caption);
    }
    if (options_.outDir.empty()) return;
    std::string path =
        (std::filesystem::path(options_.outDir) / PictureName(pictures_, label, "", unread_))
            .string();
    // The frame may be the live page or a snapshot the next key replaces: the writer gets a copy.
    const size_t size = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    auto pixels = std::make_shared<std::vector<uint8_t>>(frame.pixels, frame.pixels + size);
    FrameView copy = frame;
    copy.pixels = pixels->data();
    // Pictures are ordered by number, and a lettered one after the number it follows.
    const int order = pictures_ * 32 + unread_;
    pictureWriters_->Submit([this, order, path = std::move(path), pixels, copy] {
      WriteOnePicture(order, path, copy);
    });
  }

  // Runs on a writer thread. The first picture of the run that failed is the one reported.
  void WriteOnePicture(int order, const std::string& path, const FrameView& frame) {
    std::string error;
    try {
      // Sharp at 640x480 keeps the writer it always had, byte for byte.
      const bool throughMonitor =
          options_.aspect && (options_.monitor != MonitorKind::Sharp || options_.sizeGiven);
      const std::vector<uint8_t> png =
          throughMonitor
              ? EncodeMonitorPng(frame, MonitorOf(options_),
                                 options_.sizeGiven ? options_.videoWidth : frame.width,
                                 // The 4:3 of the size's width, also for a stored multiple.
                                 (options_.sizeGiven ? options_.videoWidth : frame.width) * 3 / 4)
              : EncodePng(frame, options_.aspect);
      if (png.empty()) {
        error = "cannot encode " + path;
      } else if (Status written = WriteWholeFile(path, png); written) {
        return;
      } else {
        error = written.error();
      }
    } catch (const std::bad_alloc&) {
      error = "cannot write " + path + ": " + ErrorReason(ENOMEM);
    }
    std::lock_guard lock(failureMutex_);
    if (failedPicture_.empty() || order < failedOrder_) {
      failedPicture_ = error;
      failedOrder_ = order;
    }
  }

  const CaptureOptions& options_;
  EventLog& log_;
  ContactSheet* sheet_;
  VideoRecorder* video_ = nullptr;
  SpanTracker span_;
  std::string caption_;
  bool readForEscOnly_ = false;  // the next key read is thrown away unless it is Esc
  uint64_t spanStartUs_ = 0;
  int step_ = 0;
  std::string item_ = "start";
  bool numbered_ = false;
  int keysRead_ = 0;
  bool wantsPictures_ = false;  // --out or --sheet
  Snapshot presented_;          // the last retrace's frame, kept while a key waited
  uint64_t presentedUs_ = 0;
  bool havePresented_ = false;
  uint64_t lastRetraceUs_ = 0;
  Snapshot noticed_;
  bool haveNoticed_ = false;
  int items_ = 0;          // item events so far
  int noticedInItem_ = 0;  // items_ when the noticed key was noticed
  int unread_ = 0;         // pictures of unread keys since the last numbered one
  int pictures_ = 0;
  mutable std::mutex failureMutex_;
  std::string failedPicture_;
  int failedOrder_ = 0;
  // Last, so that its threads are done before anything they write to goes.
  std::unique_ptr<WorkQueue> pictureWriters_;
};

// The headless display with three additions: it feeds each retrace of the span to the GIF and
// video recorders, after each retrace's keys it hands the frame to the observer, and at a retrace
// after a stop request (a signal, a reader that went away) it ends the run the way a stop time
// does.
class CaptureDisplay : public DisplayBackend {
 public:
  struct Recorders {
    GifRecorder* gif = nullptr;
    VideoRecorder* video = nullptr;
  };

  CaptureDisplay(DisplayBackend& inner, CaptureObserver& observer, Progress& progress,
                 Recorders recorders)
      : inner_(inner), observer_(observer), progress_(progress), recorders_(recorders) {}
  bool Open() override { return inner_.Open(); }
  void Present(const FrameView& frame, uint64_t emulatedUs) override {
    presented_ = frame;
    inner_.Present(frame, emulatedUs);
    progress_.Update(observer_.Step(), emulatedUs);
    if (!observer_.Recording()) return;
    const uint64_t spanUs = observer_.SpanMicros(emulatedUs);
    if (recorders_.gif != nullptr) recorders_.gif->OnRetrace(frame, spanUs);
    if (recorders_.video != nullptr) recorders_.video->OnRetrace(frame, spanUs);
  }
  // Nothing draws between a retrace's Present and its keys, so the frame is still the one shown.
  void CollectKeys(uint64_t emulatedUs) override {
    observer_.BeforeKeys();
    inner_.CollectKeys(emulatedUs);
    observer_.OnRetrace(presented_, emulatedUs);
  }
  void WaitFor(uint64_t emulatedUs) override {
    if (StopRequested()) throw StopRequest{};
    inner_.WaitFor(emulatedUs);
  }
  bool KeysCanArrive() const override { return inner_.KeysCanArrive(); }
  void Close() override { inner_.Close(); }

 private:
  DisplayBackend& inner_;
  CaptureObserver& observer_;
  Progress& progress_;
  Recorders recorders_;
  FrameView presented_;
};

}  // namespace

std::string PictureName(int number, const std::string& caption, const std::string& suffix,
                        int unread) {
  std::string name = PictureNumber(number, unread);
  for (const std::string& part : {NameWords(caption), NameWords(suffix)}) {
    if (!part.empty()) name += "-" + part;
  }
  return name + ".png";
}

namespace {

// Every file of a run, opened before the show starts so that a path that cannot be written is
// reported at once, not after minutes of rendering. Regular files are written under temporary
// names and appear under their own only when FinishOutputs commits them.
struct Outputs {
  std::optional<OutputFile> gif;
  std::optional<OutputFile> log;
  std::optional<OutputFile> sheet;
  std::unique_ptr<VideoRecorder> video;
  int gifError = 0;  // the errno of the GIF's first failed write
};

// The directories a run writes in, where the temporaries of killed runs may lie.
void RemoveStaleTemporariesOf(const CaptureOptions& options) {
  for (const std::string* path :
       {&options.gifPath, &options.logPath, &options.sheetPath, &options.videoPath}) {
    if (path->empty() || *path == "-") continue;
    const std::filesystem::path parent = std::filesystem::path(*path).parent_path();
    RemoveStaleTemporaries(parent.empty() ? "." : parent.string());
  }
  if (!options.outDir.empty()) RemoveStaleTemporaries(options.outDir);
}

// Makes the directory if needed and proves it takes files, by opening one and abandoning it.
// What DIR is, when something other than a directory has its name; empty when nothing has.
std::string WhatStandsInTheWay(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(dir, error);
  if (error || !fs::exists(status)) return {};
  if (fs::is_symlink(status) && !fs::exists(fs::status(dir, error))) {
    return "it is a symbolic link to " + fs::read_symlink(dir, error).string() +
           ", which does not exist (make that directory, or remove the link)";
  }
  if (!fs::is_directory(fs::status(dir, error))) return "it is a file, not a directory";
  return {};
}

Status PreparePictureDirectory(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    const std::string what = WhatStandsInTheWay(dir);
    return Fail("cannot write pictures to " + dir + ": " +
                (what.empty() ? ErrorReason(error.value()) : what));
  }
  const std::string probe = (std::filesystem::path(dir) / "lumo-capture-probe").string();
  Result<OutputFile> file = OutputFile::Open(probe);
  if (!file) {
    return Fail("cannot write pictures to " + dir + file.error().substr(file.error().rfind(':')));
  }
  file->Abandon();
  return Status::Ok();
}

// Opens the GIF, the log and the sheet and starts the video; false with one line in `errors`.
bool OpenOutputs(const CaptureOptions& options, const MachineProfile& machine, Outputs& outputs,
                 std::ostream& errors) {
  const std::pair<const std::string*, std::optional<OutputFile>*> files[] = {
      {&options.gifPath, &outputs.gif},
      {&options.logPath, &outputs.log},
      {&options.sheetPath, &outputs.sheet}};
  for (const auto& [path, file] : files) {
    if (path->empty()) continue;
    Result<OutputFile> opened = OutputFile::Open(*path);
    if (!opened) {
      errors << "lumo-capture: " << opened.error() << "\n";
      return false;
    }
    *file = std::move(opened).value();
    if ((*file)->stream() == nullptr) {
      errors << "lumo-capture: cannot write " << *path << ": " << ErrorReason(errno) << "\n";
      return false;
    }
  }
  if (!options.videoPath.empty()) {
    outputs.video = std::make_unique<VideoRecorder>();
    VideoSettings settings{options.videoPath, options.videoWidth, options.videoHeight,
                           machine.refreshHz};
    settings.fps = options.videoFps;
    settings.everyRetrace = options.videoEveryRetrace;
    settings.chroma = options.videoChroma;
    settings.memoryBytes = static_cast<size_t>(options.videoMemoryMb) << 20;
    outputs.video->SetMonitor(MonitorOf(options));
    if (Status opened = outputs.video->Open(settings); !opened) {
      errors << "lumo-capture: "
             << VideoFailure(options.videoPath, "cannot record " + options.videoPath,
                             opened.error())
             << "\n";
      return false;
    }
  }
  return true;
}

// Plays the show to its end, the stop time, a stop request or the end of the span, feeding every
// retrace to the recorders and every event to the observer; returns the show's exit code.
int PlayShow(const CaptureOptions& options, const MachineProfile& machine,
             CaptureObserver& observer, GifRecorder* gif, VideoRecorder* video) {
  observer.SetVideo(video);
  Progress progress(!options.quiet && isatty(STDERR_FILENO) != 0);
  HeadlessDisplay display;
  display.SetKeyScript(options.keys);
  display.SetHoldMicros(options.holdUs);
  CaptureDisplay captureDisplay(display, observer, progress, {gif, video});

  RunSettings settings;
  settings.machine = machine;
  settings.speed = options.speed;
  settings.startTimeOfDayCs = options.seed;
  settings.display = &captureDisplay;
  settings.events = &observer;
  settings.stopAfterUs = options.stopAfterUs;
  int exitCode = 0;
  {
    RunSession session(settings);
    const RunOutcome outcome = session.Run(ShowSequence);
    if (outcome.stopped) observer.OnStopped();
    observer.OnRunEnded();
    exitCode = outcome.exitCode;
  }
  OvrClose();
  observer.FinishPictures();
  return exitCode;
}

// Ends every output: the video's index, the GIF's trailer, the sheet, the pictures, the log, each
// committed under its name when whole. False when any failed; each failure is a line in `errors`.
bool FinishOutputs(const CaptureOptions& options, const MachineProfile& machine,
                   const CaptureObserver& observer, Outputs& outputs, GifRecorder* gif,
                   EventLog& log, const ContactSheet& sheet, int showExitCode,
                   std::ostream& errors) {
  const uint64_t endUs = observer.SpanMicros(EmulatedMicros());
  const std::string closed = ClosedOutput();
  bool good = true;
  auto fail = [&](const std::string& sentence) {
    errors << "lumo-capture: " << sentence << "\n";
    good = false;
  };
  if (outputs.video) {
    const bool shownNothing = outputs.video->FramesQueued() == 0;
    if (Status finished = outputs.video->Finish(endUs);
        !finished && shownNothing && showExitCode != 0) {
      // The show refused to start (no adapter it could use) before any picture: the refusal is
      // the run's answer and its exit code, and the video it never reached is not a second fault.
      errors << "lumo-capture: no video written to " << options.videoPath
             << ": the show ended before it showed a picture\n";
    } else if (!finished) {
      fail(VideoFailure(options.videoPath, "writing " + options.videoPath + " failed",
                        finished.error()));
    }
  }
  if (gif != nullptr) {
    gif->Finish(endUs);
    if (!gif->Good()) {
      outputs.gif->Abandon();
      if (closed != options.gifPath) {
        fail("writing " + options.gifPath + " failed" +
             (outputs.gifError != 0 ? ": " + ErrorReason(outputs.gifError) : std::string()));
      }
    } else if (Status committed = outputs.gif->Commit(); !committed) {
      fail(committed.error());
    }
  }
  if (outputs.sheet) {
    if (Status written = sheet.Write(*outputs.sheet, machine, options.aspect); !written) {
      fail(written.error());
    }
  }
  if (const std::string picture = observer.FailedPicture(); !picture.empty()) fail(picture);
  if (outputs.log) {
    if (log.Closed()) {
      outputs.log->Abandon();
    } else if (!log.Good()) {
      outputs.log->Abandon();
      fail("writing " + options.logPath + " failed: " + ErrorReason(log.Error()));
    } else if (Status committed = outputs.log->Commit(); !committed) {
      fail(committed.error());
    }
  }
  return good;
}

// The exit code and the closing line of a run that was asked to stop from outside.
int StoppedFromOutside(std::ostream& errors) {
  const std::string at = FormatSeconds(EmulatedMicros());
  if (const int signal = StopSignal(); signal != 0) {
    errors << "lumo-capture: stopped by " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << " at "
           << at << " emulated seconds; the files written are complete\n";
    return 128 + signal;
  }
  const std::string closed = ClosedOutput();
  errors << "lumo-capture: "
         << (closed == "-" || closed == "/dev/stdout" ? std::string("standard output was closed")
                                                      : "the reader of " + closed + " went away")
         << " at " << at
         << " emulated seconds; the run stopped there and the other files written are complete\n";
  return kClosedOutputExitCode;
}

}  // namespace

std::string VideoFailure(const std::string& path, const std::string& lead,
                         const std::string& reason) {
  if (reason.find(path) != std::string::npos) return reason;
  return lead + ": " + reason;
}

int RunCapture(const CaptureOptions& options, std::ostream& errors) {
  // Before anything is opened, so a signal at any moment ends the run whole.
  const StopSignals signals;
  const MachineProfile* machine = FindMachine(options.machine);
  if (machine == nullptr) {
    errors << "lumo-capture: unknown machine \"" << options.machine << "\"\n";
    return kUsageExitCode;
  }
  const NamedOutput named[] = {{"--gif", options.gifPath},
                               {"--log", options.logPath},
                               {"--video", options.videoPath},
                               {"--sheet", options.sheetPath}};
  if (const std::string collision = OutputCollision(named, options.outDir); !collision.empty()) {
    errors << "lumo-capture: " << collision << "\n";
    return kUsageExitCode;
  }
  RemoveStaleTemporariesOf(options);
  if (!options.outDir.empty()) {
    if (Status prepared = PreparePictureDirectory(options.outDir); !prepared) {
      errors << "lumo-capture: " << prepared.error() << "\n";
      return kUsageExitCode;
    }
  }
  if (options.list) {
    if (Status printed = WriteStandardOutput(StepList()); !printed) {
      errors << "lumo-capture: " << printed.error() << "\n";
      return kUsageExitCode;
    }
    return 0;
  }
  Outputs outputs;
  if (!OpenOutputs(options, *machine, outputs, errors)) return kUsageExitCode;

  const std::string logPath = options.logPath;
  EventLog log(outputs.log ? outputs.log->stream() : nullptr, logPath);
  ContactSheet sheet;
  CaptureObserver observer(options, log, outputs.sheet ? &sheet : nullptr);
  std::unique_ptr<GifRecorder> gif;
  if (outputs.gif) {
    std::FILE* file = outputs.gif->stream();
    gif = std::make_unique<GifRecorder>(
        [file, path = options.gifPath, &outputs](const uint8_t* bytes, size_t size) {
          if (std::fwrite(bytes, 1, size, file) == size) return true;
          if (outputs.gifError == 0) outputs.gifError = errno;
          if (errno == EPIPE) NoteClosedOutput(path);
          return false;
        },
        options.fps, options.aspect);
    gif->SetMonitor(MonitorOf(options));
  }

  int exitCode = 0;
  bool outputsGood = false;
  try {
    exitCode = PlayShow(options, *machine, observer, gif.get(), outputs.video.get());
    outputsGood = FinishOutputs(options, *machine, observer, outputs, gif.get(), log, sheet,
                                exitCode, errors);
  } catch (const std::bad_alloc&) {
    // The files not yet committed are abandoned as their owners go; the video's own first.
    if (outputs.video) outputs.video->Abandon();
    errors << "lumo-capture: out of memory; no file was left unfinished\n";
    return kUsageExitCode;
  }
  if (StopRequested()) return StoppedFromOutside(errors);
  return outputsGood ? exitCode : kUsageExitCode;
}

}  // namespace lumo::capture
