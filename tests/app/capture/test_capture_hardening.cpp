// lumo-capture against hostile command lines and a run cut short: outputs that would collide,
// option values that are really options, key scripts that are endless, huge or garbage, and
// SIGINT, SIGTERM and SIGKILL in the middle of a run. Run as real processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/capture/key_script.h"

namespace lumo::capture {
namespace {

namespace fs = std::filesystem;

// Runs the built lumo-capture in a scratch directory for each test and judges it from outside: by
// its exit status, its captured output and the files it leaves. Start and Wait bracket a run, and
// output is read as final only after Wait. The tests that interrupt a run first poll its temporary
// log, so the signal lands while files are being written. The limits on key scripts are checked in
// process instead, by calling ParseKeyScript.
struct Child {
  pid_t pid = -1;
  fs::path errPath;
};

// Starts lumo-capture in `dir` with standard output and error into files there.
Child Start(const fs::path& dir, const std::vector<std::string>& args) {
  Child child{-1, dir / "stderr"};
  const fs::path program = fs::path(LUMO_BIN_DIR) / "lumo-capture";
  child.pid = fork();
  if (child.pid == 0) {
    // The directory must change before the redirects, whose names are relative, and only the child
    // moves. Relative arguments such as @huge.keys then resolve in the test's directory. Status
    // 125 here and 127 below differ from the codes the tests expect (2, 130, 143), so a failed
    // launch cannot pass for a refusal.
    if (chdir(dir.c_str()) != 0) _exit(125);
    if (!freopen("stdout", "w", stdout) || !freopen("stderr", "w", stderr)) _exit(125);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output that fork
    // copied from the test process.
    _exit(127);
  }
  return child;
}

// Blocks until the child ends and returns the raw waitpid status, so WIFEXITED must hold before
// WEXITSTATUS means anything.
int Wait(const Child& child) {
  int status = 0;
  waitpid(child.pid, &status, 0);
  return status;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Text after the last line break is kept but marked, so a record cut off in mid-write fails the
// callers' check for a closing brace. Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no line break>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class CaptureDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and process id keep parallel runs apart. A parameterised test's name contains
    // a slash, which makes a nested directory, hence create_directories below.
    dir_ = fs::path(LUMO_BIN_DIR).parent_path() / "capture-hardening" /
           (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Waits (by polling, a bounded number of times) until the log holds `lines` lines. While the
  // run goes the log is written under its temporary name beside the final one.
  bool WaitForLogLines(const fs::path& log, size_t lines) {
    const std::string prefix = "." + log.filename().string() + ".lumo-tmp-";
    // 3000 tries with 10 ms between them give about 30 seconds before the wait fails. A line still
    // being written counts too.
    for (int i = 0; i < 3000; ++i) {
      for (const auto& entry : fs::directory_iterator(log.parent_path())) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
        if (Lines(ReadText(entry.path())).size() >= lines) return true;
      }
      usleep(10000);
    }
    return false;
  }
  fs::path dir_;
};

TEST_F(CaptureDir, RefusesBadCommandLinesWithExitTwoAndASentence) {
  fs::create_directory(dir_ / "a-directory");
  std::ofstream(dir_ / "huge.keys") << std::string(kMaxKeyScriptBytes + 1, ' ');
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  // same and ./same must count as one output. /dev/zero has to be refused for what it is, since
  // reading it would never end. The two relative key times add up to 19,999,998 seconds. Times
  // below a microsecond, such as 0.0000001, must be refused and not turned into zero.
  const Case cases[] = {
      {{"--gif", "same", "--log", "same"}, "both name same"},
      {{"--gif", "same", "--log", "./same"}, "both name"},
      {{"--gif", "-", "--log", "-"}, "standard output"},
      {{"--out", "pics", "--gif", "pics/0001-start.png"}, "among the pictures"},
      {{"--video", "show.mp4", "--log", "show.mp4"}, "--log and --video both name"},
      {{"--sheet", "sheet.png", "--gif", "./sheet.png"}, "--gif and --sheet both name"},
      {{"--out", "pics", "--sheet", "pics/sheet.png"}, "among the pictures"},
      {{"--out", "--stop-after", "1"}, "not the option --stop-after"},
      {{"--gif", "--log", "x"}, "not the option --log"},
      {{"--keys", "@/dev/zero"}, "not a regular file"},
      {{"--keys", "@a-directory"}, "not a regular file"},
      {{"--keys", "@huge.keys"}, "larger than 1 MB"},
      {{"--keys", ""}, "--keys needs a script"},
      {{"--keys", "+9999999:a,+9999999:a"}, "add up beyond any run"},
      {{"--aspect=no"}, "--aspect takes no value"},
      {{"--help=1"}, "--help takes no value"},
      {{"--version=2"}, "--version takes no value"},
      {{"--stop-after", "0.0000001"}, "--stop-after"},
      {{"--stop-after", "0"}, "--stop-after"},
      {{"--hold", "0.0000004"}, "--hold"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += "[" + arg + "] ";
    SCOPED_TRACE(joined);
    const int status = Wait(Start(dir_, c.args));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string err = ReadText(dir_ / "stderr");
    EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    EXPECT_EQ(ReadText(dir_ / "stdout"), "") << "the show must not have started";
    // This would exist had --out taken the option after it as its directory.
    EXPECT_FALSE(fs::exists(dir_ / "--stop-after"));
    EXPECT_FALSE(fs::exists(dir_ / "same"));
  }
}

TEST(KeyScriptLimits, ErrorsQuoteTheEntryShortAndEscaped) {
  const Result<std::vector<ScriptedKey>> result =
      ParseKeyScript("1:a " + std::string(500, 'x') + "\x01\x1b[2J");
  ASSERT_FALSE(result.ok());
  // The 500 filler characters must be shortened in the message, and no raw escape byte may reach
  // the terminal that shows it.
  EXPECT_LT(result.error().size(), 140u) << result.error();
  EXPECT_EQ(result.error().find('\x1b'), std::string::npos);
  const Result<std::vector<ScriptedKey>> control = ParseKeyScript("1:\x1b[2J");
  EXPECT_NE(control.error().find("\\x1b[2J"), std::string::npos) << control.error();
}

TEST(KeyScriptLimits, AScriptAtTheSizeLimitIsSplitWhole) {
  // One long entry used to cost a scan of the entry per character.
  const Result<std::vector<ScriptedKey>> longEntry =
      ParseKeyScript("1:" + std::string(kMaxKeyScriptBytes - 2, 'a'));
  EXPECT_NE(longEntry.error().find("unknown key"), std::string::npos);
  std::string many;
  while (many.size() + 8 < kMaxKeyScriptBytes) many += "+0.01:a,";
  // Each entry is 8 bytes, so the count is the length divided by 8; the comma at the end adds no
  // entry.
  const Result<std::vector<ScriptedKey>> entries = ParseKeyScript(many);
  ASSERT_TRUE(entries.ok()) << entries.error();
  EXPECT_EQ(entries.value().size(), many.size() / 8);
}

// The exit codes follow the shell convention of 128 plus the signal number: SIGINT is 2 and gives
// 130, SIGTERM is 15 and gives 143.
struct StopSignal {
  const char* name;
  int signal;
  int exitCode;
};

class CutShort : public CaptureDir, public ::testing::WithParamInterface<StopSignal> {};

TEST_P(CutShort, StopsLikeStopAfterAndLeavesWholeFiles) {
  const Child child =
      Start(dir_, {"--hold", "2", "--gif", "show.gif", "--log", "show.jsonl", "--out", "pictures"});
  ASSERT_TRUE(WaitForLogLines(dir_ / "show.jsonl", 20));
  kill(child.pid, GetParam().signal);
  const int status = Wait(child);
  // The program must catch the signal and exit by itself; death by the signal would make WIFEXITED
  // false.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), GetParam().exitCode);
  EXPECT_NE(ReadText(child.errPath).find(GetParam().name), std::string::npos);
  const std::string gif = ReadText(dir_ / "show.gif");
  ASSERT_GT(gif.size(), 6u);
  EXPECT_EQ(gif.substr(0, 6), "GIF89a");
  EXPECT_EQ(gif.back(), '\x3b') << "the GIF has its trailer";
  const std::vector<std::string> lines = Lines(ReadText(dir_ / "show.jsonl"));
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.front() == '{' && line.back() == '}') << line;
  }
  EXPECT_NE(lines.back().find("\"event\":\"stopped\""), std::string::npos) << lines.back();
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().string().find(".lumo-tmp-"), std::string::npos) << entry.path();
    if (entry.path().extension() == ".png") {
      EXPECT_GT(fs::file_size(entry.path()), 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, CutShort,
                         ::testing::Values(StopSignal{"SIGINT", SIGINT, 130},
                                           StopSignal{"SIGTERM", SIGTERM, 143}),
                         [](const ::testing::TestParamInfo<StopSignal>& row) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names.
                           return std::string(row.param.name);
                         });

TEST_F(CaptureDir, KilledOutrightLeavesNoGifOrLogUnderItsFinalName) {
  const Child child = Start(dir_, {"--hold", "2", "--gif", "show.gif", "--log", "show.jsonl"});
  ASSERT_TRUE(WaitForLogLines(dir_ / "show.jsonl", 20));
  kill(child.pid, SIGKILL);
  // The status is ignored, but the wait makes sure the process is gone before its files are
  // examined.
  Wait(child);
  EXPECT_FALSE(fs::exists(dir_ / "show.gif"));
  EXPECT_FALSE(fs::exists(dir_ / "show.jsonl"));
  bool gif = false;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    gif = gif || name.rfind(".show.gif.lumo-tmp-", 0) == 0;
    if (name.rfind(".show.jsonl.lumo-tmp-", 0) != 0) continue;
    // SIGKILL cannot be caught, so the log has to consist of whole lines while the run is still
    // going; an unfinished tail, marked by Lines, would fail here.
    for (const std::string& line : Lines(ReadText(entry.path()))) {
      EXPECT_TRUE(line.front() == '{' && line.back() == '}') << line;
    }
  }
  EXPECT_TRUE(gif);
}

}  // namespace
}  // namespace lumo::capture
