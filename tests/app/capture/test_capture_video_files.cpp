// A video file is whole or absent under its name: lumo-capture killed outright in the middle of
// each container leaves only its temporary file, the next run clears that away and puts a
// complete video in its place, and a FIFO target is written through and left a FIFO.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace lumo::capture {
namespace {

namespace fs = std::filesystem;

// Forks and execs the program with DIR as its working directory, and returns the pid at once,
// perhaps before the exec has happened. A child that fails to set up exits with 125, and one that
// cannot exec with 127, so both show up in the status from Wait.
pid_t Start(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path program = fs::path(LUMO_BIN_DIR) / "lumo-capture";
  const pid_t pid = fork();
  if (pid == 0) {
    // Comes before the freopen calls, so that "stderr" and relative targets in ARGS land in DIR.
    if (chdir(dir.c_str()) != 0) _exit(125);
    if (!freopen("/dev/null", "w", stdout) || !freopen("stderr", "w", stderr)) _exit(125);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Gives the raw wait status, to be read with WIFEXITED and WEXITSTATUS, and blocks without a time
// limit.
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Packets a demuxer reads from the file; -1 when it cannot be opened.
int Packets(const fs::path& path) {
  AVFormatContext* container = nullptr;
  // A failed open frees the context itself, so returning here leaks nothing.
  if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0) return -1;
  int count = 0;
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(container, packet) >= 0) {
    // Only stream 0 counts, but every packet read is unreferenced before the next.
    count += packet->stream_index == 0 ? 1 : 0;
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&container);
  return count;
}

class VideoFiles : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The pid and the container keep test processes and parameters running side by side out of
    // each other's directory.
    dir_ = fs::temp_directory_path() /
           ("lumo_video_files_" + std::to_string(getpid()) + "_" + GetParam());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(VideoFiles, KilledMidwayLeavesOnlyATemporaryThatTheNextRunClears) {
  const std::string name = std::string("show.") + GetParam();
  const std::string temporaryPrefix = "." + name + ".lumo-tmp-";
  const pid_t child = Start(dir_, {"--hold", "2", "--size", "320x240", "--video", name});
  // Killed once the temporary file has video data in it, however long a busy machine takes to
  // get there; the wait ends with the run at the latest, which then failed to show it.
  bool writing = false;
  bool ended = false;
  while (!writing && !ended) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    for (const std::string& entry : Names(dir_)) {
      std::error_code gone;  // the run may rename or remove it meanwhile
      writing = writing || (entry.rfind(temporaryPrefix, 0) == 0 &&
                            fs::file_size(dir_ / entry, gone) > 100000 && !gone);
    }
    int status = 0;
    ended = waitpid(child, &status, WNOHANG) == child;
  }
  if (!ended) {
    kill(child, SIGKILL);
    Wait(child);
  }
  ASSERT_TRUE(writing) << "the run ended before its video had 100 kB";
  EXPECT_FALSE(fs::exists(dir_ / name));

  const pid_t again = Start(dir_, {"--hold", "2", "--size", "320x240", "--from", "diamonds", "--to",
                                   "diamonds", "--video", name});
  const int status = Wait(again);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GT(Packets(dir_ / name), 10);
  for (const std::string& entry : Names(dir_)) {
    EXPECT_EQ(entry.rfind(temporaryPrefix, 0), std::string::npos) << entry;
  }
}

TEST_P(VideoFiles, AFifoIsWrittenThroughAndStaysAFifo) {
  const fs::path fifo = dir_ / (std::string("pipe.") + GetParam());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path copy = dir_ / (std::string("copy.") + GetParam());
  // Opening a FIFO for writing normally blocks until a reader opens it, so cat runs in a process
  // of its own alongside the program.
  const pid_t reader = fork();
  if (reader == 0) {
    const std::string command = "cat '" + fifo.string() + "' > '" + copy.string() + "'";
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const pid_t child = Start(dir_, {"--hold", "2", "--size", "320x240", "--from", "diamonds", "--to",
                                   "diamonds", "--video", fifo.filename().string()});
  const int status = Wait(child);
  // cat ends once the writer closes the FIFO; waiting for it makes the copy complete before its
  // packets are counted.
  Wait(reader);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat info {};
  // lstat looks at the name itself, so a file or link put in the FIFO's place would show.
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_GT(Packets(copy), 10);
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoFiles, ::testing::Values("mp4", "webm", "mkv"),
                         [](const auto& test) { return std::string(test.param); });

}  // namespace
}  // namespace lumo::capture
