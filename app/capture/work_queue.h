// A few worker threads and a bounded queue of tasks for them, so the capture writers can encode
// and write files while the show goes on drawing.
//
// Submit blocks while the queue is full: the memory a run holds in waiting work stays bounded
// however slow the disk, and the show simply waits for the writers. Finish waits until every task
// has run; the destructor does the same, so no task outlives what it refers to.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumo::capture {

class WorkQueue {
 public:
  // `workers` threads (at least one), at most `maxWaiting` tasks queued beyond those running.
  WorkQueue(unsigned workers, size_t maxWaiting);
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  void Submit(std::function<void()> task);
  // Returns once every task submitted so far has run.
  void Finish();

  // Workers for encoding on this machine: one per core, at most `most`.
  static unsigned WorkersFor(unsigned most);

 private:
  void Work();

  std::mutex mutex_;
  // Each waiter has its own: a task wakes one worker, a taken task one submitter, and only the
  // last task done the one who waits for them all. One shared condition woke every thread at
  // every change, and the waking cost the submitting thread more than the encoding it handed on.
  std::condition_variable taskWaiting_;
  std::condition_variable roomMade_;
  std::condition_variable allDone_;
  std::deque<std::function<void()>> waiting_;
  size_t maxWaiting_;
  size_t running_ = 0;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace lumo::capture
