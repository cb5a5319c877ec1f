// lumo-capture's outputs as a user meets them, run as real processes: special files written
// straight through and left as they were, a log piped into a reader that stops after one line, a
// signal in the first milliseconds, a run killed outright (only temporary names left, cleaned by
// the next run), a full disk for each kind of output, the same bytes from two runs, and the
// contact sheet's cells in the pictures' shape.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumo::capture {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsTemporary(const fs::path& path) {
  return path.filename().string().find(".lumo-tmp-") != std::string::npos;
}

std::vector<fs::path> TemporariesUnder(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (IsTemporary(entry.path())) found.push_back(entry.path());
  }
  return found;
}

// A whole PNG starts with its signature and ends with the IEND chunk and its CRC.
bool WholePng(const std::string& bytes) {
  return bytes.size() > 20 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
         bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
}

bool WholeGif(const std::string& bytes) {
  return bytes.size() > 6 && bytes.compare(0, 6, "GIF89a") == 0 && bytes.back() == '\x3b';
}

struct Child {
  pid_t pid = -1;
  int stdoutPipe = -1;  // the read end when standard output is a pipe
};

// How the child is started: its standard output a pipe, or SIGTERM already waiting (blocked and
// pending, which exec keeps) when the program's first instruction runs.
enum class StartWith { kOutputFile, kOutputPipe, kTermPending };

// Starts lumo-capture in DIR, standard error into DIR/stderr, standard output into DIR/stdout or a
// pipe. Returns once the program is exec'd (a close-on-exec pipe tells), so a signal sent then
// reaches lumo-capture and not the test's own code.
Child Start(const fs::path& dir, const std::vector<std::string>& args,
            StartWith with = StartWith::kOutputFile) {
  const bool pipeStdout = with == StartWith::kOutputPipe;
  const fs::path program = fs::path(LUMO_BIN_DIR) / "lumo-capture";
  int execNote[2];
  int out[2] = {-1, -1};
  if (pipe2(execNote, O_CLOEXEC) != 0) return {};
  if (pipeStdout && pipe(out) != 0) return {};
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    close(execNote[0]);
    if (chdir(dir.c_str()) != 0) _exit(125);
    if (!freopen("stderr", "w", stderr)) _exit(125);
    if (pipeStdout) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
    } else if (!freopen("stdout", "w", stdout)) {
      _exit(125);
    }
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (with == StartWith::kTermPending) {
      sigset_t term;
      sigemptyset(&term);
      sigaddset(&term, SIGTERM);
      sigprocmask(SIG_BLOCK, &term, nullptr);
      kill(getpid(), SIGTERM);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(execNote[1]);
  char byte;
  while (read(execNote[0], &byte, 1) > 0) {
  }
  close(execNote[0]);
  if (pipeStdout) {
    close(out[1]);
    child.stdoutPipe = out[0];
  }
  return child;
}

int Wait(const Child& child) {
  int status = 0;
  waitpid(child.pid, &status, 0);
  return status;
}

int RunToEnd(const fs::path& dir, const std::vector<std::string>& args) {
  const int status = Wait(Start(dir, args));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class CaptureOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(LUMO_BIN_DIR).parent_path() / "capture-outputs" /
           (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    for (const fs::path& mount : mounts_) umount2(mount.c_str(), MNT_DETACH);
    fs::remove_all(dir_);
  }
  // A 2 MB tmpfs at DIR/NAME, or nullopt when not root.
  std::optional<fs::path> MountSmallDisk(const std::string& name) {
    if (geteuid() != 0) return std::nullopt;
    const fs::path at = dir_ / name;
    fs::create_directories(at);
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, "size=2m") != 0) return std::nullopt;
    mounts_.push_back(at);
    return at;
  }
  fs::path dir_;

 private:
  std::vector<fs::path> mounts_;
};

