// The player's screenshots, numbered in the capture directory.
#include "host/sdl/sdl_screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/png_image.h"

namespace lumo {

namespace {

bool Failed(const std::string& what, const std::string& why, std::string& problem) {
  std::fprintf(stderr, "lumo: screenshot not written: %s: %s\n", what.c_str(), why.c_str());
  problem = why;
  return false;
}

}  // namespace

bool Screenshots::Take(const FrameView& frame, std::string& path, std::string& problem) {
  std::error_code error;
  std::filesystem::create_directories(directory_, error);
  if (error) return Failed(directory_, error.message(), problem);
  for (; next_ <= 9999; ++next_) {
    char name[32];
    std::snprintf(name, sizeof name, "lumo%04d.png", next_);
    const std::filesystem::path candidate = std::filesystem::path(directory_) / name;
    if (std::filesystem::exists(candidate, error)) continue;
    ++next_;
    errno = 0;
    if (!WritePng(candidate.string(), frame)) {
      return Failed(candidate.string(),
                    errno != 0 ? std::strerror(errno) : "the PNG encoder failed", problem);
    }
    last_ = candidate.string();
    path = last_;
    return true;
  }
  return Failed(directory_, "lumo0000.png to lumo9999.png are all taken", problem);
}

}  // namespace lumo
