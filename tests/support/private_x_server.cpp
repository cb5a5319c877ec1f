// The X server and process helpers behind tests/support/private_x_server.h.
#include "tests/support/private_x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

// Finds programs on PATH, spawns children with posix_spawn under an edited copy of this process's
// environment, and reaps them against a deadline. Starting a server looks up Xvfb, picks a display
// number with neither lock file nor socket, spawns the server and polls until its socket appears.
// The destructor ends that child through the same timed wait other callers use. A pid from
// SpawnWith belongs to its caller, and WaitExitWithin is what collects its exit status.
extern char** environ;

namespace lumo::testing {

namespace fs = std::filesystem;

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    // Without another colon find gives npos, which min turns into the end of the string; start
    // then passes dirs.size() and the loop ends. For "/usr/bin:/bin" the ends are 8 and 13, the
    // starts 0, 9 and 14. An empty entry leaves the bare name, looked up in the current directory.
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return "";
}

PrivateXServer::~PrivateXServer() {
  // A pid of -1 must not reach kill, where it means every process this user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    WaitExitWithin(pid_, 10);
  }
}

bool PrivateXServer::Start(const std::string& screen, std::string& problem) {
  const std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) {
    problem = "Xvfb is not installed";
    return false;
  }
  // The pid spreads concurrent test processes over 400 to 599: pid 12345 starts looking at 545.
  for (int n = 400 + getpid() % 200; n < 900; ++n) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") || fs::exists(socket)) continue;
    display_ = ":" + std::to_string(n);
    pid_ = SpawnWith({xvfb, display_, "-screen", "0", screen, "-nolisten", "tcp"}, {});
    // Waits about 5 s at most, 100 sleeps of 50 ms; the check after the loop decides. On a timeout
    // pid_ is kept, so the destructor still stops the child.
    for (int i = 0; i < 100 && !fs::exists(socket); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (fs::exists(socket)) return true;
    problem = "Xvfb did not start on " + display_;
    return false;
  }
  problem = "no free X display number";
  return false;
}

pid_t SpawnWith(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                const std::string& outFile, const std::string& errFile) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    bool replaced = false;
    for (const std::string& mine : environment) {
      // The '=' stays in the name so that DISPLAY= does not also replace a variable whose name
      // merely begins with DISPLAY. Entries must have the form NAME=value.
      const std::string name = mine.substr(0, mine.find('=') + 1);
      if (variable.rfind(name, 0) == 0) replaced = true;
    }
    if (!replaced) variables.push_back(variable);
  }
  variables.insert(variables.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  // These pointers reach into the strings of `variables`, which must not change again before the
  // spawn.
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so args[0] must be a path, such as FindProgram returns.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int WaitExitWithin(pid_t pid, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= until) {
      kill(pid, SIGKILL);
      // The blocking wait after SIGKILL reaps the child, so no zombie is left.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace lumo::testing
