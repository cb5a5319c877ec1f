// The stop requests of a run. A signal handler may only store to a lock-free flag, so the cause is
// kept in a sig_atomic_t and everything else (the message, the exit code) is worked out by the run
// after it has stopped.
#include "host/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <csignal>
#include <mutex>

namespace lumo {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;
std::atomic<bool> gClosed{false};
std::mutex gClosedMutex;
std::string gClosedPath;
int gDepth = 0;  // nesting of StopSignals; touched only by the thread that runs the program
struct sigaction gOldInt {};
struct sigaction gOldTerm {};
struct sigaction gOldPipe {};
sigset_t gOldMask;

extern "C" void NoteStopSignal(int signal) {
  gStopSignal = signal;
}

}  // namespace

StopSignals::StopSignals() {
  if (gDepth++ > 0) return;
  gStopSignal = 0;
  {
    std::lock_guard lock(gClosedMutex);
    gClosedPath.clear();
    gClosed = false;
  }
  struct sigaction action {};
  action.sa_handler = NoteStopSignal;
  action.sa_flags = SA_RESTART;  // a write in progress finishes rather than fails
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &gOldInt);
  sigaction(SIGTERM, &action, &gOldTerm);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &gOldPipe);
  // A launcher may have blocked them; a signal that waited is taken now, before anything opens.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_UNBLOCK, &stops, &gOldMask);
}

StopSignals::~StopSignals() {
  if (--gDepth > 0) return;
  pthread_sigmask(SIG_SETMASK, &gOldMask, nullptr);
  sigaction(SIGINT, &gOldInt, nullptr);
  sigaction(SIGTERM, &gOldTerm, nullptr);
  sigaction(SIGPIPE, &gOldPipe, nullptr);
}

int StopSignal() {
  return gStopSignal;
}

void NoteClosedOutput(const std::string& path) {
  std::lock_guard lock(gClosedMutex);
  if (gClosed) return;
  gClosedPath = path;
  gClosed = true;
}

std::string ClosedOutput() {
  std::lock_guard lock(gClosedMutex);
  return gClosedPath;
}

bool StopRequested() {
  return gStopSignal != 0 || gClosed;
}

}  // namespace lumo
