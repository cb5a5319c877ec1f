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

Error Failed(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "lumo: screenshot not written: %s: %s\n", what.c_str(), why.c_str());
  return Fail(why);
}

}  // namespace

Result<std::string> Screenshots::Take(const FrameView& frame) {
  if (Status usable = PrepareCaptureDirectory(directory_); !usable) {
    return Failed(directory_, usable.error());
  }
  const std::vector<uint8_t> png = EncodePng(frame);
  if (png.empty()) return Failed(directory_, "the PNG encoder failed");
  const Result<std::string> claim = ClaimNumberedName(directory_, "lumo", "png");
  if (!claim) return Failed(directory_, claim.error());
  errno = 0;
  if (Status written = WriteWholeFile(*claim, png); !written) {
    const int failure = errno;
    std::remove(claim->c_str());
    return Failed(*claim, failure != 0 ? ErrorReason(failure) : written.error());
  }
  last_ = *claim;
  return last_;
}

}  // namespace lumo
