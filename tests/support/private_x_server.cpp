// The X server and process helpers behind tests/support/private_x_server.h.
#include "tests/support/private_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

// Finds programs on PATH, starts them with posix_spawn and waits for their end under a deadline.
// Start gives Xvfb the write end of a pipe and blocks on the read end until the display number
// arrives; the destructor ends that process through WaitExitWithin. SpawnPlayerWithSettings lays
// out a fresh home and passes its variables to SpawnWith. Whoever calls either of these two owns
// the returned pid and has to reap it.
extern char** environ;

namespace lumo::testing {

namespace fs = std::filesystem;

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= lets an empty last entry be tried too; an empty entry gives the bare name, looked up in
  // the current directory. With "/usr/bin:/bin" (13 characters) start goes 0, 9, 14 and the loop
  // ends.
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return "";
}

PrivateXServer::~PrivateXServer() {
  // pid_ is -1 until a spawn succeeds, and kill(-1, ...) would signal every process the user may
  // signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    WaitExitWithin(pid_, 10);
  }
}

bool PrivateXServer::Installed() {
  return !FindProgram("Xvfb").empty();
}

namespace {

// The server is handed the write end as its descriptor 3 and writes its display number there once
// it is ready; everything else it inherits is closed on exec.
pid_t SpawnXvfbTellingOn(int writeEnd, const std::string& xvfb, const std::string& screen) {
  std::vector<std::string> args = {xvfb, "-displayfd", "3",         "-screen",
                                   "0",  screen,       "-nolisten", "tcp"};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The duplicate does not inherit close-on-exec, so descriptor 3 survives the exec while the
  // pipe's own ends close.
  posix_spawn_file_actions_adddup2(&actions, writeEnd, 3);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Reads the display number Xvfb writes when it is ready; empty when it ends first or `seconds`
// pass (a server that never gets ready is a failure, however slow the machine).
std::string ReadDisplayNumber(int readEnd, int seconds) {
  std::string number;
  pollfd wait{readEnd, POLLIN, 0};
  while (poll(&wait, 1, seconds * 1000) > 0) {
    char c = 0;
    // A newline ends the number. If Xvfb exits, the pipe reports end of file, read returns 0 and
    // the loop ends without waiting for the timeout.
    if (read(readEnd, &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  return number;
}

}  // namespace

Status PrivateXServer::Start(const std::string& screen) {
  const std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) return Fail("Xvfb is not installed");
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return Fail("cannot make a pipe for Xvfb");
  pid_ = SpawnXvfbTellingOn(ready[1], xvfb, screen);
  // The parent's copy must be closed before reading: while it is open, a server that dies gives no
  // end of file, and the wait would last the full 60 seconds.
  close(ready[1]);
  const std::string number = pid_ > 0 ? ReadDisplayNumber(ready[0], 60) : "";
  close(ready[0]);
  // Checked only now so that both pipe ends are closed on the failing path as well.
  if (pid_ <= 0) return Fail("cannot start Xvfb");
  // pid_ stays set here, so the destructor still stops a server that started but never reported.
  if (number.empty()) return Fail("Xvfb did not become ready");
  display_ = ":" + number;
  return Status::Ok();
}

pid_t SpawnWith(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                const std::string& outFile, const std::string& errFile) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    bool replaced = false;
    for (const std::string& mine : environment) {
      // The name keeps its '=', so "HOME=" does not match "HOMEPAGE=...". Each entry must
      // therefore contain one: without it the name is empty and matches every inherited variable.
      const std::string name = mine.substr(0, mine.find('=') + 1);
      if (variable.rfind(name, 0) == 0) replaced = true;
    }
    if (!replaced) variables.push_back(variable);
  }
  variables.insert(variables.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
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
  // posix_spawn does not search PATH, so args must be non-empty and start with a path to the
  // program, such as FindProgram returns.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int WaitExitWithin(pid_t pid, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    // WNOHANG keeps the call from blocking, so the deadline is checked about every 20 ms.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= until) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait ends soon; it reaps the child, which would
      // otherwise remain a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

pid_t SpawnPlayerWithSettings(const std::string& program, const std::string& display,
                              const std::filesystem::path& root, const std::string& settings) {
  namespace fs = std::filesystem;
  // Everything under root is deleted first, so root must be a directory that belongs to this test
  // alone.
  fs::remove_all(root);
  fs::create_directories(root / "config" / "lumo");
  fs::create_directories(root / "home");
  std::ofstream(root / "config" / "lumo" / "lumo.conf", std::ios::binary) << settings;
  const fs::path suppressions = root / "lsan.supp";
  // LeakSanitizer ignores leaks whose stack passes through libdbus; the temporary stream closes at
  // the end of the statement, so the file is complete before the player starts.
  std::ofstream(suppressions) << "leak:libdbus-1.so\n";
  return SpawnWith(
      {program, "--seed", "1"},
      {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
       "HOME=" + (root / "home").string(), "XDG_CONFIG_HOME=" + (root / "config").string(),
       "XDG_CONFIG_DIRS=" + (root / "none").string(),
       "LSAN_OPTIONS=print_suppressions=0:suppressions=" + suppressions.string()},
      (root / "out.txt").string(), (root / "err.txt").string());
}

}  // namespace lumo::testing
