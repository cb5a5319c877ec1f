// Composing the race's picture. A side's rows are stretched by repeating rows (200 to 350, or
// either to 480 at 4:3), so every pixel keeps a colour of its own screen and a 350-row screen at
// 350 is its own pixels. The strip's text is drawn once a
// change by this thread's kernel into its own page and copied out through the default palette.
#include "app/race/race_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "pc/machine.h"

namespace lumo::race {

namespace {

constexpr uint16_t kStripTextSize = 5;
constexpr int kStripTextX = 8;
constexpr int kStripTextY = 4;
constexpr uint16_t kRunningColour = 15;  // of the default palette: white
constexpr uint16_t kEndedColour = 14;    // yellow

// This thread's kernel, started once on the default machine, for the strips only.
void StartStripKernel() {
  if (GraphicsActive()) return;
  SelectMachine(DefaultMachine());
  SetDisplayAvailable(true);
  int16_t driver = kDriverEga, mode = kEgaHighMode;
  InitGraph(driver, mode, "");
}

}  // namespace

std::string TenthsOfSeconds(uint64_t us) {
  const uint64_t tenths = (us + 50000) / 100000;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

std::string StripLine(const StripText& strip) {
  if (strip.ended) return strip.machine + "  ended  " + TenthsOfSeconds(strip.atUs);
  return strip.machine + "  " + strip.item + "  " + std::to_string(strip.atUs / 1000000) + " s";
}

std::string FinalLine(std::span<const StripText> strips) {
  std::string line;
  for (const StripText& strip : strips) {
    if (!line.empty()) line += "  /  ";
    line += strip.machine + " " + TenthsOfSeconds(strip.atUs);
  }
  return line;
}

RacePicture::RacePicture(int sides, bool aspect)
    : columns_(sides <= 2 ? sides : 2),
      panelHeight_(aspect ? kAspectPanelHeight : kPanelHeight),
      width_(columns_ * kPanelWidth),
      height_((sides + columns_ - 1) / columns_ * (panelHeight_ + kStripHeight)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0) {}

void RacePicture::Compose(std::span<const std::shared_ptr<const SidePicture>> pictures,
                          std::span<const StripText> strips, const std::string& finalLine) {
  drawnPictures_.resize(pictures.size());
  drawnStrips_.resize(pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    const int side = static_cast<int>(i);
    if (pictures[i] != nullptr && pictures[i] != drawnPictures_[i]) {
      DrawPanel(side, *pictures[i], drawnPictures_[i].get());
      drawnPictures_[i] = pictures[i];
    }
    const bool ended = strips[i].ended;
    // Its colour changes only with its words: a side that ends says so.
    std::string text = finalLine.empty() ? StripLine(strips[i]) : finalLine;
    if (text != drawnStrips_[i]) {
      DrawStrip(side, text, ended);
      drawnStrips_[i] = std::move(text);
    }
  }
}

// Only the rows that differ from the picture drawn `before` (if any) are drawn again: between
// two samples an effect changes a band of the screen, seldom all of it.
void RacePicture::DrawPanel(int side, const SidePicture& picture, const SidePicture* before) {
  if (picture.height <= 0 || picture.width != kPanelWidth) return;
  const bool wholly = before == nullptr || before->height != picture.height ||
                      before->width != picture.width || !(before->palette == picture.palette);
  const size_t stride = static_cast<size_t>(width_);
  uint8_t* cell =
      pixels_.data() + static_cast<size_t>(CellY(side)) * stride + static_cast<size_t>(CellX(side));
  for (int y = 0; y < panelHeight_; ++y) {
    const size_t at =
        static_cast<size_t>(y * picture.height / panelHeight_) * static_cast<size_t>(kPanelWidth);
    const uint8_t* source = picture.pixels.data() + at;
    if (!wholly && std::memcmp(source, before->pixels.data() + at, kPanelWidth) == 0) continue;
    uint8_t* row = cell + static_cast<size_t>(y) * stride;
    for (int x = 0; x < kPanelWidth; ++x) row[x] = picture.palette.colors[source[x] & 15u];
  }
}

void RacePicture::DrawStrip(int side, const std::string& text, bool ended) {
  StartStripKernel();
  SetViewPort(0, 0, kPanelWidth - 1, kStripHeight - 1, true);
  ClearViewPort();
  SetTextStyle(kDefaultFont, kHorizontalText, kStripTextSize);
  SetColor(ended ? kEndedColour : kRunningColour);
  OutTextXY(kStripTextX, kStripTextY, text);
  PaletteType palette;
  GetDefaultPalette(palette);
  const FrameView frame = VisibleFrame();
  const size_t stride = static_cast<size_t>(width_);
  uint8_t* strip = pixels_.data() + static_cast<size_t>(CellY(side) + panelHeight_) * stride +
                   static_cast<size_t>(CellX(side));
  for (int y = 0; y < kStripHeight; ++y) {
    const uint8_t* source = frame.pixels + static_cast<size_t>(y) * kPanelWidth;
    uint8_t* row = strip + static_cast<size_t>(y) * stride;
    for (int x = 0; x < kPanelWidth; ++x) row[x] = palette.colors[source[x] & 15u];
  }
}

}  // namespace lumo::race
