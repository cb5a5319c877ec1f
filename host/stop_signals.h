// How a run is asked to stop from outside: SIGINT, SIGTERM, or a reader that went away. The
// handlers only note the cause; the run stops at its next retrace, the way a stop time stops it,
// so every output is finished whole. SIGPIPE is ignored while the handlers are in force, so that a
// closed pipe is a write error the writer can name (EPIPE) rather than a silent kill.
#pragma once

#include <string>

namespace lumo {

// Exit code of a run that ended because its standard output (or another pipe it wrote to) was
// closed: 128 + SIGPIPE, what a shell reports for a program the closed pipe killed, so pipelines
// that expect it keep working; here the other outputs are finished first.
inline constexpr int kClosedOutputExitCode = 141;

// Installs the handlers for the lifetime of the object, and unblocks SIGINT and SIGTERM if the
// parent blocked them, so one that arrived even before the program ran is taken at once. Nested
// instances share the outermost one's handlers and what it noted, so a signal that arrives between
// a program's first line and its run is not lost; the outermost one puts the previous handlers
// back.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// The signal that asked for a stop (SIGINT or SIGTERM), or 0.
int StopSignal();
// Notes that the reader of PATH went away (a write failed with EPIPE); the first one is kept.
void NoteClosedOutput(const std::string& path);
// The path whose reader went away, or an empty string.
std::string ClosedOutput();
// Whether anything asked the run to stop.
bool StopRequested();

}  // namespace lumo
