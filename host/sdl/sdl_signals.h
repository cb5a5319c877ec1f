// SIGINT and SIGTERM while the player's window is open: either makes the show leave as closing the
// window does. The handlers are put in place when the window opens and the ones before them are
// given back when it closes; SDL is told to install none of its own.
#pragma once

#include <csignal>

namespace lumo {

class QuitSignals {
 public:
  // Forgets an earlier signal and catches both from now on.
  void Install();
  // Puts back the handlers there were before Install; nothing when none was installed.
  void Restore();
  // Whether either signal came since the last Install.
  static bool Raised();

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
  bool installed_ = false;
};

}  // namespace lumo
