// The writers' work queue: every task runs, once, before Finish returns or the queue goes, and a
// full queue holds the submitter back rather than growing (what keeps a run's memory bounded
// however slow the disk is).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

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

}  // namespace
}  // namespace lumo::capture
