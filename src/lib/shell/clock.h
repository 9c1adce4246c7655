#pragma once

#include <chrono>

namespace telv_desktop_lib::shell {

// Time for waits and retries, so tests can control it. Any thread.
class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual TimePoint now() = 0;
  virtual void sleep_for(Duration duration) = 0;
};

}  // namespace telv_desktop_lib::shell
