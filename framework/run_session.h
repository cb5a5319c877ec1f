// One run of the show, or of a piece of it, from a clean start.
//
// A RunSession is the one way a run begins: it selects the emulated machine, brings the kernel,
// the clock, the key buffer, the random seed, the text screen, the exit chain and the framework
// globals back to their state at power-on, and installs the display back end, the event sink and
// the stop time for the run. Its destructor takes every hook out again, however the run ended,
// so runs can follow one another in one process (the tests do).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/display.h"
#include "pc/events.h"
#include "pc/machine.h"

namespace lumo {

struct RunSettings {
  MachineProfile machine = DefaultMachine();
  std::optional<SpeedClass> speed;  // the machine's own when empty
  uint32_t startTimeOfDayCs = 0;    // what Randomize reads at the start
  DisplayBackend* display = nullptr;
  EventSink* events = nullptr;
  uint64_t stopAfterUs = 0;                          // 0: run until the program halts
  std::vector<std::string>* consoleLines = nullptr;  // console output kept here, not printed
};

struct RunOutcome {
  int exitCode = 0;
  bool stopped = false;  // the stop time (or a key that can never come) ended the run
};

class RunSession {
 public:
  explicit RunSession(const RunSettings& settings);
  ~RunSession();
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  // Whether the display back end opened; without one DetectGraph answers "no graphics hardware".
  bool DisplayOpened() const { return displayOpened_; }

  // Runs a program body: Halt ends it with its code; the stop time ends it as stopped, code 0.
  RunOutcome Run(const std::function<void()>& body);

 private:
  bool displayOpened_ = false;
};

}  // namespace lumo
