// The quit signals' handler and the flag it sets, the one thing a handler may safely touch.
#include "host/sdl/sdl_signals.h"

namespace lumo {

namespace {

volatile std::sig_atomic_t quitSignal = 0;

void OnQuitSignal(int /*signal*/) {
  quitSignal = 1;
}

}  // namespace

void QuitSignals::Install() {
  quitSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &oldInt_);
  sigaction(SIGTERM, &action, &oldTerm_);
  installed_ = true;
}

void QuitSignals::Restore() {
  if (!installed_) return;
  sigaction(SIGINT, &oldInt_, nullptr);
  sigaction(SIGTERM, &oldTerm_, nullptr);
  installed_ = false;
}

bool QuitSignals::Raised() {
  return quitSignal != 0;
}

}  // namespace lumo
