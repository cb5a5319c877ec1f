// The monitor a picture is shown on: `sharp` (the default: the picture's own pixels,
// sharp-bilinear, host/scaler.h) or `crt` (a period colour monitor, host/monitor_crt.h). Every
// writer that shows the picture larger than its pixels holds one MonitorScaler and gives it the
// choice, so the window, the monitor PNGs, the GIF, the videos and the page's crt picture draw the
// same pixels for the same frame (the page draws sharp itself).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/monitor_crt.h"
#include "host/scaler.h"

namespace lumo {

enum class MonitorKind : uint8_t { Sharp, Crt };

struct MonitorChoice {
  MonitorKind kind = MonitorKind::Sharp;
  CrtTube tube = CrtTube::Vga;  // the emulated adapter's monitor, for crt
  bool mask = false;            // crt only: the aperture grille
  bool operator==(const MonitorChoice&) const = default;
};

// "sharp" or "crt"; nullopt for anything else.
std::optional<MonitorKind> ParseMonitorKind(const std::string& name);
const char* MonitorKindName(MonitorKind kind);
// The names an option takes: the two kinds, and "crt-mask" for crt with the aperture grille.
inline constexpr const char* kMonitorNames = "sharp, crt, crt-mask";
inline constexpr const char* kMonitorWithMask = "crt-mask";
// The tube of the adapter a driver number of DetectGraph stands for (VGA, else EGA-class).
CrtTube TubeOfDriver(int16_t driver);
// The monitor one of those names gives on an adapter of DRIVER; nullopt for any other name.
std::optional<MonitorChoice> MonitorNamed(const std::string& name, int16_t driver);
// The name of a choice, as the option and the settings file write it.
const char* MonitorName(const MonitorChoice& choice);

// The scaler of the chosen monitor, with the interface both models share.
class MonitorScaler {
 public:
  void Choose(MonitorChoice choice);
  const MonitorChoice& Choice() const { return choice_; }
  void Resize(int sourceWidth, int sourceHeight, int outWidth, int outHeight);
  void Scale(const FrameView& frame, uint32_t* out, size_t pitchPixels);
  RowSpan OutputRowsOf(int firstSourceRow, int lastSourceRow) const;
  void ScaleRows(const FrameView& frame, RowSpan rows, uint32_t* out, size_t pitchPixels);

 private:
  MonitorChoice choice_;
  SharpBilinearScaler sharp_;
  CrtScaler crt_;
};

}  // namespace lumo