// Every special target is written through and left as it was; a symlink keeps its link.
TEST_F(CaptureOutputs, SpecialFilesAreWrittenStraightThroughAndKept) {
  // As root a private null device stands in for /dev/null, so that a fault cannot replace the
  // system's own; otherwise /dev/null itself, which only root could replace.
  fs::path null = "/dev/null";
  if (geteuid() == 0 && mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    // A file system mounted without devices makes the node, but will not open it.
    const int fd = open((dir_ / "null").c_str(), O_WRONLY);
    if (fd >= 0) {
      close(fd);
      null = dir_ / "null";
    }
  }
  ASSERT_EQ(mkfifo((dir_ / "gif.fifo").c_str(), 0600), 0);
  std::string fromFifo;
  std::thread reader([&] { fromFifo = ReadText(dir_ / "gif.fifo"); });
  fs::create_directory(dir_ / "real");
  std::ofstream(dir_ / "real" / "show.jsonl") << "an older log\n";
  fs::create_symlink("real/show.jsonl", dir_ / "log-link");
  fs::create_symlink("real/sheet.png", dir_ / "sheet-link");

  const int code = RunToEnd(dir_, {"--hold", "1", "--stop-after", "6", "--gif", "gif.fifo", "--log",
                                   "log-link", "--sheet", "sheet-link"});
  reader.join();
  EXPECT_EQ(code, 0) << ReadText(dir_ / "stderr");
  EXPECT_TRUE(WholeGif(fromFifo)) << fromFifo.size() << " bytes from the FIFO";
  EXPECT_TRUE(fs::is_fifo(dir_ / "gif.fifo"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "log-link")));
  EXPECT_NE(ReadText(dir_ / "real" / "show.jsonl").find("\"event\":\"stopped\""),
            std::string::npos);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "sheet-link")));
  EXPECT_TRUE(WholePng(ReadText(dir_ / "real" / "sheet.png")));

  // The GIF and the sheet into the null device, the log into standard error.
  const int second = RunToEnd(dir_, {"--hold", "1", "--stop-after", "4", "--gif", null.string(),
                                     "--sheet", null.string(), "--log", "/dev/stderr"});
  const std::string err = ReadText(dir_ / "stderr");
  EXPECT_EQ(second, 0) << err;
  EXPECT_NE(err.find("{\"t\":4.0,\"event\":\"stopped\"}"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_character_file(null));
  EXPECT_TRUE(TemporariesUnder(dir_).empty());
}

// `--log - | head -1`: the run ends when the reader goes away, the GIF is finished whole, the
// reason is on standard error and the exit code is 141.
TEST_F(CaptureOutputs, AClosedPipeEndsTheRunAndTheOtherFilesAreWhole) {
  const Child child =
      Start(dir_, {"--hold", "2", "--log", "-", "--gif", "show.gif", "--out", "pictures"},
            StartWith::kOutputPipe);
  std::string firstLine;
  char c = 0;
  while (read(child.stdoutPipe, &c, 1) == 1 && c != '\n') firstLine += c;
  close(child.stdoutPipe);
  const int status = Wait(child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 141);
  EXPECT_EQ(firstLine, "{\"t\":0.0,\"event\":\"item\",\"step\":1,\"name\":\"start-up\"}");
  const std::string err = ReadText(dir_ / "stderr");
  EXPECT_NE(err.find("standard output was closed"), std::string::npos) << err;
  EXPECT_TRUE(WholeGif(ReadText(dir_ / "show.gif")));
  EXPECT_TRUE(TemporariesUnder(dir_).empty());
}

// A signal that arrives while the program is still starting ends the run whole: exit 143, a log
// that ends in "stopped" at the first retrace, a GIF with its trailer. The child sends it to itself
// before exec with it blocked, so it is waiting when the program starts however late the test
// is scheduled; a signal sent from here after exec could land anywhere in the run.
TEST_F(CaptureOutputs, ASignalBeforeTheRunStartsEndsItWhole) {
  const Child child = Start(dir_, {"--hold", "2", "--log", "show.jsonl", "--gif", "show.gif"},
                            StartWith::kTermPending);
  const int status = Wait(child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 143) << ReadText(dir_ / "stderr");
  const std::string log = ReadText(dir_ / "show.jsonl");
  EXPECT_NE(log.find("{\"t\":0.014285,\"event\":\"stopped\"}\n"), std::string::npos) << log;
  EXPECT_TRUE(WholeGif(ReadText(dir_ / "show.gif")));
  EXPECT_TRUE(TemporariesUnder(dir_).empty());
}

// SIGKILL mid-run: nothing under a final name is partial, only temporary names are left, and the
// next run in the same place removes them.
TEST_F(CaptureOutputs, AKilledRunLeavesOnlyTemporariesWhichTheNextRunRemoves) {
  const Child child = Start(dir_, {"--hold", "2", "--gif", "show.gif", "--log", "show.jsonl",
                                   "--sheet", "sheet.png", "--out", "pictures"});
  // Until a few pictures are out, then at once; however long a busy machine takes, the wait ends
  // with the run at the latest.
  size_t pictures = 0;
  int status = 0;
  bool ended = false;
  while (pictures < 3 && !ended) {
    usleep(2000);
    pictures = 0;
    std::error_code notYet;
    for (const auto& entry : fs::directory_iterator(dir_ / "pictures", notYet)) {
      pictures += entry.path().extension() == ".png";
    }
    ended = waitpid(child.pid, &status, WNOHANG) == child.pid;
  }
  ASSERT_FALSE(ended) << "the run ended before it wrote three pictures";
  kill(child.pid, SIGKILL);
  Wait(child);
  for (const char* name : {"show.gif", "show.jsonl", "sheet.png"}) {
    EXPECT_FALSE(fs::exists(dir_ / name)) << name;
  }
  for (const auto& entry : fs::directory_iterator(dir_ / "pictures")) {
    if (IsTemporary(entry.path())) continue;
    EXPECT_TRUE(WholePng(ReadText(entry.path()))) << entry.path();
  }
  EXPECT_GE(TemporariesUnder(dir_).size(), 3u) << "the GIF, the log and the sheet";

  EXPECT_EQ(RunToEnd(dir_, {"--stop-after", "1", "--gif", "show.gif", "--log", "show.jsonl",
                            "--sheet", "sheet.png", "--out", "pictures"}),
            0);
  EXPECT_TRUE(TemporariesUnder(dir_).empty());
}

