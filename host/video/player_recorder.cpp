// The player's recording: the first free number in the capture directory, claimed by the output
// module's exclusive create so that two players never write the same one, then a VideoRecorder on
// it.
#include "host/video/player_recorder.h"

#include <cstdio>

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
  const Result<std::string> claimed = ClaimNumberedName(directory_, "lumo", "mp4");
  if (!claimed) return Fail(claimed.error());
  const std::string path = *claimed;
  auto video = std::make_unique<VideoRecorder>();
  video->SetMonitor(monitor_);
  if (Status opened =
          video->Open(VideoSettings{path, kPlayerVideoWidth, kPlayerVideoHeight, refreshHz});
      !opened) {
    std::remove(path.c_str());
    return opened;
  }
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
  // A recording that failed leaves no file: not even the empty one that claimed its number.
  if (!finished) std::remove(path_.c_str());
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
