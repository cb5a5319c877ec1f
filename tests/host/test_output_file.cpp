// The output module against the kinds of target a user can name: a new file, a file replaced,
// symlinks, a FIFO with a reader, /dev/null, a directory, a read-only place and a full disk (a
// 2 MB tmpfs, mounted when the tests run as root). Each case checks what is left under the final
// name and that no temporary file is left behind; further cases cover a killed writer, the
// numbered claim under two racing writers and a killed one and the cleaning of a dead run's
// temporaries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/output_file.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// A path that cannot be opened gives an empty string, the same as an empty file. On a FIFO the
// call returns only at end of file, when the last write end has been closed.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Looks for the marker anywhere in the file name and does not descend into subdirectories, so a
// case whose target lies deeper has to check that directory itself. The order is whatever the
// directory gives.
std::vector<std::string> Temporaries(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().find(".lumo-tmp-") != std::string::npos) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

class OutputFileTest : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/lumo-output-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Mounts go first, since a directory that is still a mount point cannot be removed. MNT_DETACH
    // takes the mount out of the tree even while a descriptor on it is open.
    for (const std::string& mount : mounts_) umount2(mount.c_str(), MNT_DETACH);
    std::error_code ignored;
    // The error_code overloads keep a failed clean-up from throwing out of TearDown.
    fs::permissions(dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }
  std::string Path(const std::string& name) const { return (fs::path(dir_) / name).string(); }
  // A tmpfs of SIZE at DIR/NAME with OPTIONS, or an empty string when not root.
  std::string MountTmpfs(const std::string& name, const std::string& options) {
    if (geteuid() != 0) return {};
    const std::string at = Path(name);
    fs::create_directory(at);
    // Root may still be refused the mount, in a container for instance. The caller then gets the
    // same empty string as without root, but the directory at NAME already exists.
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) return {};
    // Recorded only once mounted, so TearDown never tries to detach a plain directory.
    mounts_.push_back(at);
    return at;
  }

  std::string dir_;

 private:
  std::vector<std::string> mounts_;
};

// What a target is before the write, and what must hold after it.
struct TargetCase {
  const char* name;
  // Makes the target in DIR and returns the path to write; SKIP set when it cannot be made here.
  std::function<std::string(OutputFileTest&, std::string* skip)> make;
  bool opens;            // Open() succeeds
  bool commits;          // ... and so does the write and Commit()
  const char* reason;    // part of the error when either fails
  bool straightThrough;  // written without a temporary file
  // Runs after refused and failed writes too, with the path from make and the bytes that were
  // offered, so it can state what must have survived.
  std::function<void(const std::string& path, const std::string& bytes)> check;
};

class OutputFileTargets : public OutputFileTest {};

