// lumo's command line: the options it shares with lumo-capture, parsed by the same code, and the
// capture options it must refuse. Run as real processes too, so the exit codes are the program's.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/capture/options.h"

namespace lumo::capture {
namespace {

TEST(ParsePlayerOptions, NoArgumentsIsTheShowAsItAlwaysWas) {
  const OptionsResult result = ParsePlayerOptions({});
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->machine, "vga");
  EXPECT_FALSE(result->seedGiven);
  EXPECT_FALSE(result->speed.has_value());
  EXPECT_FALSE(result->from.has_value());
  EXPECT_FALSE(result->fullscreen);
}

TEST(ParsePlayerOptions, TheSharedOptionsInBothSpellings) {
  const OptionsResult result = ParsePlayerOptions(
      {"--machine", "pc8088", "--speed=486", "--seed", "4242", "--from=saturn", "--fullscreen"});
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->machine, "pc8088");
  EXPECT_EQ(result->speed, SpeedClass::Pc486);
  EXPECT_TRUE(result->seedGiven);
  EXPECT_EQ(result->seed, 4242u);
  ASSERT_TRUE(result->from.has_value());
  EXPECT_TRUE(result->fullscreen);
}

TEST(ParsePlayerOptions, CaptureOptionsAndBadValuesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string mention;
  };
  const Case cases[] = {
      {{"--out", "pictures"}, "unknown option --out"},
      {{"--gif=show.gif"}, "unknown option --gif"},
      {{"--hold", "2"}, "unknown option --hold"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--machine", "amiga"}, "amiga"},
      {{"--seed"}, "--seed needs a value"},
      {{"--from", "no-such-item"}, "--from"},
      {{"--fullscreen=yes"}, "takes no value"},
      {{"play"}, "unexpected argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const OptionsResult result = ParsePlayerOptions(c.args);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().find(c.mention), std::string::npos) << result.error();
  }
  // And lumo-capture does not take the window's option.
  EXPECT_FALSE(ParseOptions({"--fullscreen"}).ok());
}

// An exitCode of -1 means the pipe could not be opened or the command did not exit normally. It
// cannot be mistaken for a real exit status, which is 0 to 255.
struct ProgramRun {
  int exitCode = -1;
  std::string out;
};

// Runs PROGRAM (lumo unless given) with ARGUMENTS and reads what REDIRECTION sends down the pipe
// (its standard error and output together unless given).
ProgramRun RunLumo(const std::string& arguments, const std::string& program = LUMO_BIN_DIR "/lumo",
                   const std::string& redirection = "2>&1") {
  // No display: nothing here may open a window.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 " + program +
                              " " + arguments + " " + redirection;
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(LumoProgram, HelpVersionAndBadOptions) {
  struct Case {
    const char* arguments;
    int exitCode;
    const char* mention;
  };
  const Case cases[] = {
      {"--help", 0, "Usage: lumo [OPTIONS]"},
      {"--version", 0, "lumo (Lumo) 1."},
      {"-V", 0, "Build lumo-1."},
      {"-- --help", 2, "unexpected argument \"--help\""},
      {"--out pictures", 2, "lumo: unknown option --out (see --help)"},
      {"--machine amiga", 2, "unknown machine"},
      // A refusal profile without a display still gives the refusal lines and exit code 1.
      {"--machine cga", 1, "Sorry Lumo Requires at least EGA 128k Or VGA To Run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = RunLumo(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    EXPECT_NE(run.out.find(c.mention), std::string::npos) << run.out;
  }
}

ProgramRun RunProgram(const std::string& program, const std::string& arguments,
                      const std::string& redirection = "2>&1") {
  return RunLumo(arguments, LUMO_BIN_DIR "/" + program, redirection);
}

// Both programs answer alike: a bad option in one line and nothing else, and a text that cannot
// be written whole (a full device) as a write error with the exit code of an output that failed.
TEST(LumoProgram, BothProgramsAnswerAsGnuProgramsDo) {
  const char* const texts[] = {"--help", "--version", "--list", "--print-config --no-config"};
  for (const std::string program : {"lumo", "lumo-capture"}) {
    SCOPED_TRACE(program);
    const ProgramRun bogus = RunProgram(program, "--bogus");
    EXPECT_EQ(bogus.exitCode, 2);
    EXPECT_EQ(bogus.out, program + ": unknown option --bogus (see --help)\n");
    for (const std::string text : texts) {
      if (program == "lumo-capture" && text.find("config") != std::string::npos) continue;
      SCOPED_TRACE(text);
      // Standard error down the pipe, standard output into the full device.
      const ProgramRun full = RunProgram(program, text, "2>&1 >/dev/full");
      EXPECT_EQ(full.exitCode, 2);
      EXPECT_EQ(full.out, program + ": write error on standard output: no space left on device\n");
    }
  }
}

// Without a display lumo alone speaks: its refusal, and no complaint from SDL's drivers first.
TEST(LumoProgram, NoDisplayIsDecidedBeforeSdlSpeaks) {
  const ProgramRun run = RunLumo(
      "", "env -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR " LUMO_BIN_DIR "/lumo", "2>&1 >/dev/null");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out,
            "lumo: no display could be opened; lumo-capture renders the show to PNG or GIF "
            "without one\n");
}

TEST(LumoProgram, ListPrintsTheSameStepsAsLumoCapture) {
  const ProgramRun player = RunLumo("--list");
  EXPECT_EQ(player.exitCode, 0);
  std::string capture;
  // Only standard output is collected here, while RunLumo merges both streams, so anything lumo
  // wrote to standard error would break the equality below.
  if (FILE* pipe = popen(LUMO_BIN_DIR "/lumo-capture --list", "r")) {
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) capture.append(buffer, got);
    pclose(pipe);
  }
  // Without this check, two empty listings would compare equal and pass.
  EXPECT_NE(capture.find("saturn-and-moons"), std::string::npos);
  EXPECT_EQ(player.out, capture);
}

TEST(ParsePlayerOptions, ThePlayersOwnOptions) {
  const OptionsResult result =
      ParsePlayerOptions({"--capture-dir", "shots", "--no-config", "--print-config", "--list"});
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->captureDir, "shots");
  EXPECT_TRUE(result->noConfig);
  EXPECT_TRUE(result->printConfig);
  EXPECT_TRUE(result->list);
  EXPECT_FALSE(result->machineGiven);
  EXPECT_TRUE(ParsePlayerOptions({"--machine=vga"}).value().machineGiven);
  EXPECT_FALSE(ParsePlayerOptions({"--capture-dir="}).ok());
  EXPECT_FALSE(ParseOptions({"--capture-dir", "shots"}).ok());
  EXPECT_FALSE(ParseOptions({"--print-config"}).ok());
}

}  // namespace
}  // namespace lumo::capture
