// The emulated clock: emulated microseconds since the start of the run.
//
// Work reported through the work hook is charged from one cost table scaled by the machine's speed
// class, with floating point dearer on a machine without a coprocessor; Delay charges its
// milliseconds. Whenever the time passes a vertical retrace of the
// emulated monitor, the visible page and palette go to the display back end and the keys that
// arrived are collected. Nothing else in the program sleeps.
#pragma once

#include <cstdint>

#include "kernel/cost.h"
#include "pc/machine.h"

namespace lumo {

inline constexpr uint32_t kCentisecondsPerDay = 24u * 60u * 60u * 100u;

// Starts a run: time 0, the emulated time of day that Randomize will read, the cost table of the
// speed class, and the refresh rate of the current machine. Installs the work hook.
void ResetClock(uint32_t startTimeOfDayCs, SpeedClass speed);
uint64_t EmulatedMicros();
double EmulatedSeconds();
// Hundredths of a second since midnight on the emulated PC's clock.
uint32_t TimeOfDayCs();
void ChargeMicros(uint64_t us);
// Lets the time run on to the next vertical retrace (how a read of the keyboard waits for a key).
void WaitForNextRetrace();
// The console notes every key read or pressed; the auto-advance rule and the no-key limit count
// from the last one.
void NoteKeyActivity();
uint64_t LastKeyActivityMicros();
// False once the display back end can deliver no more keys, or there is none: a wait for a key
// would never end.
bool KeysCanArrive();
// How many units of that work can be charged now without reaching the next retrace or the stop
// time; 0 unless the clock's own work hook is installed.
uint64_t UnitsBeforeDeadline(Work what);
// The emulated cost of one unit of that work at the current speed class, in nanoseconds.
uint64_t WorkCostNs(Work what);
void SetSpeedClass(SpeedClass speed);
SpeedClass CurrentSpeedClass();

// Ends the run at that emulated time by throwing StopRequest from the clock (0 = never). Without a
// stop time, a run whose back end can deliver no more keys (a headless run with its key script used
// up and no auto-advance) stops after ten emulated minutes without a key, and a ReadKey that would
// wait for ever stops at once: a headless run without keys needs a hold or a stop time.
struct StopRequest {};
void SetStopTime(uint64_t emulatedUs);

}  // namespace lumo
