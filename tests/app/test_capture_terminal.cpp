// lumo-capture in a terminal: the show clears its text screen at the start and the end, which in
// a batch program would wipe the user's terminal. The program runs here on a pseudo-terminal, as
// it does when typed at a shell, and nothing it writes there may clear the screen.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

struct TerminalRun {
  int status = -1;
  std::string output;  // everything written to the terminal, standard output and error alike
};

TerminalRun RunOnTerminal(const std::string& program, const char* const* args) {
  TerminalRun run;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execv(program.c_str(), const_cast<char* const*>(args));
    _exit(127);
  }
  if (pid < 0) return run;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO once the program has closed its side
    run.output.append(buffer, static_cast<size_t>(got));
  }
  waitpid(pid, &run.status, 0);
  close(master);
  return run;
}

TEST(CaptureOnATerminal, NeverClearsTheScreen) {
  const std::string program = std::string(LUMO_BIN_DIR) + "/lumo-capture";
  // The whole show, so its closing text screen is reached too, with no output: the note line.
  const char* const args[] = {program.c_str(), "--hold", "0.2", nullptr};
  const TerminalRun run = RunOnTerminal(program, args);
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
  EXPECT_EQ(run.output.find("\x1b[2J"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("\x1b[H"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("writing nothing"), std::string::npos) << run.output;
}

}  // namespace
