// The crt monitor model: the 640x350 picture as a period colour monitor showed it, at any size.
//
// It keeps the sharp scaler's shape (tables worked out once per size, a frame widened row by row
// through its palette, rows blended), so the window, the PNGs, the GIF, the videos and the page
// all draw it with this one code. Every pixel comes from integer arithmetic on tables that are
// computed with exactly rounded operations only, so a native build and the WebAssembly module
// give the same bytes for the same frame and size. docs/MONITOR.md explains the model.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/ega_colour.h"
#include "host/row_scaler.h"
#include "host/scaler.h"
#include "kernel/graphics.h"

namespace lumo {

// The tube the emulated adapter drove: an EGA-class monitor at 21.8 kHz whose beam was sized for
// its 350 lines, or a VGA monitor at 31.5 kHz whose finer beam was sized for 480 lines and so
// leaves deeper gaps between 350. The VGA also scans a 200-line mode twice, as 400 lines.
enum class CrtTube : uint8_t { Ega, Vga };

// The few numbers of the model, per tube (docs/MONITOR.md says where they come from).
struct CrtTubeModel {
  double spotRadiusLines;    // where the beam's vertical profile falls to zero, in line pitches
  double spotRadiusPixels;   // the same across the line, in source pixels
  bool doubleScansLowModes;  // 200-line modes shown as 400 lines
};
CrtTubeModel ModelOf(CrtTube tube);

// An EGA colour number (rgbRGB) as the tube shows it on a flat field: each gun's drive level
// through the tube's gamma, as a display code.
Rgb CrtColourOf(uint8_t egaColour);

// How much of the full gap depth shows when an output row is `rowsPerLine` of a scan line tall:
// none below two rows a line, where gaps cannot be drawn evenly, all from three and a quarter.
double GapDepthAt(double rowsPerLine);

// One output row: a blend of one or two source rows whose weights (0..256 each, at most 256
// together) already hold the beam's profile and the display's gamma. Weight 0 reads nothing.
struct CrtRowTap {
  uint16_t first = 0;
  uint16_t second = 0;
  uint16_t firstWeight = 0;
  uint16_t secondWeight = 0;
};

// Expands a frame through its palette (or its colour numbers) into 32-bit ARGB pixels, as the
// tube showed it, with the interface of SharpBilinearScaler: OutputRowsOf names the rows a change
// reaches and ScaleRows draws just them, with the same pixels a whole Scale gives.
class CrtScaler : public RowScaler<CrtScaler> {
 public:
  void SetTube(CrtTube tube);
  void SetMask(bool mask);  // the aperture grille's stripes, off by default
  void Resize(int sourceWidth, int sourceHeight, int outWidth, int outHeight);
  void ScaleRows(const FrameView& frame, RowSpan rows, uint32_t* out, size_t pitchPixels);

  const std::vector<CrtRowTap>& RowTaps() const { return rows_; }

 private:
  // The tables of a size and tube: the rows' taps, then the columns' runs and slots.
  void Rebuild();
  void BuildRows(const CrtTubeModel& model);
  void BuildColumns(const CrtTubeModel& model);
  void PrepareColours(const FrameView& frame);
  const uint32_t* Widened(const FrameView& frame, size_t y);

  CrtTube tube_ = CrtTube::Vga;
  bool mask_ = false;
  friend class RowScaler<CrtScaler>;
  // A tap of weight 0 reads nothing.
  template <class Within>
  static bool Reads(const CrtRowTap& r, const Within& within) {
    return (r.firstWeight != 0 && within(r.first)) || (r.secondWeight != 0 && within(r.second));
  }

  std::vector<CrtRowTap> rows_;
  // The columns as runs of the same two source pixels in the same slot (see slotLevels_).
  ColumnRuns columnRuns_;
  // A slot is one mix of two neighbouring pixels across the line (and, with the mask, one stripe
  // of the grille). For each slot and each pair of the four channel levels, the display code of
  // the mixed light; worked out per size, so a palette change only recombines them.
  std::vector<std::array<std::array<uint8_t, 16>, 3>> slotLevels_;
  std::vector<uint32_t> blends_;  // for each slot an ARGB pixel per pair of pixel values
};

}  // namespace lumo
