#pragma once

#include <mutex>
#include <vector>

#include "shell/clock.h"

namespace telv_desktop_lib::shell::memory {

// A clock that moves only when told: sleeping advances it at once and is
// recorded, so waits and retries run without real time passing.
class ManualClock : public Clock {
 public:
  TimePoint now() override;
  void sleep_for(Duration duration) override;

  void advance(Duration duration);
  std::vector<Duration> sleeps() const;

 private:
  mutable std::mutex mutex_;
  TimePoint now_{};
  std::vector<Duration> sleeps_;
};

}  // namespace telv_desktop_lib::shell::memory