TEST_F(OutputFileTargets, EachKindOfTargetIsWrittenAsItsKindRequires) {
  const std::string bytes = "LUMO output file test\n";
  const TargetCase cases[] = {
      {"a new file", [](OutputFileTest& t, std::string*) { return t.Path("new.gif"); }, true, true,
       "", false,
       [](const std::string& path, const std::string& b) { EXPECT_EQ(ReadAll(path), b); }},
      {"an existing file keeps its mode",
       [](OutputFileTest& t, std::string*) {
         std::ofstream(t.Path("old.log")) << "an older and longer content than the new one\n";
         fs::permissions(t.Path("old.log"), fs::perms(0640));
         return t.Path("old.log");
       },
       true, true, "", false,
       [](const std::string& path, const std::string& b) {
         EXPECT_EQ(ReadAll(path), b);
         EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
       }},
      {"an existing file open to all keeps its mode too",
       [](OutputFileTest& t, std::string*) {
         std::ofstream(t.Path("shared.log")) << "older\n";
         fs::permissions(t.Path("shared.log"), fs::perms(0666));
         return t.Path("shared.log");
       },
       true, true, "", false,
       [](const std::string& path, const std::string&) {
         EXPECT_EQ(fs::status(path).permissions(), fs::perms(0666));
       }},
      {"a symlink to a file keeps the link",
       [](OutputFileTest& t, std::string*) {
         fs::create_directory(t.Path("real"));
         std::ofstream(t.Path("real/shot.png")) << "old";
         fs::create_symlink("real/shot.png", t.Path("link.png"));
         return t.Path("link.png");
       },
       true, true, "", false,
       [](const std::string& path, const std::string& b) {
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
         EXPECT_EQ(ReadAll(fs::path(path).parent_path() / "real/shot.png"), b);
         EXPECT_TRUE(Temporaries(fs::path(path).parent_path() / "real").empty());
       }},
      {"a dangling symlink is written where it points",
       [](OutputFileTest& t, std::string*) {
         fs::create_symlink("target.log", t.Path("dangling.log"));
         return t.Path("dangling.log");
       },
       true, true, "", false,
       [](const std::string& path, const std::string& b) {
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
         EXPECT_EQ(ReadAll(fs::path(path).parent_path() / "target.log"), b);
       }},
      {"/dev/null stays a device",
       [](OutputFileTest&, std::string*) { return std::string("/dev/null"); }, true, true, "", true,
       [](const std::string& path, const std::string&) {
         EXPECT_TRUE(fs::is_character_file(path));
       }},
      {"a directory is refused",
       [](OutputFileTest& t, std::string*) {
         fs::create_directory(t.Path("pictures"));
         return t.Path("pictures");
       },
       false, false, "is a directory", false,
       [](const std::string& path, const std::string&) { EXPECT_TRUE(fs::is_directory(path)); }},
      {"a write-protected file is kept",
       [](OutputFileTest& t, std::string* skip) {
         std::ofstream(t.Path("kept.png")) << "protected";
         fs::permissions(t.Path("kept.png"), fs::perms(0444));
         if (access(t.Path("kept.png").c_str(), W_OK) == 0) *skip = "root writes any file";
         return t.Path("kept.png");
       },
       false, false, "permission denied", false,
       [](const std::string& path, const std::string&) { EXPECT_EQ(ReadAll(path), "protected"); }},
      {"a missing directory is named",
       [](OutputFileTest& t, std::string*) { return t.Path("no/such/dir/x.gif"); }, false, false,
       "no such file or directory", false, [](const std::string&, const std::string&) {}},
      {"a read-only file system",
       [](OutputFileTest& t, std::string* skip) {
         const std::string at = t.MountTmpfs("ro", "ro,size=64k");
         if (at.empty()) {
           // Not root: a directory without write permission stands in.
           fs::create_directory(t.Path("ro"));
           fs::permissions(t.Path("ro"), fs::perms(0555));
           if (access(t.Path("ro").c_str(), W_OK) == 0) *skip = "cannot make a read-only place";
         }
         return t.Path("ro/x.gif");
       },
       false, false, "", false,
       [](const std::string& path, const std::string&) { EXPECT_FALSE(fs::exists(path)); }},
      {"a full disk leaves nothing under the final name",
       [](OutputFileTest& t, std::string* skip) {
         const std::string at = t.MountTmpfs("full", "size=2m");
         if (at.empty()) *skip = "mounting a tmpfs needs root";
         return t.Path("full/big.gif");
       },
       true, false, "no space left on device", false,
       [](const std::string& path, const std::string&) {
         EXPECT_FALSE(fs::exists(path));
         EXPECT_TRUE(Temporaries(fs::path(path).parent_path()).empty());
       }},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string skip;
    const std::string path = c.make(*this, &skip);
    if (!skip.empty()) {
      std::printf("  skipped \"%s\": %s\n", c.name, skip.c_str());
      continue;
    }
    // The full disk gets more than it holds.
    const std::string content =
        std::string(c.reason) == "no space left on device" ? std::string(3 << 20, 'x') : bytes;
    Result<OutputFile> file = OutputFile::Open(path);
    std::string error = file.error();
    ASSERT_EQ(file.ok(), c.opens) << error;
    if (!file) {
      EXPECT_NE(error.find(path), std::string::npos) << error;
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    } else {
      EXPECT_EQ(file->straightThrough(), c.straightThrough);
      const bool written =
          write(file->fd(), content.data(), content.size()) == static_cast<ssize_t>(content.size());
      Status committed = Fail("not written");
      if (written) {
        committed = file->Commit();
      } else {
        file->Abandon();
      }
      error = committed.error();
      EXPECT_EQ(committed.ok(), c.commits) << error;
      if (!written) error = "no space left on device";
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    c.check(path, content);
    EXPECT_TRUE(Temporaries(dir_).empty());
  }
}

TEST_F(OutputFileTest, AFifoWithAReaderGetsTheBytesAndStaysAFifo) {
  const std::string fifo = Path("pipe.log");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = ReadAll(fifo); });
  Result<OutputFile> file = OutputFile::Open(fifo);
  ASSERT_TRUE(file) << file.error();
  EXPECT_TRUE(file->straightThrough());
  std::fputs("{\"event\":\"exit\"}\n", file->stream());
  const Status committed = file->Commit();
  EXPECT_TRUE(committed) << committed.error();
  reader.join();
  EXPECT_EQ(received, "{\"event\":\"exit\"}\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(OutputFileTest, NothingAppearsUnderTheFinalNameBeforeCommit) {
  const std::string path = Path("run.gif");
  {
    Result<OutputFile> file = OutputFile::Open(path);
    ASSERT_TRUE(file) << file.error();
    ASSERT_EQ(write(file->fd(), "GIF89a", 6), 6);
    EXPECT_FALSE(fs::exists(path));
    ASSERT_EQ(Temporaries(dir_).size(), 1u);
    EXPECT_EQ(Temporaries(dir_)[0], file->writePath());
    EXPECT_EQ(fs::path(file->writePath())
                  .filename()
                  .string()
                  .rfind(".run.gif.lumo-tmp-" + std::to_string(getpid()), 0),
              0u);
  }  // abandoned by the destructor
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(Temporaries(dir_).empty());
}

