// The player's recording: the first free number in the capture directory, claimed by the output
// module so that two players never write the same one, then a VideoRecorder writing into the
// claim. Until the recording is finished, its number is held by a temporary alone, so a player
// killed while it records leaves no file under a name that promises a recording.
#include "host/video/player_recorder.h"

#include "host/output_file.h"
#include "host/player_video_size.h"

namespace lumo {

PlayerRecorder::PlayerRecorder(std::string directory) : directory_(std::move(directory)) {}

PlayerRecorder::~PlayerRecorder() {
  Stop(lastUs_);
}

Status PlayerRecorder::Toggle(uint64_t emulatedUs, int refreshHz) {
  if (Recording()) return Finish(emulatedUs);
  return Start(emulatedUs, refreshHz);
}

Status PlayerRecorder::Start(uint64_t emulatedUs, int refreshHz) {
  Result<OutputFile> claimed = ClaimNumberedOutput(directory_, "lumo", "mp4");
  if (!claimed) return Fail(claimed.error());
  const std::string path = claimed->path();
  auto video = std::make_unique<VideoRecorder>();
  video->SetMonitor(monitor_);
  const VideoSettings settings{path, kPlayerVideoWidth, kPlayerVideoHeight, refreshHz};
  if (Status opened = video->Open(settings, std::move(claimed).value()); !opened) return opened;
  path_ = path;
  startUs_ = emulatedUs;
  lastUs_ = emulatedUs;
  video_ = std::move(video);
  return Status::Ok();
}

Status PlayerRecorder::Finish(uint64_t emulatedUs) {
  const uint64_t lengthUs = emulatedUs > startUs_ ? emulatedUs - startUs_ : 0;
  Status finished = video_->Finish(lengthUs);
  video_.reset();
  return finished;
}

void PlayerRecorder::OnRetrace(const FrameView& frame, uint64_t emulatedUs) {
  if (!Recording() || emulatedUs < startUs_) return;
  lastUs_ = emulatedUs;
  video_->OnRetrace(frame, emulatedUs - startUs_);
}

void PlayerRecorder::Stop(uint64_t emulatedUs) {
  if (Recording()) (void)Finish(emulatedUs);
}

std::string PlayerRecorder::Title() const {
  if (!Recording()) return "Lumo";
  return "Lumo - recording " + path_ + " (Ctrl+F7 stops)";
}

}  // namespace lumo
