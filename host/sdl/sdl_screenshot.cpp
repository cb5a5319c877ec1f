// The player's screenshots, numbered in the capture directory. The number is claimed by creating
// its file exclusively, so two players (or a player and a script) never take the same one, and the
// picture goes through the output module, which renames it over the claim only once it is whole on
// disk: a full disk leaves no picture at all rather than an empty or partial one.
#include "host/sdl/sdl_screenshot.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "host/output_file.h"
#include "host/png_image.h"
#include "host/sdl/sdl_recording.h"

namespace lumo {

namespace {

bool Failed(const std::string& what, const std::string& why, std::string& problem) {
  std::fprintf(stderr, "lumo: screenshot not written: %s: %s\n", what.c_str(), why.c_str());
  problem = why;
  return false;
}

}  // namespace

bool Screenshots::Take(const FrameView& frame, std::string& path, std::string& problem) {
  const std::string unusable = PrepareCaptureDirectory(directory_);
  if (!unusable.empty()) return Failed(directory_, unusable, problem);
  const std::vector<uint8_t> png = EncodePng(frame);
  if (png.empty()) return Failed(directory_, "the PNG encoder failed", problem);
  std::string error;
  const std::optional<std::string> claim = ClaimNumberedName(directory_, "lumo", "png", &error);
  if (!claim) return Failed(directory_, error, problem);
  errno = 0;
  if (!WriteWholeFile(*claim, png, &error)) {
    const int failure = errno;
    std::remove(claim->c_str());
    return Failed(*claim, failure != 0 ? ErrorReason(failure) : error, problem);
  }
  last_ = *claim;
  path = last_;
  return true;
}

}  // namespace lumo
