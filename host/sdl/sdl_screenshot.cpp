// The player's screenshots, numbered in the capture directory. The number is claimed by creating
// its file exclusively, so two players (or a player and a script) never take the same one, and the
// picture goes through the output module, which renames it over the claim only once it is whole on
// disk: a full disk leaves no picture at all rather than an empty or partial one.
#include "host/sdl/sdl_screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

ShotSize ShownShotSize(int pictureHeight) {
  constexpr int kHeights[] = {480, 720, 960, 1200, 1440};
  int best = kHeights[0];
  for (const int height : kHeights) {
    if (std::abs(height - pictureHeight) < std::abs(best - pictureHeight)) best = height;
  }
  return ShotSize{best * 4 / 3, best};
}

std::vector<uint8_t> Screenshots::Encode(const FrameView& frame, int pictureHeight) const {
  if (shape_ == ScreenshotShape::Exact) return EncodePng(frame);
  const ShotSize size = ShownShotSize(pictureHeight);
  MonitorScaler scaler;
  scaler.Choose(monitor_);
  scaler.Resize(frame.width, frame.height, size.width, size.height);
  std::vector<uint32_t> pixels(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
  scaler.Scale(frame, pixels.data(), static_cast<size_t>(size.width));
  return EncodeArgbPng(pixels, size.width, size.height);
}

Result<std::string> Screenshots::Take(const FrameView& frame, int pictureHeight) {
  if (Status usable = PrepareCaptureDirectory(directory_); !usable) {
    return Failed(directory_, usable.error());
  }
  const std::vector<uint8_t> png = Encode(frame, pictureHeight);
  if (png.empty()) return Failed(directory_, "the PNG encoder failed");
  Result<OutputFile> claim = ClaimNumberedOutput(directory_, "lumo", "png");
  if (!claim) return Failed(directory_, claim.error());
  errno = 0;
  Status written = claim->WriteAll(png);
  if (written) written = claim->Commit();
  if (!written) {
    const int failure = errno;
    return Failed(claim->path(), failure != 0 ? ErrorReason(failure) : written.error());
  }
  last_ = claim->path();
  return last_;
}

}  // namespace lumo
