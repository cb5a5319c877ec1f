// The player's recording: the first free number in the capture directory, claimed by creating the
// file exclusively so that two players never write the same one, then a VideoRecorder on it.
#include "host/video/player_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace lumo {

namespace {

constexpr int kLastNumber = 9999;
// Smaller than the capture tool's default, as the player records while it plays: two columns for
// each source column keep the colour of vertical lines at half the pixels.
constexpr int kWidth = 1280;
constexpr int kHeight = 960;

// Creates the file only if nothing has that name yet; true when it was this call that made it.
bool Claim(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

PlayerRecorder::PlayerRecorder(std::string directory) : directory_(std::move(directory)) {}

PlayerRecorder::~PlayerRecorder() {
  Stop(lastUs_);
}

bool PlayerRecorder::Toggle(uint64_t emulatedUs, int refreshHz, std::string& problem) {
  if (Recording()) return Finish(emulatedUs, problem);
  return Start(emulatedUs, refreshHz, problem);
}

bool PlayerRecorder::Start(uint64_t emulatedUs, int refreshHz, std::string& problem) {
  std::error_code error;
  std::filesystem::create_directories(directory_, error);
  for (; next_ <= kLastNumber; ++next_) {
    char name[32];
    std::snprintf(name, sizeof name, "lumo%04d.mp4", next_);
    const std::string path = (std::filesystem::path(directory_) / name).string();
    if (!Claim(path)) {
      if (errno == EEXIST) continue;
      problem = path + ": " + std::strerror(errno);
      return false;
    }
    ++next_;
    auto video = std::make_unique<VideoRecorder>();
    if (!video->Open(VideoSettings{path, kWidth, kHeight, refreshHz}, problem)) {
      std::remove(path.c_str());
      return false;
    }
    path_ = path;
    startUs_ = emulatedUs;
    lastUs_ = emulatedUs;
    video_ = std::move(video);
    return true;
  }
  problem = "every name from lumo0000.mp4 to lumo9999.mp4 in " + directory_ + " is taken";
  return false;
}

bool PlayerRecorder::Finish(uint64_t emulatedUs, std::string& problem) {
  const uint64_t lengthUs = emulatedUs > startUs_ ? emulatedUs - startUs_ : 0;
  const bool good = video_->Finish(lengthUs, problem);
  video_.reset();
  // A recording that failed leaves no file: not even the empty one that claimed its number.
  if (!good) std::remove(path_.c_str());
  return good;
}

void PlayerRecorder::OnRetrace(const FrameView& frame, uint64_t emulatedUs) {
  if (!Recording() || emulatedUs < startUs_) return;
  lastUs_ = emulatedUs;
  video_->OnRetrace(frame, emulatedUs - startUs_);
}

void PlayerRecorder::Stop(uint64_t emulatedUs) {
  std::string ignored;
  if (Recording()) Finish(emulatedUs, ignored);
}

std::string PlayerRecorder::Title() const {
  if (!Recording()) return "Lumo";
  return "Lumo - recording " + path_ + " (Ctrl+F7 stops)";
}

}  // namespace lumo
