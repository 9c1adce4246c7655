#include "update/async_runtime.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace telv_desktop_lib {
namespace {

// Enough that a check stalled on the network leaves room for the quick ones
// that only report "checking" while it runs.
constexpr int kWorkers = 4;

class ThreadPool {
 public:
  ThreadPool() {
    for (int i = 0; i < kWorkers; ++i) std::thread([this] { work(); }).detach();
  }

  std::future<void> spawn(std::function<void()> task) {
    std::packaged_task<void()> job(std::move(task));
    std::future<void> done = job.get_future();
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(job));
    }
    queued_.notify_one();
    return done;
  }

 private:
  [[noreturn]] void work() {
    for (;;) {
      std::packaged_task<void()> job;
      {
        std::unique_lock lock(mutex_);
        queued_.wait(lock, [this] { return !queue_.empty(); });
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::packaged_task<void()>> queue_;
};

}  // namespace

std::future<void> spawn_task(std::function<void()> task) {
  static ThreadPool* const pool = new ThreadPool();
  return pool->spawn(std::move(task));
}

}  // namespace telv_desktop_lib
