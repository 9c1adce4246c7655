/*
 * Runs update checks, either on demand from the user or on a background schedule, and reports
 * their outcome. Shared Updates state keeps at most one check running and remembers a version
 * already installed. After that, further checks only re-announce the version. An interactive
 * request that arrives while a background check runs is recorded as pending, so the running check
 * reports to the page when it ends. Optional UpdateHooks supply the main window, tray menu and
 * notification actions.
 */
#include "update/update_check.h"

#include <chrono>
#include <cstdio>
#include <limits>
#include <mutex>

#include "update/async_runtime.h"
#include "update/page_events.h"
#include "update/release_work.h"
#include "update/update_hooks.h"
#include "update/updates.h"

namespace telv_desktop_lib {
namespace {

constexpr std::chrono::seconds kFirstCheckDelay{10};
// Six hours between scheduled checks.
constexpr std::chrono::seconds kCheckInterval{21'600};

void report_installed(shell::Application& app, const UpdateHooks& hooks, Updates& updates,
                      const std::string& version, bool report) {
  {
    std::lock_guard lock(updates.ready_version_lock);
    // Once set, the ready version makes later checks re-announce it rather than contact the
    // endpoint again.
    updates.ready_version = version;
  }
  if (hooks.rebuild_tray_menu) hooks.rebuild_tray_menu(app);
  dispatch_page_event(app, kUpdateReadyEvent, version);
  // The desktop notification is shown only for unreported, background checks; reported ones
  // already inform the page.
  if (report || !hooks.show_notification) return;
  const UpdateNotification notification{"telv " + version + " is ready",
                                        "Restart telv to finish updating."};
  if (Status shown = hooks.show_notification(app, notification); !shown) {
    std::fprintf(stderr, "could not show update notification: %s\n", shown.error().message.c_str());
  }
}

void report_outcome(shell::Application& app, const UpdateHooks& hooks, Updates& updates,
                    const CheckOutcome& outcome, bool report) {
  switch (outcome.kind) {
    case CheckOutcome::Kind::kFailed:
      // Failures are always logged, but the page is told only when the check is reported.
      std::fprintf(stderr, "update check failed: %s\n", outcome.text.c_str());
      if (report) emit_update_status(app, "error");
      return;
    case CheckOutcome::Kind::kNoUpdate:
      if (report) emit_update_status(app, "up-to-date");
      return;
    case CheckOutcome::Kind::kInstalled:
      report_installed(app, hooks, updates, outcome.text, report);
      return;
  }
}

}  // namespace

void check_for_updates(shell::Application& app, bool interactive) {
  Updates& updates = app.state<Updates>();
  const UpdateHooks* found = app.try_state<UpdateHooks>();
  // The hooks are copied, or left empty when none are registered, so each hook is tested before
  // use.
  const UpdateHooks hooks = found ? *found : UpdateHooks{};

  if (interactive) {
    if (hooks.show_main_window) hooks.show_main_window(app);
    emit_update_status(app, "checking");
  }
  {
    // Queuing the script does not wait for the UI thread, so the lock may stay held.
    std::lock_guard lock(updates.ready_version_lock);
    if (updates.ready_version) {
      if (interactive) dispatch_page_event(app, kUpdateReadyEvent, *updates.ready_version);
      return;
    }
  }
  // Only the caller that flips checking from false to true runs the work; the others return at
  // once.
  if (updates.checking.exchange(true)) {
    if (interactive) updates.report_pending.store(true);
    return;
  }

  // Blocking network and install work; runs on the calling thread.
  const CheckOutcome outcome = run_release_work(app);

  updates.checking.store(false);
  // Exchanged on every check, so a pending request is consumed by the first that ends.
  const bool pending = updates.report_pending.exchange(false);
  report_outcome(app, hooks, updates, outcome, interactive || pending);
}

void manual_update_check(shell::Application& app) { check_for_updates(app, true); }

// The captured shared_ptr keeps the application alive until the task finishes, and the task is not
// waited for.
void spawn_update_check(shell::Application& app) {
  (void)spawn_task([handle = app.shared_from_this()] { manual_update_check(*handle); });
}

void run_update_schedule(shell::Application& app, std::size_t checks) {
  shell::Clock& clock = app.clock();
  clock.sleep_for(kFirstCheckDelay);
  for (std::size_t done = 0; done < checks; ++done) {
    if (done > 0) clock.sleep_for(kCheckInterval);
    // Each scheduled check is waited for, so scheduled checks never overlap and capturing app by
    // reference cannot outlive the call. Example: checks = 3 sleeps 10 s, checks, then twice
    // sleeps six hours and checks.
    spawn_task([&app] { check_for_updates(app, false); }).wait();
  }
}

void update_check_loop(shell::Application& app) {
  // The count is the largest size_t, so in practice the outer loop never repeats.
  for (;;) run_update_schedule(app, std::numeric_limits<std::size_t>::max());
}

}  // namespace telv_desktop_lib
