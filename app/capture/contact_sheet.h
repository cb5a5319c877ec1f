// One picture of a whole run: every key picture, small, in rows, each with its file's number and
// item name and the caption that was on screen, for a glance at the whole show. The cells have the
// pictures' shape: the screen's 640x350 halved, or 4:3 when the pictures are (--aspect).
//
// The pictures are kept as the screen's own palette indices while the run goes; the sheet is
// composed only when asked for, after the run, because its labels are drawn with the graphics
// kernel's stroked text and the kernel must then be free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/output_file.h"
#include "kernel/graphics.h"
#include "pc/machine.h"

namespace lumo::capture {

inline constexpr int kSheetColumns = 8;
inline constexpr int kSheetThumbWidth = 320;         // half the picture each way
inline constexpr int kSheetThumbHeight = 175;        // of a 640x350 picture
inline constexpr int kSheetAspectThumbHeight = 240;  // of a 640x480 (4:3) one

class ContactSheet {
 public:
  // `title` names the picture (its number and item); `caption` is what the show had written.
  void Add(const FrameView& frame, const std::string& title, const std::string& caption);
  size_t Count() const { return pictures_.size(); }

  // The sheet as 0xAARRGGBB pixels, and its size; with `aspect` its cells are 4:3. Starts and
  // closes graphics on `machine` for the labels, so it must not be called while a run is going.
  std::vector<uint32_t> Compose(const MachineProfile& machine, bool aspect, int& width,
                                int& height) const;
  // Composes the sheet, writes it as a PNG to `file` and commits it.
  Status Write(OutputFile& file, const MachineProfile& machine, bool aspect) const;

 private:
  struct Picture {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    PaletteType palette;
    std::string title, caption;
  };
  std::vector<Picture> pictures_;
};

}  // namespace lumo::capture
