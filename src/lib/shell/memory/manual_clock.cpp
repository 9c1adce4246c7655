/*
 * A test clock that moves only through `advance` and `sleep_for`. Every member locks one mutex, so
 * any thread may read it.
 */
#include "shell/memory/manual_clock.h"

namespace telv_desktop_lib::shell::memory {

Clock::TimePoint ManualClock::now() {
  std::lock_guard lock(mutex_);
  return now_;
}

// Never blocks: the duration is logged, then time jumps forward by it.
void ManualClock::sleep_for(Duration duration) {
  std::lock_guard lock(mutex_);
  sleeps_.push_back(duration);
  now_ += duration;
}

void ManualClock::advance(Duration duration) {
  std::lock_guard lock(mutex_);
  now_ += duration;
}

std::vector<Clock::Duration> ManualClock::sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

}  // namespace telv_desktop_lib::shell::memory
