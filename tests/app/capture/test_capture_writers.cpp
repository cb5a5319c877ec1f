// The capture writers' threads. The work queue runs every task once, before Finish returns or the
// queue goes, and a full queue holds the submitter back rather than growing (what keeps a run's
// memory bounded however slow the disk is); pictures written on those threads still report the
// first one that failed and fail the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <sstream>
#include <string>

#include "app/capture/capture_run.h"
#include "app/capture/options.h"
#include "app/capture/work_queue.h"

namespace lumo::capture {
namespace {

TEST(WorkQueue, EveryTaskRunsOnceBeforeFinishOrTheEnd) {
  struct Case {
    unsigned workers;
    bool finish;  // Finish, or only the destructor
  };
  for (const Case c : {Case{1, true}, Case{4, true}, Case{3, false}}) {
    SCOPED_TRACE(::testing::Message() << c.workers << " workers, finish " << c.finish);
    std::atomic<int> runs{0};
    {
      WorkQueue queue(c.workers, 2);
      for (int i = 0; i < 200; ++i) queue.Submit([&runs] { ++runs; });
      if (c.finish) {
        queue.Finish();
        EXPECT_EQ(runs.load(), 200);
      }
    }
    EXPECT_EQ(runs.load(), 200);
  }
}

// A stalled writer (a disk that does not answer) with a queue of two: the worker holds one task,
// two wait, and the fourth submission blocks until the writer moves again.
TEST(WorkQueue, AFullQueueHoldsTheSubmitterBack) {
  std::mutex stall;
  std::unique_lock held(stall);
  std::atomic<int> runs{0};
  WorkQueue queue(1, 2);
  auto stalled = [&] {
    std::lock_guard wait(stall);
    ++runs;
  };
  // The third submission returns once the worker has taken the first, which then stalls.
  for (int i = 0; i < 3; ++i) queue.Submit(stalled);
  auto fourth = std::async(std::launch::async, [&] { queue.Submit(stalled); });
  EXPECT_EQ(fourth.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  held.unlock();
  fourth.wait();
  queue.Finish();
  EXPECT_EQ(runs.load(), 4);
}

// The second and fourth pictures cannot be renamed into place (a directory holds their names);
// the others are written, the run fails, and the message names the second.
TEST(PictureWriters, TheFirstFailedPictureFailsTheRun) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lumo_writers_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "0002-opening-sequence-2.png");
  fs::create_directories(dir / "0004-lighter-side-card-stopped.png");
  const OptionsResult parsed = ParseOptions(
      {"--stop-after", "5", "--hold", "1", "--quiet", "--out", dir.string(), "--seed", "0"});
  ASSERT_TRUE(parsed.error().empty()) << parsed.error();
  std::ostringstream errors;
  EXPECT_EQ(RunCapture(parsed.value(), errors), kUsageExitCode);
  EXPECT_NE(errors.str().find("0002-opening-sequence-2.png"), std::string::npos) << errors.str();
  EXPECT_EQ(errors.str().find("0004"), std::string::npos) << errors.str();
  EXPECT_TRUE(fs::is_regular_file(dir / "0001-opening-sequence-1.png"));
  EXPECT_TRUE(fs::is_regular_file(dir / "0003-opening-picture.png"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lumo::capture
