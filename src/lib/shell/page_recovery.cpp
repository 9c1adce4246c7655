/*
 * Brings the window back to the app by acting on the window's events, with phase_ deciding which
 * events act. A network failure of a load on the app's origin records an Outage, shows a notice
 * and schedules a try with the window's timer, using the waits of delay_after. A failed try of the
 * same address counts up, while any other failure starts the count over. When the web process
 * ends, it reloads the last app page shown, or the app URL; once kMaxEnds ends fall within
 * kEndsWithin, it holds on a notice instead. A commit of any page other than the notice, or a
 * navigation by the program, returns the phase to kNone.
 */
#include "shell/page_recovery.h"

#include <algorithm>
#include <utility>

#include "shell/notice_page.h"

namespace telv_desktop_lib::shell {
namespace {

constexpr std::chrono::seconds kFirstDelay{1};
constexpr std::chrono::seconds kLongestDelay{60};

// The last return covers a value outside the named cases, which a switch over the enum still
// allows.
const char* reason_text(ProcessEnd reason) {
  switch (reason) {
    case ProcessEnd::kCrashed:
      return "crashed";
    case ProcessEnd::kExceededMemoryLimit:
      return "exceeded its memory limit";
    case ProcessEnd::kEndedByProgram:
      return "was ended by the program";
  }
  return "ended";
}

std::optional<web::Origin> origin_of(const std::string& address) {
  auto url = web::parse_url(address);
  if (!url) return std::nullopt;
  return url->origin();
}

}  // namespace

// app_origin_ is read from app_url_, which is declared before it and so is set first. When the URL
// does not parse, it stays empty and no load failure counts as the app's.
PageRecovery::PageRecovery(RecoveryWindow& window, Clock& clock, std::string app_url)
    : window_(window),
      clock_(clock),
      app_url_(std::move(app_url)),
      app_origin_(origin_of(app_url_)) {}

std::chrono::seconds PageRecovery::delay_after(std::size_t tries_failed) {
  // Doubling from the first wait; past the longest, it stays there.
  std::chrono::seconds delay = kFirstDelay;
  // With 0 failed tries the wait is 1 s, and with 5 it is 32 s. With 6 it would be 64 s, which
  // std::min caps at 60 s. Stopping at the longest wait keeps a large count from overflowing.
  for (std::size_t i = 0; i < tries_failed && delay < kLongestDelay; ++i) delay *= 2;
  return std::min(delay, kLongestDelay);
}

const std::string& PageRecovery::notice_address() {
  static const std::string address = "about:blank";
  return address;
}

bool PageRecovery::on_load_failed(const std::string& address, LoadFailure failure,
                                  const std::string& error,
                                  const FrameInitiative::Standing& standing, bool carried_body) {
  // An address that does not parse has no origin, so it never matches.
  const bool of_app = app_origin_ && origin_of(address) == app_origin_;
  if (failure != LoadFailure::kNetwork || !of_app) {
    // A try refused otherwise (its redirect elsewhere, say) leaves the
    // notice in place, for the user to try again.
    if (phase_ == Phase::kTrying) phase_ = Phase::kHeld;
    return false;
  }
  // Logged once for each outage; on_committed clears the flag when a page other than the notice is
  // shown.
  if (!outage_logged_) {
    window_.log("could not reach the app at " + address + ": " + error);
    outage_logged_ = true;
  }
  // Only a failed try of the same address adds to the count. Any other failure starts a fresh
  // outage at zero tries, so its first wait is 1 s.
  if (phase_ == Phase::kTrying && outage_ && outage_->address == address) {
    ++outage_->tries_failed;
  } else {
    outage_ = Outage{address, standing, 0};
  }
  window_.stop_timer();
  // A load that sent a body is not repeated on a timer. The notice is held, so only on_try_now
  // starts another try.
  if (carried_body) {
    phase_ = Phase::kHeld;
    window_.show_notice(unreachable_form_notice(address, error));
    return true;
  }
  const std::chrono::seconds delay = delay_after(outage_->tries_failed);
  phase_ = Phase::kWaiting;
  // Kept so that on_timer can tell an early wake-up from a try that is due.
  next_try_ = clock_.now() + delay;
  window_.start_timer(delay);
  window_.show_notice(unreachable_notice(address, error, delay));
  return true;
}

void PageRecovery::on_committed(const std::optional<web::Url>& document) {
  const std::string shown = document ? document->serialize() : std::string();
  // Committing the notice page itself must not end the recovery that showed it. Any other document
  // stands it down.
  if (shows_notice() && shown == notice_address()) return;
  stand_down();
  outage_logged_ = false;
  // Only documents of the app's origin are kept, for reload_after_end to load again.
  if (document && app_origin_ && document->origin() == *app_origin_) last_shown_ = shown;
}

void PageRecovery::on_network_changed(bool available) {
  // A returning network cuts the wait short only in kWaiting; a held notice waits for the user.
  if (available && phase_ == Phase::kWaiting) start_try();
}

void PageRecovery::on_timer() {
  if (phase_ != Phase::kWaiting) return;
  const Clock::TimePoint now = clock_.now();
  // Woken early: the try still comes when it was due.
  if (now < next_try_) return window_.start_timer(next_try_ - now);
  start_try();
}

void PageRecovery::on_try_now() {
  if (phase_ == Phase::kWaiting || phase_ == Phase::kHeld) return start_try();
  // After repeated ends, the user's choice loads the last app page again, or the app URL.
  if (phase_ == Phase::kEnding) reload_after_end();
}

void PageRecovery::on_program_navigation() { stand_down(); }

void PageRecovery::on_process_ended(ProcessEnd reason) {
  window_.log(std::string("could not keep the app's page: its web process ") + reason_text(reason));
  const Clock::TimePoint now = clock_.now();
  ends_.push_back(now);
  while (now - ends_.front() >= kEndsWithin) ends_.pop_front();
  if (ends_.size() < kMaxEnds) return reload_after_end();
  // Stands down first, so any outage and its timer are cleared before the phase becomes kEnding.
  stand_down();
  phase_ = Phase::kEnding;
  window_.show_notice(page_keeps_ending_notice(ends_.size(), kEndsWithin, reason_text(reason)));
}

void PageRecovery::start_try() {
  phase_ = Phase::kTrying;
  window_.stop_timer();
  // Reached only from kWaiting or kHeld. Every path into those phases leaves outage_ set.
  window_.try_again(outage_->address, outage_->standing);
}

void PageRecovery::reload_after_end() {
  stand_down();
  // An HTML page loads again as well without anyone's standing; only the
  // program's own first load is the program's.
  if (last_shown_) return window_.try_again(*last_shown_, FrameInitiative::Standing{});
  window_.load_as_program(app_url_);
}

void PageRecovery::stand_down() {
  if (phase_ == Phase::kWaiting) window_.stop_timer();
  phase_ = Phase::kNone;
  outage_.reset();
}

}  // namespace telv_desktop_lib::shell
