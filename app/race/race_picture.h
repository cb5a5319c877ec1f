// The picture of a race: each side's screen with a caption strip under it, side by side (two
// sides) or in a 2x2 grid (three or four). A screen is 640x350 as the GIF of one machine gives
// it (200-row modes stretched to it), or 640x480 at 4:3. Its pixels are EGA colour numbers (0..63),
// so the sides keep their own palettes in one picture. The strips are written with the kernel's own
// stroked text, drawn by the composing thread's kernel (each thread has its own), never into the
// sides' emulated screens.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/race/race_side.h"

namespace lumo::race {

inline constexpr int kPanelWidth = 640;
inline constexpr int kPanelHeight = 350;
inline constexpr int kAspectPanelHeight = 480;  // the side's screen at 4:3
inline constexpr int kStripHeight = 24;

// What one strip tells: the machine, the item and the emulated time in whole seconds; once the
// side has ended, how long its show took to a tenth; once all have, every side's figure.
struct StripText {
  std::string machine;
  std::string item;
  uint64_t atUs = 0;
  bool ended = false;
};
std::string StripLine(const StripText& strip);
// "vga 245.2 s · pc8088 612.0 s": the sides' show lengths once every side has ended.
std::string FinalLine(std::span<const StripText> strips);
// Seconds with one decimal, as the strips give them.
std::string TenthsOfSeconds(uint64_t us);

class RacePicture {
 public:
  RacePicture(int sides, bool aspect);
  // Draws every side's picture and strip; `finalLine` (if not empty) replaces every strip's text.
  void Compose(std::span<const std::shared_ptr<const SidePicture>> pictures,
               std::span<const StripText> strips, const std::string& finalLine);
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  // The top-left corner of side i's screen in the picture.
  int CellX(int side) const { return side % columns_ * kPanelWidth; }
  int CellY(int side) const { return side / columns_ * (panelHeight_ + kStripHeight); }
  int PanelHeight() const { return panelHeight_; }

 private:
  void DrawPanel(int side, const SidePicture& picture, const SidePicture* before);
  void DrawStrip(int side, const std::string& text, bool ended);

  // What each cell holds now, so a sample redraws only the rows of a side that changed.
  std::vector<std::shared_ptr<const SidePicture>> drawnPictures_;
  std::vector<std::string> drawnStrips_;
  int columns_;
  int panelHeight_;
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
};

}  // namespace lumo::race
