// VideoRecorder on the programs' side: loads the video module when the first video is opened and
// hands every call to the engine it makes.
#include "host/video/video_recorder.h"

#include "host/video/pool_budget.h"
#include "host/video/video_engine.h"

namespace lumo {

// Defined here because the header only forward-declares VideoEngine, and engine_'s deleter needs
// the complete type.
VideoRecorder::VideoRecorder() = default;

VideoRecorder::~VideoRecorder() {
  // Time 0 lies behind every queued frame, so the engine adds none: at a variable rate, a last
  // frame at tick 41 ends the video at 42. The status is lost here.
  if (IsOpen()) (void)Finish(0);
}

Status VideoRecorder::Open(const VideoSettings& settings, std::optional<OutputFile> file) {
  // Checked first, so a bad name fails before the module is loaded.
  if (!VideoFormatFor(settings.path)) {
    return Fail(settings.path + ": the name must end in .mp4, .webm or .mkv");
  }
  const Result<VideoEngineFactory> factory = LoadVideoModule();
  if (!factory) return Fail(factory.error());
  std::unique_ptr<VideoEngine> engine((*factory)());
  if (!engine) return Fail("the video module made no encoder");
  VideoSettings withMonitor = settings;
  withMonitor.monitor = monitor_;
  withMonitor.memoryBytes = BudgetThatFits(settings.memoryBytes);
  if (withMonitor.memoryBytes == 0) {
    return Fail("out of memory: too little address space is left for the encoders");
  }
  if (Status opened = engine->Open(withMonitor, std::move(file)); !opened) return opened;
  // Kept only once opened; after a failure the local pointer deletes the new engine.
  engine_ = std::move(engine);
  return Status::Ok();
}

bool VideoRecorder::IsOpen() const {
  return engine_ != nullptr;
}

void VideoRecorder::StartChapter(const std::string& title, uint64_t /*emulatedUs*/) {
  // The time goes unused, as the engine holds the title until its next frame.
  if (engine_) engine_->StartChapter(title);
}

void VideoRecorder::OnRetrace(const FrameView& frame, uint64_t emulatedUs) {
  if (engine_) engine_->OnRetrace(frame, emulatedUs);
}

void VideoRecorder::Abandon() {
  if (!engine_) return;
  engine_->Abandon();
  engine_.reset();
}

Status VideoRecorder::Finish(uint64_t emulatedUs) {
  if (!engine_) return Fail("the video was not open");
  Status finished = engine_->Finish(emulatedUs);
  // Dropped even on failure, so the destructor won't finish twice.
  engine_.reset();
  return finished;
}

uint64_t VideoRecorder::FramesQueued() const {
  // Falls back to 0 once Finish or Abandon drops the engine.
  return engine_ ? engine_->FramesQueued() : 0;
}

}  // namespace lumo
