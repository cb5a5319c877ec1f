// The player's screenshots, numbered in the capture directory. The number is claimed by creating
// its file exclusively, so two players (or a player and a script) never take the same one; the
// picture is written beside it under a temporary name and renamed over the claim only once it is
// whole on disk, so a full disk leaves no picture at all rather than an empty or partial one.
#include "host/sdl/sdl_screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/png_image.h"
#include "host/sdl/sdl_recording.h"

namespace lumo {

namespace {

bool Failed(const std::string& what, const std::string& why, std::string& problem) {
  std::fprintf(stderr, "lumo: screenshot not written: %s: %s\n", what.c_str(), why.c_str());
  problem = why;
  return false;
}

std::string Reason(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

// Writes all of `bytes` to a new file and flushes it to disk; 0 or the errno of the failure.
int WriteDurably(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  size_t done = 0;
  int error = 0;
  while (done < bytes.size() && error == 0) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) error = wrote < 0 ? errno : ENOSPC;
    if (wrote > 0) done += static_cast<size_t>(wrote);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

bool Screenshots::Take(const FrameView& frame, std::string& path, std::string& problem) {
  const std::string unusable = PrepareCaptureDirectory(directory_);
  if (!unusable.empty()) return Failed(directory_, unusable, problem);
  const std::vector<uint8_t> png = EncodePng(frame);
  if (png.empty()) return Failed(directory_, "the PNG encoder failed", problem);
  for (; next_ <= 9999; ++next_) {
    char name[32];
    std::snprintf(name, sizeof name, "lumo%04d.png", next_);
    const std::string claim = (std::filesystem::path(directory_) / name).string();
    const int fd = ::open(claim.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Failed(claim, Reason(errno), problem);
    ::close(fd);
    ++next_;
    const std::string temporary = (std::filesystem::path(directory_) / ".").string() + name +
                                  ".lumo-tmp-" + std::to_string(::getpid());
    int error = WriteDurably(temporary, png);
    if (error == 0 && std::rename(temporary.c_str(), claim.c_str()) != 0) error = errno;
    if (error != 0) {
      std::remove(temporary.c_str());
      std::remove(claim.c_str());
      return Failed(claim, Reason(error), problem);
    }
    last_ = claim;
    path = last_;
    return true;
  }
  return Failed(directory_, "lumo0000.png to lumo9999.png are all taken", problem);
}

}  // namespace lumo
