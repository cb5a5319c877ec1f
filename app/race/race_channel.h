// The hand-over from one side of a race to the composer: a bounded queue of items in the order
// the side produced them. A side that runs far ahead waits here, so memory stays bounded however
// different the two machines' speeds. A side that found the channel full waits until it is half
// empty: woken for every item taken, the side cost the composer a wake-up a sample, and waking a
// sleeping thread costs the waker more than composing a picture does.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace lumo::race {

template <typename Item>
class Channel {
 public:
  explicit Channel(size_t capacity) : capacity_(capacity) {}

  // Waits while the channel is full; false once the reader has gone (the item is dropped).
  bool Push(Item item) {
    std::unique_lock lock(mutex_);
    if (items_.size() >= capacity_) {
      writerWaits_ = true;
      roomFreed_.wait(lock, [this] { return items_.size() <= capacity_ / 2 || abandoned_; });
      writerWaits_ = false;
    }
    if (abandoned_) return false;
    items_.push_back(std::move(item));
    itemAdded_.notify_one();
    return true;
  }

  // Waits for the next item; nullopt once the writer has closed and everything was read.
  std::optional<Item> Pop() {
    std::unique_lock lock(mutex_);
    itemAdded_.wait(lock, [this] { return !items_.empty() || closed_; });
    if (items_.empty()) return std::nullopt;
    Item item = std::move(items_.front());
    items_.pop_front();
    if (writerWaits_ && items_.size() <= capacity_ / 2) roomFreed_.notify_one();
    return item;
  }

  // The writer's end: nothing more comes.
  void Close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    itemAdded_.notify_all();
  }

  // The reader's end: a writer waiting for room, or writing later, is let go.
  void Abandon() {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
    items_.clear();
    roomFreed_.notify_all();
  }

 private:
  size_t capacity_;
  std::mutex mutex_;
  std::condition_variable itemAdded_;
  std::condition_variable roomFreed_;
  std::deque<Item> items_;
  bool closed_ = false;
  bool abandoned_ = false;
  bool writerWaits_ = false;  // the writer found the channel full and waits for half of it
};

}  // namespace lumo::race
