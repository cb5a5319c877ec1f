// The contact sheet: each picture through the sharp scaler to 640x350 (or 640x480 at 4:3), which
// also stretches the 640x200 mode as a monitor did, averaged two by two to a thumbnail, and two
// label lines drawn by the kernel on its own page and copied beneath it.
#include "app/capture/contact_sheet.h"

#include <cerrno>

#include "host/png_image.h"
#include "host/scaler.h"

namespace lumo::capture {

namespace {

constexpr int kMargin = 16;
// The label is copied starting 4 rows below the thumbnail, so it ends 34 rows below it; the 46
// rows that CellHeight adds leave 12 clear before the next cell.
constexpr int kLabelHeight = 30;  // the title line and the caption line under each thumbnail
constexpr int kCaptionTop = 14;
constexpr uint32_t kBackground = 0xFF202020u;
constexpr uint32_t kTitleColour = 0xFFFFFFFFu;
constexpr uint32_t kCaptionColour = 0xFFA8A8A8u;
// Palette indices that mark which line a lit pixel belongs to. They must differ from each other
// and from the cleared page's index, since DrawLabel picks the sheet colour by index alone.
constexpr uint16_t kTitleIndex = 15;
constexpr uint16_t kCaptionIndex = 7;

int CellHeight(int thumbHeight) {
  return thumbHeight + kLabelHeight + kMargin;
}

// Averages each colour channel separately and sets alpha opaque. Adding 2 before dividing rounds
// to nearest: 10, 10, 11 and 11 sum to 42 and give 11. Four times 255 still gives 255, so no
// channel spills into the next.
uint32_t Average(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) +
                         ((d >> shift) & 0xFF);
    out |= ((sum + 2) / 4) << shift;
  }
  return out;
}

// Texts longer than the thumbnail lose their end, marked by two dots.
std::string Fitted(const std::string& text) {
  // The width is measured in the text style now set, so the caller sets the style before calling
  // this.
  if (TextWidth(text) <= kSheetThumbWidth) return text;
  std::string cut = text;
  while (!cut.empty() && TextWidth(cut + "..") > kSheetThumbWidth) cut.pop_back();
  return cut + "..";
}

// Draws both lines at the top left of the cleared page and copies every pixel they lit.
void DrawLabel(const std::string& title, const std::string& caption, uint32_t* cell, size_t pitch) {
  // Labels share one page, so the previous one has to go first or its pixels would be copied
  // again.
  ClearDevice();
  SetTextJustify(kLeftText, kTopText);
  SetTextStyle(kSmallFont, kHorizontalText, 5);
  SetColor(kTitleIndex);
  OutTextXY(0, 0, Fitted(title));
  SetTextStyle(kSmallFont, kHorizontalText, 4);
  SetColor(kCaptionIndex);
  OutTextXY(0, kCaptionTop, Fitted(caption));
  const FrameView page = VisibleFrame();
  if (page.pixels == nullptr) return;
  // Both limits keep the copy inside the page and inside this picture's cell. Pixels of any other
  // index are skipped, which leaves the sheet's background there.
  for (int y = 0; y < kLabelHeight && y < page.height; ++y) {
    const uint8_t* row = page.pixels + static_cast<size_t>(y) * static_cast<size_t>(page.width);
    for (int x = 0; x < kSheetThumbWidth && x < page.width; ++x) {
      if (row[x] == kTitleIndex) cell[y * pitch + x] = kTitleColour;
      if (row[x] == kCaptionIndex) cell[y * pitch + x] = kCaptionColour;
    }
  }
}

}  // namespace

void ContactSheet::Add(const FrameView& frame, const std::string& title,
                       const std::string& caption) {
  if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) return;
  Picture picture;
  // The pixels are copied because the sheet is composed only after the run, when the caller's
  // frame may long since have been redrawn.
  picture.pixels.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.width) *
                                                         static_cast<size_t>(frame.height));
  picture.width = frame.width;
  picture.height = frame.height;
  picture.palette = frame.palette;
  picture.title = title;
  picture.caption = caption;
  pictures_.push_back(std::move(picture));
}

