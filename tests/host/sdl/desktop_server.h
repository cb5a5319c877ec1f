// A private desktop for a test of the player: Xvfb on a display number it picks itself
// (-displayfd), with openbox managing its windows once it is ready for them, both stopped when the
// test ends; and the small X tools a test reads the window with (xprop, xdotool). A test skips
// itself when one is missing.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/private_x_server.h"

namespace lumo::testing {

// Runs a shell command and returns its standard output, without the last line break.
inline std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class DesktopServer {
 public:
  DesktopServer() = default;
  ~DesktopServer() {
    for (pid_t pid : {wm_, xvfb_}) {
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      WaitExitWithin(pid, 10);
    }
  }
  DesktopServer(const DesktopServer&) = delete;
  DesktopServer& operator=(const DesktopServer&) = delete;

  // Empty when the desktop is up, else why not.
  std::string Start(const std::string& screen) {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop"}) {
      if (FindProgram(tool).empty()) return std::string(tool) + " is not installed";
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe for -displayfd";
    xvfb_ = SpawnWith({FindProgram("Xvfb"), "-displayfd", std::to_string(pipeFds[1]), "-screen",
                       "0", screen, "-nolisten", "tcp"},
                      {});
    close(pipeFds[1]);
    std::string number;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipeFds[0]);
    if (xvfb_ <= 0 || number.empty()) return "Xvfb did not start";
    display_ = ":" + number;
    // openbox names itself on the root window before it manages windows, and a map request that
    // comes in between can stay in its queue for good: it is ready once it has run its startup
    // command, which it does after taking over the windows there are.
    const std::string ready =
        FindProgram("xprop") + " -root -f " + kReady + " 8s -set " + kReady + " yes";
    wm_ = SpawnWith({FindProgram("openbox"), "--sm-disable", "--startup", ready},
                    {"DISPLAY=" + display_});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until) {
      if (Root(kReady).find("\"yes\"") != std::string::npos) return "";
      if (waitpid(wm_, nullptr, WNOHANG) == wm_) {
        wm_ = -1;
        return "openbox ended on " + display_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "openbox did not start on " + display_;
  }

  const std::string& Display() const { return display_; }

  // xprop's line for a property of the root window, or of a window.
  std::string Root(const std::string& property) const {
    return Output("xprop -display " + display_ + " -root " + property + " 2>/dev/null");
  }
  std::string Property(const std::string& window, const std::string& property) const {
    return Output("xprop -display " + display_ + " -id " + window + " " + property +
                  " 2>/dev/null");
  }
  // The first window whose name matches, waiting for it to be mapped; empty when none appears.
  std::string WindowNamed(const std::string& pattern) const {
    return Output("DISPLAY=" + display_ +
                  " timeout 20 xdotool search --sync --onlyvisible --name '" + pattern +
                  "' 2>/dev/null | head -n 1");
  }
  // Runs xdotool with these arguments on this desktop.
  void Xdotool(const std::string& arguments) const {
    (void)std::system(
        ("DISPLAY=" + display_ + " xdotool " + arguments + " >/dev/null 2>&1").c_str());
  }

 private:
  static constexpr const char* kReady = "_LUMO_TEST_DESKTOP_READY";
  std::string display_;
  pid_t xvfb_ = -1;
  pid_t wm_ = -1;
};

}  // namespace lumo::testing
