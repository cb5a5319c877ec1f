// The capture writers' worker threads. One mutex serves both sides: tasks are large (a whole
// picture each), so the queue is never contended enough to need more.
#include "app/capture/work_queue.h"

#include <algorithm>

namespace lumo::capture {

WorkQueue::WorkQueue(unsigned workers, size_t maxWaiting)
    : maxWaiting_(std::max<size_t>(maxWaiting, 1)) {
  workers = std::max(workers, 1u);
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
}

WorkQueue::~WorkQueue() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  taskWaiting_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkQueue::Submit(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  roomMade_.wait(lock, [this] { return waiting_.size() < maxWaiting_; });
  waiting_.push_back(std::move(task));
  lock.unlock();
  taskWaiting_.notify_one();
}

void WorkQueue::Finish() {
  std::unique_lock lock(mutex_);
  allDone_.wait(lock, [this] { return waiting_.empty() && running_ == 0; });
}

unsigned WorkQueue::WorkersFor(unsigned most) {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, std::max(most, 1u));
}

// Runs tasks until the queue is closed and empty: the destructor lets every queued task run.
void WorkQueue::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    taskWaiting_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
    if (waiting_.empty()) return;
    std::function<void()> task = std::move(waiting_.front());
    waiting_.pop_front();
    ++running_;
    lock.unlock();
    roomMade_.notify_one();
    task();
    lock.lock();
    --running_;
    if (running_ == 0 && waiting_.empty()) allDone_.notify_all();
  }
}

}  // namespace lumo::capture