std::vector<uint32_t> ContactSheet::Compose(const MachineProfile& machine, bool aspect, int& width,
                                            int& height) const {
  const int thumbHeight = aspect ? kSheetAspectThumbHeight : kSheetThumbHeight;
  const int count = static_cast<int>(pictures_.size());
  // At least one column and one row, so a run without pictures still gives a sheet of one blank
  // cell. The row count rounds up: 7 pictures in 3 columns give (7 + 2) / 3 = 3 rows.
  const int columns = std::max(1, std::min(kSheetColumns, count));
  const int rows = std::max(1, (count + columns - 1) / columns);
  width = kMargin + columns * (kSheetThumbWidth + kMargin);
  height = kMargin + rows * CellHeight(thumbHeight);
  const auto pitch = static_cast<size_t>(width);
  std::vector<uint32_t> sheet(pitch * static_cast<size_t>(height), kBackground);

  // Labels need the kernel's graphics, so this takes over its global state and must not run while
  // the show is playing.
  SelectMachine(machine);
  SetDisplayAvailable(true);
  int16_t driver = kDriverEga, mode = kEgaHighMode;
  InitGraph(driver, mode, "");
  // If graphics cannot start, the sheet is still composed, only without labels.
  const bool labels = GraphResult() == kGraphOk;

  const int fullWidth = kSheetThumbWidth * 2, fullHeight = thumbHeight * 2;
  std::vector<uint32_t> full(static_cast<size_t>(fullWidth) * static_cast<size_t>(fullHeight));
  SharpBilinearScaler scaler;
  for (int i = 0; i < count; ++i) {
    const Picture& picture = pictures_[static_cast<size_t>(i)];
    // Cells fill row by row: with 3 columns, picture 4 lands in column 1 of row 1, counting from
    // 0.
    const size_t left = static_cast<size_t>(kMargin + (i % columns) * (kSheetThumbWidth + kMargin));
    const size_t top = static_cast<size_t>(kMargin + (i / columns) * CellHeight(thumbHeight));
    // Set anew for each picture, as their sizes can differ within one run.
    scaler.Resize(picture.width, picture.height, fullWidth, fullHeight);
    scaler.Scale(FrameView{picture.pixels.data(), picture.width, picture.height, picture.palette},
                 full.data(), fullWidth);
    for (size_t y = 0; y < static_cast<size_t>(thumbHeight); ++y) {
      const uint32_t* upper = full.data() + 2 * y * static_cast<size_t>(fullWidth);
      const uint32_t* lower = upper + fullWidth;
      uint32_t* out = sheet.data() + (top + y) * pitch + left;
      for (size_t x = 0; x < kSheetThumbWidth; ++x) {
        out[x] = Average(upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]);
      }
    }
    if (labels) {
      DrawLabel(picture.title, picture.caption,
                sheet.data() + (top + static_cast<size_t>(thumbHeight) + 4) * pitch + left, pitch);
    }
  }
  CloseGraph();
  return sheet;
}

Status ContactSheet::Write(OutputFile& file, const MachineProfile& machine, bool aspect) const {
  int width = 0, height = 0;
  const std::vector<uint32_t> sheet = Compose(machine, aspect, width, height);
  const std::vector<uint8_t> png = EncodeArgbPng(sheet, width, height);
  // An empty result means the encoding failed. Each failure abandons the file, and only a fully
  // written sheet reaches Commit.
  if (png.empty()) {
    file.Abandon();
    return Fail("cannot encode the sheet " + file.path());
  }
  if (Status written = file.WriteAll(png); !written) {
    file.Abandon();
    return written;
  }
  return file.Commit();
}

}  // namespace lumo::capture
