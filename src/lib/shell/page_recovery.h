#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "shell/clock.h"
#include "shell/frame_initiative.h"
#include "web/url.h"

namespace telv_desktop_lib::shell {

// How a main-frame load failed, as far as coming back to the app goes.
enum class LoadFailure {
  kNetwork,  // the server was not reached: refused, no such host, timed out
  kOther,    // cancelled, became a download, refused by a policy, ...
};

// Why the engine's web process for the page ended.
enum class ProcessEnd { kCrashed, kExceededMemoryLimit, kEndedByProgram };

// What the recovery asks of its window. UI thread.
class RecoveryWindow {
 public:
  virtual ~RecoveryWindow() = default;
  // Shows a page of the program's own, `html`, in place of the app.
  virtual void show_notice(const std::string& html) = 0;
  // Loads `address` again, standing as the load that failed did.
  virtual void try_again(const std::string& address, const FrameInitiative::Standing& standing) = 0;
  // Loads `address` as the program's own load.
  virtual void load_as_program(const std::string& address) = 0;
  // Calls `on_timer` once, after `delay`; a later call replaces the earlier.
  virtual void start_timer(Clock::Duration delay) = 0;
  virtual void stop_timer() = 0;
  // One line on standard error, without its line feed.
  virtual void log(const std::string& line) = 0;
};

// Brings the window back to the app on its own: after a main-frame load of
// the app's origin failed on the network, it shows a notice and tries the
// same address again, on a timer that grows from 1 s to 60 s and as soon as
// the network comes back; after the page's web process ended, it loads the
// app address last shown again, unless the process ended kMaxEnds times
// within kEndsWithin. Once the app is shown nothing of it runs. UI thread.
class PageRecovery {
 public:
  static constexpr std::size_t kMaxEnds = 3;
  static constexpr std::chrono::seconds kEndsWithin{60};

  // `app_url`: the app's address, whose origin is the app's; it is loaded
  // when the process ends before any page of the app was shown.
  PageRecovery(RecoveryWindow& window, Clock& clock, std::string app_url);

  // The wait before try number `tries_failed` + 1: 1, 2, 4 ... 32, then 60 s.
  static std::chrono::seconds delay_after(std::size_t tries_failed);

  // The main frame's load of `address` failed. `standing` is who stood
  // behind it, `carried_body` whether it sent a body (a form's POST).
  // True when the window shows its notice in place of the engine's own page.
  bool on_load_failed(const std::string& address, LoadFailure failure, const std::string& error,
                      const FrameInitiative::Standing& standing, bool carried_body);
  // The main frame now shows `document`.
  void on_committed(const std::optional<web::Url>& document);
  void on_network_changed(bool available);
  void on_timer();
  // The user chose the notice's link.
  void on_try_now();
  // The program sends the window to an address of its own choosing.
  void on_program_navigation();
  void on_process_ended(ProcessEnd reason);

  // Whether the window shows (or is about to show) a notice of its own:
  // only then is its link to be taken.
  bool shows_notice() const { return phase_ != Phase::kNone; }
  // The address under which the notices are shown; it is of no origin.
  static const std::string& notice_address();

 private:
  enum class Phase {
    kNone,     // nothing to recover
    kWaiting,  // the notice is shown; a try comes when the timer or the network says
    kHeld,     // the notice is shown; a try comes only from the user
    kTrying,   // a try is under way
    kEnding,   // the page kept ending; a load comes only from the user
  };
  struct Outage {
    std::string address;
    FrameInitiative::Standing standing;
    std::size_t tries_failed = 0;
  };

  void start_try();
  void reload_after_end();
  void stand_down();

  RecoveryWindow& window_;
  Clock& clock_;
  std::string app_url_;
  std::optional<web::Origin> app_origin_;
  Phase phase_ = Phase::kNone;
  std::optional<Outage> outage_;
  Clock::TimePoint next_try_{};
  // The app was out of reach and has not been shown since: it was said once.
  bool outage_logged_ = false;
  std::optional<std::string> last_shown_;
  std::deque<Clock::TimePoint> ends_;
};

}  // namespace telv_desktop_lib::shell
