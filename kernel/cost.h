// The work hook: how the kernel and the console report the work they did to the emulated clock.
//
// Rasterisers report work as plain counts (a call, so many pixels, one span of so many pixels);
// they know nothing of time. The clock installs the one work hook and turns the counts into
// emulated time from its cost table. Long operations report span by span, so the clock may hand a
// frame to the display in the middle of them; to keep that cheap, the clock also publishes its
// time, its costs and its next deadline in the work meter, and most reports are an add to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace lumo {

enum class Work : uint8_t {
  KernelCall,   // the fixed overhead of one kernel call
  LinePixel,    // a pixel stepped by a line or outline walker (lines, arcs, ellipses, text strokes)
  PlotPixel,    // one PutPixel or GetPixel
  FillSpan,     // the start of one horizontal span of a fill (bars, polygons, ellipses, sectors)
  FillPixel,    // each pixel of such a span
  FloodPixel,   // each pixel a flood fill reads and fills
  ImagePixel,   // each pixel GetImage or PutImage moves
  ImageMerge,   // each pixel an XOR, OR or AND PutImage reads back from the screen to combine
  ClearPixel,   // each pixel ClearDevice or ClearViewPort clears
  PaletteLoad,  // one palette register written
  TextStroke,   // one stroke segment of a text character
  ConsoleCall,  // the fixed overhead of one console call (KeyPressed, ReadKey, Random ...)
  FloatOp,      // one floating-point operation of a program's own arithmetic (a multiply, an add)
  Count
};

inline constexpr size_t kWorkKinds = static_cast<size_t>(Work::Count);

using WorkHook = void (*)(Work what, uint32_t count);

// Where reports are charged without a call. A report whose cost leaves `nowNs` short of
// `deadlineNs` only adds it to `nowNs`; one that would reach the deadline goes to the hook instead,
// which then charges it as though no report had been taken inline, so a retrace falls at exactly
// the same unit of work either way. The clock keeps its time here and sets the deadline to its
// next retrace or stop time; any other hook sees every report (deadline 0), and with no hook the
// costs are 0 and nothing ever falls due.
struct WorkMeter {
  uint64_t nowNs = 0;
  uint64_t deadlineNs = UINT64_MAX;
  std::array<uint64_t, kWorkKinds> costNs{};
};
WorkMeter& TheWorkMeter();

// Installs the work hook and resets the meter as described above; nullptr makes reports free (the
// kernel tests run that way). The meter's time is kept.
void SetWorkHook(WorkHook hook);
WorkHook InstalledWorkHook();

// Reports one piece of work to the hook; the console reports through it, the kernel through its
// inline copy (kernel_state.h).
void ReportWork(Work what, uint32_t count = 1);

}  // namespace lumo