// A full disk for each kind of output: the run fails with the reason, and the disk holds no file
// under a final name that is not whole, nor any temporary.
TEST_F(CaptureOutputs, AFullDiskFailsEachOutputCleanly) {
  struct Case {
    const char* option;
    const char* target;
  };
  const Case cases[] = {{"--gif", "show.gif"},    {"--log", "show.jsonl"}, {"--out", "pictures"},
                        {"--sheet", "sheet.png"}, {"--video", "show.mp4"}, {"--video", "show.webm"},
                        {"--video", "show.mkv"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const std::optional<fs::path> disk = MountSmallDisk("disk" + std::to_string(&c - cases));
    if (!disk) GTEST_SKIP() << "mounting a 2 MB tmpfs needs root";
    // Fill it to the last block; names can still be made, but no data written.
    {
      const int filler = open((*disk / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
      const std::string block(4096, 'x');
      while (write(filler, block.data(), block.size()) > 0) {
      }
      close(filler);
    }
    const fs::path target = *disk / c.target;
    const int code = RunToEnd(dir_, {"--hold", "1", "--stop-after", "20", "--size", "320x240",
                                     c.option, target.string()});
    const std::string err = ReadText(dir_ / "stderr");
    std::string lowered = err;
    for (char& letter : lowered) letter = static_cast<char>(std::tolower(letter));
    EXPECT_EQ(code, 2) << err;
    EXPECT_NE(lowered.find("no space left on device"), std::string::npos) << err;
    if (fs::is_directory(target)) {
      for (const auto& entry : fs::directory_iterator(target)) {
        EXPECT_TRUE(WholePng(ReadText(entry.path()))) << entry.path();
      }
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_TRUE(TemporariesUnder(*disk).empty());
    fs::remove(*disk / "filler");
  }
}

// Two runs with the same options give the same bytes in every file of these kinds: the PNGs, the
// GIF, the log, the sheet and the three videos.
TEST_F(CaptureOutputs, TheSameOptionsGiveTheSameBytes) {
  std::vector<std::vector<std::pair<std::string, std::string>>> runs;
  for (const char* name : {"first", "second"}) {
    const fs::path at = dir_ / name;
    fs::create_directories(at);
    ASSERT_EQ(RunToEnd(at, {"--hold", "1", "--stop-after", "30", "--seed", "5", "--gif", "show.gif",
                            "--log", "show.jsonl", "--sheet", "sheet.png", "--out", "pictures"}),
              0)
        << ReadText(at / "stderr");
    for (const char* video : {"show.mp4", "show.webm", "show.mkv"}) {
      ASSERT_EQ(RunToEnd(at, {"--hold", "1", "--stop-after", "8", "--seed", "5", "--size",
                              "320x240", "--video", video}),
                0)
          << ReadText(at / "stderr");
    }
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(at)) {
      if (!entry.is_regular_file() || entry.path().filename() == "stderr") continue;
      files.emplace_back(fs::relative(entry.path(), at).string(), ReadText(entry.path()));
    }
    std::sort(files.begin(), files.end());
    runs.push_back(std::move(files));
  }
  ASSERT_GT(runs[0].size(), 5u);
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t i = 0; i < runs[0].size(); ++i) {
    EXPECT_EQ(runs[0][i].first, runs[1][i].first);
    EXPECT_TRUE(runs[0][i].second == runs[1][i].second) << runs[0][i].first << " differs";
  }
}

// The sheet's cells have the pictures' shape: halves of 640x350, or 4:3 with --aspect.
TEST_F(CaptureOutputs, TheSheetCellsFollowAspect) {
  auto sheetHeight = [&](bool aspect) {
    std::vector<std::string> args = {"--hold", "1", "--stop-after", "6", "--sheet", "sheet.png"};
    if (aspect) args.push_back("--aspect");
    EXPECT_EQ(RunToEnd(dir_, args), 0) << ReadText(dir_ / "stderr");
    const std::string png = ReadText(dir_ / "sheet.png");
    // The IHDR chunk's height, big-endian at bytes 20 to 23.
    if (png.size() < 24) return 0u;
    return (static_cast<unsigned>(static_cast<uint8_t>(png[20])) << 24) |
           (static_cast<unsigned>(static_cast<uint8_t>(png[21])) << 16) |
           (static_cast<unsigned>(static_cast<uint8_t>(png[22])) << 8) |
           static_cast<unsigned>(static_cast<uint8_t>(png[23]));
  };
  // One row of cells: a margin, the thumbnail, its two label lines and a margin.
  EXPECT_EQ(sheetHeight(false), 16u + 175u + 30u + 16u);
  EXPECT_EQ(sheetHeight(true), 16u + 240u + 30u + 16u);
}

}  // namespace
}  // namespace lumo::capture
