// The monitor choice and the scaler that hands each call to the chosen model.
#include "host/monitor.h"

#include "kernel/graphics.h"

namespace lumo {

// The match is exact and case-sensitive; "crt-mask" gives nullopt here, since only MonitorNamed
// knows that name.
std::optional<MonitorKind> ParseMonitorKind(const std::string& name) {
  if (name == "sharp") return MonitorKind::Sharp;
  if (name == "crt") return MonitorKind::Crt;
  return std::nullopt;
}

const char* MonitorKindName(MonitorKind kind) {
  return kind == MonitorKind::Crt ? "crt" : "sharp";
}

// Any driver number other than kDriverVga falls to the EGA tube, so no input is refused.
CrtTube TubeOfDriver(int16_t driver) {
  return driver == kDriverVga ? CrtTube::Vga : CrtTube::Ega;
}

// The mask name is tested first because ParseMonitorKind would reject it. "crt-mask" with
// kDriverVga gives {Crt, Vga, true}; "sharp" gives {Sharp, Vga, false}, the tube being filled in
// though only crt uses it.
std::optional<MonitorChoice> MonitorNamed(const std::string& name, int16_t driver) {
  const bool mask = name == kMonitorWithMask;
  const std::optional<MonitorKind> kind = mask ? MonitorKind::Crt : ParseMonitorKind(name);
  if (!kind) return std::nullopt;
  return MonitorChoice{*kind, TubeOfDriver(driver), mask};
}

// A mask set on a sharp choice is ignored: {Sharp, Vga, true} reads "sharp".
const char* MonitorName(const MonitorChoice& choice) {
  return choice.mask && choice.kind == MonitorKind::Crt ? kMonitorWithMask
                                                        : MonitorKindName(choice.kind);
}

// Sizes are not carried over: Resize reaches only the model chosen at the time, so after a change
// of kind call it again before scaling.
void MonitorScaler::Choose(MonitorChoice choice) {
  choice_ = choice;
  crt_.SetTube(choice.tube);
  crt_.SetMask(choice.mask);
}

void MonitorScaler::Resize(int sourceWidth, int sourceHeight, int outWidth, int outHeight) {
  if (choice_.kind == MonitorKind::Crt) {
    crt_.Resize(sourceWidth, sourceHeight, outWidth, outHeight);
  } else {
    sharp_.Resize(sourceWidth, sourceHeight, outWidth, outHeight);
  }
}

void MonitorScaler::Scale(const FrameView& frame, uint32_t* out, size_t pitchPixels) {
  if (choice_.kind == MonitorKind::Crt) {
    crt_.Scale(frame, out, pitchPixels);
  } else {
    sharp_.Scale(frame, out, pitchPixels);
  }
}

// The span comes from the chosen model, so use it with ScaleRows under the same choice and sizes.
RowSpan MonitorScaler::OutputRowsOf(int firstSourceRow, int lastSourceRow) const {
  return choice_.kind == MonitorKind::Crt ? crt_.OutputRowsOf(firstSourceRow, lastSourceRow)
                                          : sharp_.OutputRowsOf(firstSourceRow, lastSourceRow);
}

void MonitorScaler::ScaleRows(const FrameView& frame, RowSpan rows, uint32_t* out,
                              size_t pitchPixels) {
  if (choice_.kind == MonitorKind::Crt) {
    crt_.ScaleRows(frame, rows, out, pitchPixels);
  } else {
    sharp_.ScaleRows(frame, rows, out, pitchPixels);
  }
}

}  // namespace lumo
