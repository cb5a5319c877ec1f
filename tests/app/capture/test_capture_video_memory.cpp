// lumo-capture's video within a small address space: whatever runs out first (a thread, the
// codec's frames, the queues), the run either makes the whole file or ends with one line on
// standard error and exit code 2, with no file and no temporary left; it is never killed by an
// uncaught exception. And the same run in a small memory budget makes the same bytes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumo::capture {
namespace {

namespace fs = std::filesystem;

// Runs lumo-capture in `dir` with its address space held to `limitBytes` (0: no limit); the wait
// status. Standard error goes to the file "stderr" there.
int RunCaptureIn(const fs::path& dir, const std::vector<std::string>& args, rlim_t limitBytes) {
  const fs::path program = fs::path(LUMO_BIN_DIR) / "lumo-capture";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(125);
    if (!freopen("/dev/null", "w", stdout) || !freopen("stderr", "w", stderr)) _exit(125);
    if (limitBytes != 0) {
      const rlimit limit{limitBytes, limitBytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class VideoMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lumo_video_memory_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The names in the run's directory other than its standard error.
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename() != "stderr") names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path dir_;
};

struct Limited {
  const char* name;
  rlim_t bytes;
};

// The sanitizers reserve terabytes of shadow addresses, so no program built with them starts in
// a small address space.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kShadowedAddresses = true;
#else
constexpr bool kShadowedAddresses = false;
#endif

TEST_F(VideoMemory, ASmallAddressSpaceEndsInOneLineOrAWholeFile) {
  if (kShadowedAddresses) GTEST_SKIP() << "built with the address sanitizer";
  const Limited limits[] = {
      {"256M", rlim_t{256} << 20}, {"512M", rlim_t{512} << 20}, {"1G", rlim_t{1} << 30}};
  for (const char* extension : {"mp4", "webm"}) {
    for (const Limited& limit : limits) {
      SCOPED_TRACE(std::string(extension) + " in " + limit.name);
      const std::string name = std::string("show.") + extension;
      const int status = RunCaptureIn(dir_,
                                      {"--quiet", "--hold", "2", "--from", "lost-ellipses", "--to",
                                       "flooded-ellipses", "--video", name},
                                      limit.bytes);
      ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
      const std::string errors = Contents(dir_ / "stderr");
      if (WEXITSTATUS(status) == 0) {
        EXPECT_EQ(Left(), std::vector<std::string>{name});
      } else {
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_TRUE(Left().empty()) << Left().front();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
        EXPECT_EQ(errors.rfind("lumo-capture: ", 0), 0u) << errors;
      }
      fs::remove_all(dir_);
      fs::create_directories(dir_);
    }
  }
}

// One encoder at a time or one per core: the budget changes the memory, never the file.
TEST_F(VideoMemory, TheBudgetDoesNotChangeTheBytes) {
  for (const char* extension : {"mp4", "webm"}) {
    SCOPED_TRACE(extension);
    std::vector<std::string> files;
    for (const char* budget : {"64", "4096"}) {
      const std::string name = std::string(budget) + "." + extension;
      const int status = RunCaptureIn(dir_,
                                      {"--quiet", "--hold", "2", "--from", "lost-arcs", "--to",
                                       "lost-ellipses", "--video-memory", budget, "--video", name},
                                      0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Contents(dir_ / "stderr");
      files.push_back(Contents(dir_ / name));
    }
    EXPECT_FALSE(files[0].empty());
    EXPECT_TRUE(files[0] == files[1]);
  }
}

}  // namespace
}  // namespace lumo::capture
