// The notices' timing and look: fully there for a second and a half, gone half a second later in
// sixteen steps; white on a dark translucent plate, in the player's own lettering at a scale that
// follows the picture's height, so they read alike in a small window and in full screen.
#include "host/sdl/sdl_notices.h"

#include <algorithm>

namespace lumo {

namespace {

constexpr auto kSteady = std::chrono::milliseconds(1500);
constexpr auto kFade = std::chrono::milliseconds(500);
constexpr int kFadeSteps = 16;
constexpr uint32_t kPlate = 0xC0000000u;
constexpr uint32_t kLettering = 0xFFFFFFu;
constexpr uint32_t kMarkerRed = 0xE02020u;

uint32_t WithAlpha(uint32_t rgb, int alpha) {
  return (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24) | (rgb & 0xFFFFFFu);
}

int ScaleFor(const PicturePlace& place) {
  return std::max(1, place.height / 360);
}

// Text on a plate of its own size, all of it `opacity` as opaque as it would be.
ArgbImage Plate(const std::string& text, int scale, int opacity, uint32_t dot = 0) {
  const int pad = 3 * scale;
  const int dotWidth = dot != 0 ? kCellHeight * scale : 0;
  ArgbImage image;
  image.Resize(pad * 2 + dotWidth + static_cast<int>(text.size()) * kCellWidth * scale,
               pad * 2 + kGlyphHeight * scale);
  const int plateAlpha = static_cast<int>(kPlate >> 24) * opacity / 255;
  image.Fill(0, 0, image.width, image.height, WithAlpha(0, plateAlpha));
  if (dot != 0) {
    const int side = kGlyphHeight * scale - 2 * scale;
    image.Fill(pad + scale, pad + scale, side, side, WithAlpha(dot, opacity));
  }
  DrawText(image, pad + dotWidth, pad, text, WithAlpha(kLettering, opacity), scale);
  return image;
}

// What fits in `width` pixels at that scale: a long path keeps its end, where the name is.
std::string Fitted(const std::string& text, int width, int scale) {
  const std::string drawable = Drawable(text);
  const int room = std::max(4, width / (kCellWidth * scale) - 2);
  if (static_cast<int>(drawable.size()) <= room) return drawable;
  return "..." + drawable.substr(drawable.size() - static_cast<size_t>(room - 3));
}

}  // namespace

void PictureNotices::Say(std::string text, Clock::time_point now) {
  text_ = std::move(text);
  since_ = now;
  ++said_;
}

int PictureNotices::Opacity(Clock::time_point now) const {
  if (text_.empty() || now < since_) return text_.empty() ? 0 : 255;
  const auto age = now - since_;
  if (age < kSteady) return 255;
  if (age >= kSteady + kFade) return 0;
  const auto step = (age - kSteady) * kFadeSteps / kFade;
  return static_cast<int>(255 * (kFadeSteps - step) / (kFadeSteps + 1));
}

bool PictureNotices::Changing(Clock::time_point now) const {
  return Opacity(now) > 0;
}

uint64_t PictureNotices::Stamp(Clock::time_point now) const {
  return (said_ << 10) | (static_cast<uint64_t>(Opacity(now)) << 1) | (recording_ ? 1u : 0u);
}

std::vector<NoticeBox> PictureNotices::Boxes(const PicturePlace& place,
                                             Clock::time_point now) const {
  std::vector<NoticeBox> boxes;
  const int scale = ScaleFor(place);
  const int margin = 6 * scale;
  int room = place.width - 2 * margin;
  if (recording_) {
    NoticeBox marker;
    marker.image = Plate("REC", scale, 255, kMarkerRed);
    marker.x = place.x + place.width - margin - marker.image.width;
    marker.y = place.y + margin;
    room -= marker.image.width + margin;
    boxes.push_back(std::move(marker));
  }
  const int opacity = Opacity(now);
  if (opacity > 0) {
    NoticeBox notice;
    notice.image = Plate(Fitted(text_, room, scale), scale, opacity);
    notice.x = place.x + margin;
    notice.y = place.y + margin;
    boxes.push_back(std::move(notice));
  }
  // A box that would not fit the picture is left out rather than drawn past it.
  std::erase_if(boxes, [&](const NoticeBox& box) {
    return box.x < place.x || box.image.width > place.width ||
           box.y + box.image.height > place.y + place.height;
  });
  return boxes;
}

}  // namespace lumo