TEST_F(OutputFileTest, AKilledWriterLeavesOnlyItsTemporaryWhichALaterRunRemoves) {
  const std::string path = Path("killed.gif");
  std::ofstream(path) << "the previous run's whole file";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Result<OutputFile> file = OutputFile::Open(path);
    if (file && write(file->fd(), "GIF89a-half", 11) == 11) raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadAll(path), "the previous run's whole file");
  ASSERT_EQ(Temporaries(dir_).size(), 1u);
  // A live run's temporary (this process's) and unrelated hidden files stay.
  const std::string live = TemporaryNameFor(Path("live.gif"), getpid(), "abcdef");
  const std::string unrelated = Path(".config.lumo-tmp-notapid-x");
  std::ofstream(live) << "";
  std::ofstream(unrelated) << "";
  RemoveStaleTemporaries(dir_);
  EXPECT_EQ(Temporaries(dir_).size(), 2u);
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(unrelated));
  EXPECT_EQ(ReadAll(path), "the previous run's whole file");
  fs::remove(live);
  fs::remove(unrelated);
}

// A pid that named a process of this namespace a moment ago and names none now.
pid_t GonePid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

// A run in another PID namespace (a container sharing the folder, a host over NFS) writes under a
// pid that names no process here: its lock, not its pid, keeps its temporary from the cleaner.
TEST_F(OutputFileTest, ALockedTemporaryStaysWhateverPidItsNameCarries) {
  const std::string other = TemporaryNameFor(Path("a.gif"), GonePid(), "abcdef");
  const int held = open(other.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  RemoveStaleTemporaries(dir_);
  EXPECT_TRUE(fs::exists(other));
  close(held);  // the run ends without committing, as a killed one does
  RemoveStaleTemporaries(dir_);
  EXPECT_FALSE(fs::exists(other));
}

TEST_F(OutputFileTest, AWriterHoldsTheLockOnItsTemporaryUntilItIsRenamed) {
  const std::string path = Path("held.gif");
  Result<OutputFile> file = OutputFile::Open(path);
  ASSERT_TRUE(file.ok()) << file.error();
  ASSERT_TRUE(file->WriteAll(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("GIF"), 3)));
  const int probe = open(file->writePath().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  close(probe);
  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(ReadAll(path), "GIF");
  EXPECT_TRUE(Temporaries(dir_).empty());
}

TEST_F(OutputFileTest, TwoRacingWritersNeverClaimTheSameNumber) {
  constexpr int kEach = 60;
  std::vector<OutputFile> claimed[2];  // all held open, as writers still writing
  std::thread writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = std::thread([&, w] {
      for (int i = 0; i < kEach; ++i) {
        Result<OutputFile> file = ClaimNumberedOutput(Path("capture"), "lumo", "png");
        if (file) claimed[w].push_back(std::move(file).value());
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  std::set<std::string> all;
  for (const std::vector<OutputFile>& files : claimed) {
    for (const OutputFile& file : files) all.insert(file.path());
  }
  EXPECT_EQ(claimed[0].size() + claimed[1].size(), 2u * kEach);
  EXPECT_EQ(all.size(), 2u * kEach);
  // Numbers given up by a claimer that met the other's temporary may be skipped, never shared.
  EXPECT_EQ(*all.begin(), Path("capture/lumo0000.png"));
  size_t underFinalNames = 0;
  for (const auto& entry : fs::directory_iterator(Path("capture"))) {
    underFinalNames += entry.path().filename().string()[0] != '.';
  }
  EXPECT_EQ(underFinalNames, 0u);
  // A claim is then written whole under its name.
  const uint8_t png[] = {0x89, 'P', 'N', 'G'};
  OutputFile& first = claimed[0].front();
  ASSERT_TRUE(first.WriteAll(png));
  const Status committed = first.Commit();
  EXPECT_TRUE(committed) << committed.error();
  EXPECT_EQ(fs::file_size(first.path()), 4u);
}

// A child process that claims a number, writes part of its file and waits to be killed.
struct ClaimingChild {
  pid_t pid = -1;
  std::string path;  // the name it claimed
};

ClaimingChild StartClaimingChild(const std::string& dir) {
  int report[2];
  if (pipe(report) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    Result<OutputFile> file = ClaimNumberedOutput(dir, "lumo", "mp4");
    if (!file || write(file->fd(), "ftyp-half", 9) != 9) _exit(1);
    const std::string& path = file->path();
    if (write(report[1], path.data(), path.size()) != static_cast<ssize_t>(path.size())) _exit(1);
    close(report[1]);
    for (;;) pause();
  }
  close(report[1]);
  ClaimingChild claimer{child, {}};
  char buffer[256];
  ssize_t n = 0;
  while ((n = read(report[0], buffer, sizeof buffer)) > 0) claimer.path.append(buffer, n);
  close(report[0]);
  return claimer;
}

TEST_F(OutputFileTest, AKilledClaimerLeavesNoFileUnderItsNameAndItsNumberFreeAgain) {
  const std::string dir = Path("capture");
  const ClaimingChild child = StartClaimingChild(dir);
  ASSERT_GT(child.pid, 0);
  ASSERT_EQ(child.path, Path("capture/lumo0000.mp4"));
  EXPECT_FALSE(fs::exists(child.path));
  {
    Result<OutputFile> next = ClaimNumberedOutput(dir, "lumo", "mp4");
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ(next->path(), Path("capture/lumo0001.mp4"));  // 0000 is a live writer's
  }
  ASSERT_EQ(kill(child.pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(fs::exists(child.path));
  ASSERT_EQ(Temporaries(dir).size(), 1u);  // the dead writer's half file, hidden
  Result<OutputFile> again = ClaimNumberedOutput(dir, "lumo", "mp4");
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->path(), child.path);
  EXPECT_EQ(Temporaries(dir).size(), 1u);  // the new claim's own; the dead one is gone
  EXPECT_EQ(Temporaries(dir)[0], again->writePath());
}

TEST_F(OutputFileTest, AClaimNeverReplacesAFileThatCameUnderItsNameMeanwhile) {
  Result<OutputFile> claim = ClaimNumberedOutput(Path("capture"), "lumo", "png");
  ASSERT_TRUE(claim) << claim.error();
  std::ofstream(claim->path()) << "someone else's";
  const uint8_t png[] = {0x89, 'P', 'N', 'G'};
  ASSERT_TRUE(claim->WriteAll(png));
  const Status committed = claim->Commit();
  EXPECT_FALSE(committed);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadAll(claim->path()), "someone else's");
  EXPECT_TRUE(Temporaries(Path("capture")).empty());
}

TEST_F(OutputFileTest, ClaimingInAPlainFileNamesTheProblem) {
  std::ofstream(Path("capture")) << "a file, not a directory";
  const Result<OutputFile> claimed = ClaimNumberedOutput(Path("capture"), "lumo", "png");
  EXPECT_FALSE(claimed);
  EXPECT_NE(claimed.error().find(Path("capture")), std::string::npos) << claimed.error();
}

TEST_F(OutputFileTest, StandardOutputIsWrittenStraightThroughAndNotClosed) {
  Result<OutputFile> file = OutputFile::Open("-");
  ASSERT_TRUE(file) << file.error();
  EXPECT_TRUE(file->straightThrough());
  EXPECT_EQ(file->stream(), stdout);
  EXPECT_TRUE(file->Commit().ok());
  EXPECT_GE(fcntl(STDOUT_FILENO, F_GETFL), 0);
  Result<OutputFile> err = OutputFile::Open("/dev/stderr");
  ASSERT_TRUE(err) << err.error();
  EXPECT_EQ(err->fd(), STDERR_FILENO);
  EXPECT_TRUE(err->Commit().ok());
  EXPECT_GE(fcntl(STDERR_FILENO, F_GETFL), 0);
}

}  // namespace
}  // namespace lumo
