// The work hook: how the kernel and the console report the work they did to the emulated clock.
//
// Rasterisers report work as plain counts (a call, so many pixels, one span of so many pixels);
// they know nothing of time. The clock installs the one work hook and turns the counts into
// emulated microseconds from its cost table. Long operations report span by span, so the clock may
// hand a frame to the display in the middle of them.
#pragma once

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

using WorkHook = void (*)(Work what, uint32_t count);

// Installs the work hook; nullptr makes reports free (the kernel tests run that way).
void SetWorkHook(WorkHook hook);

// Reports one piece of work to the hook; the console reports through it, the kernel through its
// inline copy (kernel_state.h).
void ReportWork(Work what, uint32_t count = 1);

}  // namespace lumo
