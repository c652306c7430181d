// The per-instance recursive mutex. The platform holds it around every host
// call into an instance (dispatcher, parameter set and get, process
// callbacks) and around every hook; hooks may enter it again.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

class InstanceMutex {
 public:
  InstanceMutex() = default;
  InstanceMutex(const InstanceMutex&) = delete;
  InstanceMutex& operator=(const InstanceMutex&) = delete;

  // Any thread. Waits until the calling thread holds the mutex; nests.
  void Enter() {
    mutex_.lock();
    if (depth_++ == 0) owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  // The thread that entered. Leaves one level of nesting.
  void Leave() {
    if (--depth_ == 0) owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
  }
  // Any thread. True while the calling thread holds the mutex (for checks in
  // hooks and tests; the answer for other threads may be stale).
  bool HeldByThisThread() const {
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }

 private:
  std::recursive_mutex mutex_;
  int depth_ = 0;  // touched only by the holder
  std::atomic<std::thread::id> owner_{};
};

// Holds an InstanceMutex for the lifetime of the object.
class ScopedLock {
 public:
  // Any thread. Enters the mutex; leaves it on destruction.
  explicit ScopedLock(InstanceMutex& mutex) : mutex_(mutex) { mutex_.Enter(); }
  ~ScopedLock() { mutex_.Leave(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  InstanceMutex& mutex_;
};
