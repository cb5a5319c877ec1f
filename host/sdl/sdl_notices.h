// What the window says over the picture, for a viewer who cannot see the title (full screen): a
// short notice (paused, a speed, a screenshot saved and where, a recording saved, why something
// failed) at the picture's top left that fades after about two seconds, and while a recording
// runs a steady marker at its top right. The notices are drawn by the window over its own output,
// never into the emulated screen, a screenshot or a recording. This is the model: what stands
// where and how opaque, drawn into small images the presenter lays over the picture.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/sdl/overlay_text.h"
#include "host/sdl/sdl_display.h"

namespace lumo {

// One image to lay over the output with its top left at (x, y).
struct NoticeBox {
  int x = 0, y = 0;
  ArgbImage image;
};

class PictureNotices {
 public:
  using Clock = std::chrono::steady_clock;

  // A new notice, in place of the one showing.
  void Say(std::string text, Clock::time_point now = Clock::now());
  // The recording marker on or off.
  void SetRecording(bool on) { recording_ = on; }

  // The boxes over a picture at PLACE as they stand at NOW; none when nothing is to be said.
  std::vector<NoticeBox> Boxes(const PicturePlace& place, Clock::time_point now) const;
  // Changes whenever the boxes would: a new notice, each step of its fade, the marker.
  uint64_t Stamp(Clock::time_point now) const;
  // A notice is on the picture and will change by itself (it fades): the window draws again
  // while it waits, paused or in the menu.
  bool Changing(Clock::time_point now) const;
  // How opaque the notice is at NOW, 0 to 255.
  int Opacity(Clock::time_point now) const;

 private:
  std::string text_;
  Clock::time_point since_;
  uint64_t said_ = 0;  // counts the notices, so the same words said again are a change
  bool recording_ = false;
};

}  // namespace lumo
