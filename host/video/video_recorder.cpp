// VideoRecorder on the programs' side: loads the video module when the first video is opened and
// hands every call to the engine it makes.
#include "host/video/video_recorder.h"

#include "host/video/video_engine.h"

namespace lumo {

VideoRecorder::VideoRecorder() = default;

VideoRecorder::~VideoRecorder() {
  std::string ignored;
  if (IsOpen()) Finish(0, ignored);
}

bool VideoRecorder::Open(const VideoSettings& settings, std::string& error) {
  if (!VideoFormatFor(settings.path)) {
    error = settings.path + ": the name must end in .mp4, .webm or .mkv";
    return false;
  }
  const VideoEngineFactory factory = LoadVideoModule(error);
  if (factory == nullptr) return false;
  std::unique_ptr<VideoEngine> engine(factory());
  if (!engine) {
    error = "the video module made no encoder";
    return false;
  }
  VideoSettings withMonitor = settings;
  withMonitor.monitor = monitor_;
  if (!engine->Open(withMonitor, error)) return false;
  engine_ = std::move(engine);
  return true;
}

bool VideoRecorder::IsOpen() const {
  return engine_ != nullptr;
}

void VideoRecorder::StartChapter(const std::string& title, uint64_t /*emulatedUs*/) {
  if (engine_) engine_->StartChapter(title);
}

void VideoRecorder::OnRetrace(const FrameView& frame, uint64_t emulatedUs) {
  if (engine_) engine_->OnRetrace(frame, emulatedUs);
}

bool VideoRecorder::Finish(uint64_t emulatedUs, std::string& error) {
  if (!engine_) {
    error = "the video was not open";
    return false;
  }
  const bool good = engine_->Finish(emulatedUs, error);
  engine_.reset();
  return good;
}

uint64_t VideoRecorder::FramesQueued() const {
  return engine_ ? engine_->FramesQueued() : 0;
}

}  // namespace lumo
