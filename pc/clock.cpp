// The emulated clock. Time is kept in nanoseconds so that cheap work (a cleared pixel costs a few
// tens of them) adds up exactly; every vertical retrace of the emulated monitor that the time
// passes hands the visible frame to the display back end and collects the keys that arrived. The
// retrace times are computed from their index, never by adding a rounded period, so a long run
// keeps the monitor's rate to the nanosecond. The time itself lives in the kernel's work meter,
// with the costs and the next moment the clock must act on, so the kernel charges most work inline
// and calls in only when a retrace or the stop time falls due.
#include "pc/clock.h"

#include <algorithm>
#include <array>

#include "kernel/graphics.h"
#include "pc/display.h"

namespace lumo {

namespace {

constexpr uint64_t kNsPerUs = 1000;
constexpr uint64_t kNsPerSecond = 1'000'000'000;
// A run in which no key can ever arrive ends after this long without key activity rather than
// spinning for ever (only when no stop time is set).
constexpr uint64_t kNoKeyLimitUs = 600ull * 1'000'000;

using CostTable = std::array<uint64_t, static_cast<size_t>(Work::Count)>;

// Nanoseconds per unit of work on the 386-class PC. Tuned so that: 1000 random full-screen lines
// take about 0.4 s, 500 PutPixel 12 ms, a flood fill of the drawing area 0.3 s, ClearDevice 5 ms,
// a 71x72 PutImage 2 ms, SetPalette 40 us and KeyPressed 10 us.
constexpr CostTable k386Costs = [] {
  CostTable t{};
  auto set = [&t](Work w, uint64_t ns) { t[static_cast<size_t>(w)] = ns; };
  set(Work::KernelCall, 12'000);
  set(Work::LinePixel, 1'600);
  set(Work::PlotPixel, 12'000);
  set(Work::FillSpan, 6'000);
  set(Work::FillPixel, 120);
  set(Work::FloodPixel, 1'350);
  // A 71x72 image copies in about 2.2 ms; the logical operations read the screen back through
  // the adapter's latches first, which is what makes the opening rocket's four blits a step take
  // about a third of a second to climb.
  set(Work::ImagePixel, 420);
  set(Work::ImageMerge, 350);
  set(Work::ClearPixel, 22);
  set(Work::PaletteLoad, 28'000);
  set(Work::TextStroke, 9'000);
  set(Work::ConsoleCall, 10'000);
  // Floating-point work is priced so that the overlaid plots keep to a few seconds each on this
  // PC (the fine Mandelbrot plot about 1 s).
  set(Work::FloatOp, 40);
  return t;
}();

// Without a coprocessor the run-time library emulates floating point in software, which the PCs
// of the day did some 10 to 50 times slower than the chip.
constexpr uint64_t kSoftwareFloatFactor = 30;

// How long each speed class takes for the same work, as a fraction (numerator/denominator) of the
// 386 class's time.
struct Scale {
  uint64_t numerator;
  uint64_t denominator;
};
constexpr std::array<Scale, 4> kSpeedScale = {{
    {8, 1},  // 8088 at 4.77 MHz
    {5, 2},  // 286 at 12 MHz
    {1, 1},  // 386 at 25 MHz
    {1, 3},  // 486 at 33 MHz
}};

struct ClockState {
  WorkMeter& meter = TheWorkMeter();  // holds the time: meter.nowNs
  uint32_t startCs = 0;
  SpeedClass speed = SpeedClass::Pc386;
  CostTable costs = k386Costs;
  uint16_t refreshHz = 70;
  uint64_t retraceIndex = 1;  // the next retrace to happen
  uint64_t nextRetraceNs = 0;
  uint64_t stopUs = 0;
  uint64_t lastKeyActivityUs = 0;
  bool inRetrace = false;
};

ClockState& Clock() {
  thread_local ClockState state;
  return state;
}

uint64_t RetraceTimeNs(const ClockState& c, uint64_t index) {
  // index * 1e9 / hz without overflow for any run shorter than centuries.
  return index / c.refreshHz * kNsPerSecond + index % c.refreshHz * kNsPerSecond / c.refreshHz;
}

bool ChargesThroughHook();

// The first time at which a report must reach the clock: the next retrace or the stop time; while
// a retrace is being handled, every report (the back end's own work is not charged). The meter is
// the clock's only while its hook is installed.
void PublishDeadline(ClockState& c) {
  if (!ChargesThroughHook()) return;
  uint64_t deadline = c.nextRetraceNs;
  if (c.stopUs != 0) deadline = std::min(deadline, c.stopUs * kNsPerUs);
  c.meter.deadlineNs = c.inRetrace ? 0 : deadline;
}

void PublishCosts(ClockState& c) {
  if (ChargesThroughHook()) c.meter.costNs = c.costs;
}

void SetInRetrace(ClockState& c, bool inRetrace) {
  c.inRetrace = inRetrace;
  PublishDeadline(c);
}

void ApplySpeed(ClockState& c, SpeedClass speed) {
  c.speed = speed;
  const Scale scale = kSpeedScale[static_cast<size_t>(speed) % kSpeedScale.size()];
  for (size_t i = 0; i < c.costs.size(); ++i) {
    c.costs[i] = k386Costs[i] * scale.numerator / scale.denominator;
  }
  if (!CurrentMachine().fpu.present)
    c.costs[static_cast<size_t>(Work::FloatOp)] *= kSoftwareFloatFactor;
  PublishCosts(c);
}

[[noreturn]] void StopAt(ClockState& c, uint64_t stopUs) {
  if (c.meter.nowNs < stopUs * kNsPerUs) c.meter.nowNs = stopUs * kNsPerUs;
  throw StopRequest{};
}

// One vertical retrace: the frame on screen goes out, the keys that arrived come in, and a
// real-time back end waits for the host clock.
void Retrace(ClockState& c, uint64_t atUs) {
  DisplayBackend* backend = CurrentDisplayBackend();
  if (backend == nullptr) return;
  SetInRetrace(c, true);
  try {
    backend->Present(VisibleFrame(), atUs);
    backend->CollectKeys(atUs);
    backend->WaitFor(atUs);
  } catch (...) {
    SetInRetrace(c, false);
    throw;
  }
  SetInRetrace(c, false);
  if (c.stopUs == 0 && !backend->KeysCanArrive() && atUs > c.lastKeyActivityUs &&
      atUs - c.lastKeyActivityUs > kNoKeyLimitUs) {
    throw StopRequest{};
  }
}

// Moves the time on to `targetNs`, stopping at every retrace on the way.
void AdvanceTo(ClockState& c, uint64_t targetNs) {
  if (c.inRetrace) {
    // Work done by the back end itself while it handles a retrace is not the PC's.
    return;
  }
  while (c.nextRetraceNs <= targetNs) {
    const uint64_t retraceUs = c.nextRetraceNs / kNsPerUs;
    if (c.stopUs != 0 && retraceUs >= c.stopUs) StopAt(c, c.stopUs);
    c.meter.nowNs = c.nextRetraceNs;
    ++c.retraceIndex;
    c.nextRetraceNs = RetraceTimeNs(c, c.retraceIndex);
    PublishDeadline(c);
    Retrace(c, retraceUs);
  }
  c.meter.nowNs = targetNs;
  if (c.stopUs != 0 && c.meter.nowNs >= c.stopUs * kNsPerUs) StopAt(c, c.stopUs);
}

void ChargeWork(Work what, uint32_t count) {
  ClockState& c = Clock();
  const auto index = static_cast<size_t>(what);
  if (index >= c.costs.size()) return;
  AdvanceTo(c, c.meter.nowNs + c.costs[index] * count);
}

bool ChargesThroughHook() {
  return InstalledWorkHook() == ChargeWork;
}

}  // namespace

void ResetClock(uint32_t startTimeOfDayCs, SpeedClass speed) {
  ClockState& c = Clock();
  c.meter.nowNs = 0;
  c.startCs = startTimeOfDayCs % kCentisecondsPerDay;
  c.refreshHz = CurrentMachine().refreshHz != 0 ? CurrentMachine().refreshHz : 70;
  c.retraceIndex = 1;
  c.nextRetraceNs = RetraceTimeNs(c, c.retraceIndex);
  c.inRetrace = false;
  c.lastKeyActivityUs = 0;
  SetWorkHook(ChargeWork);
  ApplySpeed(c, speed);
  PublishDeadline(c);
}

uint64_t EmulatedMicros() {
  return Clock().meter.nowNs / kNsPerUs;
}

double EmulatedSeconds() {
  return static_cast<double>(Clock().meter.nowNs) / 1e9;
}

uint32_t TimeOfDayCs() {
  const ClockState& c = Clock();
  const uint64_t elapsedCs = c.meter.nowNs / (kNsPerSecond / 100);
  return static_cast<uint32_t>((c.startCs + elapsedCs) % kCentisecondsPerDay);
}

void ChargeMicros(uint64_t us) {
  ClockState& c = Clock();
  AdvanceTo(c, c.meter.nowNs + us * kNsPerUs);
}

void WaitForNextRetrace() {
  ClockState& c = Clock();
  AdvanceTo(c, c.nextRetraceNs);
}

void NoteKeyActivity() {
  Clock().lastKeyActivityUs = EmulatedMicros();
}

uint64_t LastKeyActivityMicros() {
  return Clock().lastKeyActivityUs;
}

bool KeysCanArrive() {
  const DisplayBackend* backend = CurrentDisplayBackend();
  return backend != nullptr && backend->KeysCanArrive();
}

uint64_t UnitsBeforeDeadline(Work what) {
  const ClockState& c = Clock();
  const auto index = static_cast<size_t>(what);
  if (!ChargesThroughHook() || index >= c.costs.size() || c.costs[index] == 0) return 0;
  const uint64_t now = c.meter.nowNs;
  const uint64_t deadline = c.meter.deadlineNs;
  return deadline > now ? (deadline - now - 1) / c.costs[index] : 0;
}

uint64_t WorkCostNs(Work what) {
  const ClockState& c = Clock();
  const auto index = static_cast<size_t>(what);
  return index < c.costs.size() ? c.costs[index] : 0;
}

void SetSpeedClass(SpeedClass speed) {
  ApplySpeed(Clock(), speed);
}

SpeedClass CurrentSpeedClass() {
  return Clock().speed;
}

void SetStopTime(uint64_t emulatedUs) {
  ClockState& c = Clock();
  c.stopUs = emulatedUs;
  PublishDeadline(c);
}

}  // namespace lumo
