// A private X server (Xvfb) for a test that runs the player as a real program, stopped when the
// test ends; and the xdotool that sends the window its keys. Xvfb picks its own free display
// number and tells it once it accepts connections, so two tests started at once never share a
// server, and one whose server failed never lands on another process's. A test skips itself when
// either program is missing.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/result.h"

namespace lumo::testing {

// The full path of a program found on PATH, empty when there is none.
std::string FindProgram(const std::string& name);

class PrivateXServer {
 public:
  PrivateXServer() = default;
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // Whether Xvfb is installed; a test without it is skipped rather than failed.
  static bool Installed();
  // Starts Xvfb with one screen of that size and waits until it accepts connections.
  Status Start(const std::string& screen);
  const std::string& Display() const { return display_; }

 private:
  std::string display_;
  pid_t pid_ = -1;
};

// Starts a program with that environment added; its standard input is /dev/null and its output
// goes to the files given (or /dev/null).
pid_t SpawnWith(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                const std::string& outFile = "/dev/null", const std::string& errFile = "/dev/null");
// Waits for it; its exit code, or -1 when it did not exit (a signal) or `seconds` passed, in which
// case it is killed.
int WaitExitWithin(pid_t pid, int seconds);

// The player (`program`, with --seed 1) on that display, in a home of its own made afresh under
// `root`, with `settings` as its settings file (root/config/lumo/lumo.conf, no system-wide one)
// and its output in root/out.txt and root/err.txt.
pid_t SpawnPlayerWithSettings(const std::string& program, const std::string& display,
                              const std::filesystem::path& root, const std::string& settings);

}  // namespace lumo::testing
