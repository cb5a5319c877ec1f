// The player's side of Ctrl+F7: the capture folder checked before a recording starts, the disk
// watched while it runs, and a recording with no frame or a failure removed when it ends. Every
// failure is told on stderr as well as in the title.
#include "host/sdl/sdl_recording.h"

#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "host/output_file.h"

namespace lumo {

namespace {

std::string Lowered(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

std::string Failed(const std::string& message) {
  std::fprintf(stderr, "lumo: %s\n", message.c_str());
  return message;
}

}  // namespace

Status PrepareCaptureDirectory(const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(directory, error);
  if (fs::exists(status) && !fs::is_directory(status)) return Fail(directory + " is not a folder");
  // The first ancestor that is not a folder explains a missing one better than "no such file".
  for (fs::path up = fs::path(directory).parent_path(); !up.empty(); up = up.parent_path()) {
    const fs::file_status above = fs::status(up, error);
    if (fs::exists(above)) {
      if (!fs::is_directory(above)) return Fail(up.string() + " is not a folder");
      break;
    }
    if (up == up.parent_path()) break;
  }
  if (!fs::exists(status)) {
    fs::create_directories(directory, error);
    if (error) return Fail("cannot make the folder " + directory + ": " + Lowered(error.message()));
  }
  if (::access(directory.c_str(), W_OK | X_OK) != 0) {
    return Fail("cannot write in " + directory + ": " + Lowered(std::strerror(errno)));
  }
  return Status::Ok();
}

void ClearDeadCaptures(const std::string& directory) {
  namespace fs = std::filesystem;
  // A recording killed under an earlier version of the player claimed its number with an empty
  // file under the name its dead temporary stood for; a claim now is the temporary alone.
  for (const std::string& target : RemoveStaleTemporaries(directory)) {
    const fs::path claim = fs::path(directory) / target;
    std::error_code ignored;
    if (fs::is_regular_file(fs::symlink_status(claim, ignored)) &&
        fs::file_size(claim, ignored) == 0) {
      fs::remove(claim, ignored);
    }
  }
}

void RecordingControl::SetDirectory(const std::string& directory) {
  directory_ = directory;
  recorder_.SetDirectory(directory);
}

std::string RecordingControl::Toggle(uint64_t emulatedUs, int refreshHz) {
  return Recording() ? Finish(emulatedUs) : Start(emulatedUs, refreshHz);
}

std::string RecordingControl::Start(uint64_t emulatedUs, int refreshHz) {
  if (Status usable = PrepareCaptureDirectory(directory_); !usable) {
    return Failed("cannot record: " + usable.error());
  }
  if (Status started = recorder_.Toggle(emulatedUs, refreshHz); !started) {
    return Failed("cannot record: " + started.error());
  }
  frames_ = 0;
  folder_ = std::filesystem::path(recorder_.Path()).parent_path().string();
  if (folder_.empty()) folder_.assign(1, '.');  // not = ".": GCC 12 -O3 sees a false overlap
  return {};
}

std::string RecordingControl::OnRetrace(const FrameView& frame, uint64_t emulatedUs) {
  if (!Recording()) return {};
  ++frames_;
  recorder_.OnRetrace(frame, emulatedUs);
  // About once a second of the show: the folder's file system still has room.
  constexpr uint64_t kCheckEvery = 64;
  if (frames_ % kCheckEvery != 0) return {};
  struct statvfs space {};
  if (::statvfs(folder_.c_str(), &space) != 0 || space.f_bavail > 0) return {};
  return Finish(emulatedUs);
}

std::string RecordingControl::Finish(uint64_t emulatedUs) {
  const std::string path = recorder_.Path();
  const Status finished = recorder_.Toggle(emulatedUs, 0);
  // A video without a frame does not play, and one that failed part-way has no index: the video
  // module leaves neither under the name, and a file that came there meanwhile is someone else's.
  if (frames_ == 0) return "recording stopped before its first frame; nothing saved";
  if (!finished) return Failed("recording failed: " + finished.error());
  return "saved " + path;
}

std::string RecordingControl::Stop(uint64_t emulatedUs) {
  if (!Recording()) return {};
  return Finish(emulatedUs);
}

}  // namespace lumo
