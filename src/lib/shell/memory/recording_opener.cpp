/*
 * Records each URL before answering, so failed opens are recorded too, and `done` always runs
 * before `open` returns.
 */
#include "shell/memory/recording_opener.h"

namespace telv_desktop_lib::shell::memory {

void RecordingOpener::open(const std::string& url, Done done) {
  opened_.push_back(url);
  if (failure_) return done(make_error(*failure_));
  done({});
}

}  // namespace telv_desktop_lib::shell::memory
