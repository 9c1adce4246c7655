/*
 * Tests check_for_updates and the update schedule against a fake HTTP transport and a test
 * application with a main window. A check reports its outcome to the page as dispatched events and
 * to the rest of the app through UpdateHooks. The Updates state records whether a check runs,
 * whether a report is still owed and which version is ready. Checks run on threads of their own,
 * and the transport's hold keeps one check inside its request while others start. Page events are
 * queued for the main window and appear only after the backend runs its posted work.
 */
#include "update/update_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "shell/test_app.h"
#include "update/page_events.h"
#include "update/release_fixture.h"
#include "update/update_hooks.h"
#include "update/updater_component.h"
#include "update/updates.h"

namespace telv_desktop_lib {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FakeTransport;

constexpr const char* kManifestUrl = "https://updates.example.com/latest.json";
constexpr const char* kPackageUrl = "https://updates.example.com/telv-0.2.0";

std::string status_script(const char* status) {
  return page_event_script(kUpdateStatusEvent, {{"status", status}, {"version", "0.1.10"}});
}
std::string ready_script(const char* version) {
  return page_event_script(kUpdateReadyEvent, version);
}

// An application with the window "main", `Updates`, recording hooks and an
// updater that reaches a fake endpoint and installs into a temporary folder.
class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override { build("https://updates.example.com/latest.json"); }

  // Replaces the whole test app, so each call starts from fresh Updates state and hooks. The
  // component takes whatever transport_ holds at that moment, which is why the case loop swaps
  // transport_ before calling this.
  void build(const std::string& manifest_url) {
    test_ = testing::make_test_app([&](shell::Builder& builder) {
      builder.add_component(std::make_unique<UpdaterComponent>(
          UpdaterEnvironment{manifest_url, transport_, folder_.path() / "telv"}));
    });
    shell::Application& app = *test_.app;
    shell::WindowOptions options;
    options.label = "main";
    options.url = "https://app.example.com/";
    ASSERT_TRUE(app.create_window(options));
    app.manage_state<Updates>();
    // Each hook records a line in hooks_. The notification hook returns an error with
    // notification_error_'s text when that is set.
    app.manage_state<UpdateHooks>(UpdateHooks{
        .show_main_window = [this](shell::Application&) { record("window to the front"); },
        .rebuild_tray_menu = [this](shell::Application&) { record("tray menu rebuilt"); },
        .show_notification = [this](shell::Application&,
                                    const UpdateNotification& notification) -> Status {
          record("notification " + notification.title + " / " + notification.body);
          if (!notification_error_.empty()) return make_error(notification_error_);
          return {};
        },
    });
    // The program file is written after the app is built, with old contents, so an install can be
    // seen replacing it.
    testing::write_file(folder_.path() / "telv", testing::elf_bytes("old"));
  }

  // Serves a signed release. The program is ELF-looking, 4 + 1000 = 1004 bytes, and is signed with
  // the test key. The manifest at kManifestUrl gives the version, the package URL and the base64
  // signature.
  void serve_release(const char* version) {
    const std::string program = testing::elf_bytes(std::string(1000, 'n'));
    const std::filesystem::path package = folder_.path() / "package";
    testing::write_file(package, program);
    const std::string signature = testing::base64(testing::minisign_sign(package, ""));
    transport_->answer(kPackageUrl, {200, program});
    transport_->answer(kManifestUrl,
                       {200, R"({"version": ")" + std::string(version) + R"(", "url": ")" +
                                 kPackageUrl + R"(", "signature": ")" + signature + "\"}"});
  }

  // Guarded by a mutex because hooks may be called from the checking threads while the test thread
  // reads.
  void record(std::string what) {
    std::lock_guard lock(hooks_mutex_);
    hooks_.push_back(std::move(what));
  }

  // Runs a check on a thread of its own, as the update thread and the tasks do.
  std::thread start_check(bool interactive) {
    return std::thread([this, interactive] { check_for_updates(*test_.app, interactive); });
  }
  void check(bool interactive) { start_check(interactive).join(); }

  // Runs the queued work first, since page events are posted rather than evaluated at once.
  std::vector<std::string> page_scripts() {
    test_.backend->run_posted();
    return test_.backend->window("main").scripts;
  }
  Updates& updates() { return test_.app->state<Updates>(); }

  std::shared_ptr<FakeTransport> transport_ = std::make_shared<FakeTransport>();
  testing::TempDir folder_;
  testing::TestApp test_;
  std::mutex hooks_mutex_;
  std::vector<std::string> hooks_;
  std::string notification_error_;
};

// A check that holds the endpoint, and the checks made while it runs.
TEST_F(UpdateCheck, ReportsEachOutcomeToWhoeverAsked) {
  struct Case {
    const char* name;
    bool release_newer = false;
    bool endpoint_fails = false;
    std::optional<bool> running_check;  // interactive or not, held while the others run
    int interactive_while_running = 0;
    std::vector<std::string> scripts;
    std::vector<std::string> hooks;
    std::string stderr_text;
  };
  const std::string failed =
      "update check failed: Could not fetch a valid release JSON from the remote\n";
  const std::string notification =
      "notification telv 0.2.0 is ready / Restart telv to finish updating.";
  // Fields in order: name, release_newer, endpoint_fails, running_check,
  // interactive_while_running, scripts, hooks, stderr_text. A background check alone tells the
  // page nothing. An interactive check brings the window forward and emits checking, then its
  // outcome. An interactive check made while another runs adds only its own checking event and
  // window hook, and the running check then reports its outcome to the page.
  const Case cases[] = {
      {"background, up to date", false, false, false, 0, {}, {}, ""},
      {"background, failing", false, true, false, 0, {}, {}, failed},
      {"interactive, up to date",
       false,
       false,
       true,
       0,
       {status_script("checking"), status_script("up-to-date")},
       {"window to the front"},
       ""},
      {"interactive, failing",
       false,
       true,
       true,
       0,
       {status_script("checking"), status_script("error")},
       {"window to the front"},
       failed},
      {"interactive during background",
       false,
       false,
       false,
       1,
       {status_script("checking"), status_script("up-to-date")},
       {"window to the front"},
       ""},
      {"interactive during failing background",
       false,
       true,
       false,
       1,
       {status_script("checking"), status_script("error")},
       {"window to the front"},
       failed},
      {"two interactive overlapping",
       false,
       false,
       true,
       1,
       {status_script("checking"), status_script("checking"), status_script("up-to-date")},
       {"window to the front", "window to the front"},
       ""},
      {"background installs",
       true,
       false,
       false,
       0,
       {ready_script("0.2.0")},
       {"tray menu rebuilt", notification},
       ""},
      {"interactive installs",
       true,
       false,
       true,
       0,
       {status_script("checking"), ready_script("0.2.0")},
       {"window to the front", "tray menu rebuilt"},
       ""},
      {"background installs while one asked",
       true,
       false,
       false,
       1,
       {status_script("checking"), ready_script("0.2.0")},
       {"window to the front", "tray menu rebuilt"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh transport for each case, so answers and requests from earlier cases do not carry
    // over; build picks it up.
    transport_ = std::make_shared<FakeTransport>();
    hooks_.clear();
    build(kManifestUrl);
    if (c.release_newer) serve_release("0.2.0");
    // With neither flag set, the endpoint answers 204, the up-to-date case. With endpoint_fails,
    // no answer is set, so the fake returns 404.
    if (!c.endpoint_fails && !c.release_newer) transport_->answer(kManifestUrl, {204});

    ::testing::internal::CaptureStderr();
    // Holding keeps the first check inside its manifest request until release.
    transport_->hold();
    std::thread running = start_check(*c.running_check);
    // Waits for that request to arrive, so the later checks find a check already running.
    transport_->wait_for_requests(1);
    // These interactive checks must return without a request of their own, since any request would
    // wait on the held transport and block this thread.
    for (int i = 0; i < c.interactive_while_running; ++i) check(true);
    // Still true after them, because the held check has not finished.
    EXPECT_TRUE(updates().checking);
    transport_->release();
    running.join();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderr_text);

    EXPECT_THAT(page_scripts(), ElementsAreArray(c.scripts));
    EXPECT_THAT(hooks_, ElementsAreArray(c.hooks));
    // Once every check has ended, none is marked running and no report is owed.
    EXPECT_FALSE(updates().checking);
    EXPECT_FALSE(updates().report_pending);
    EXPECT_EQ(updates().ready_version,
              c.release_newer ? std::optional<std::string>("0.2.0") : std::nullopt);

    // The next background check reports nothing, whatever came before.
    if (!c.release_newer) {
      // A background check after any earlier outcome must add no page events, so the script count
      // stays the same.
      const std::size_t scripts = page_scripts().size();
      ::testing::internal::CaptureStderr();
      // Stderr is captured and dropped because, in the failing cases, this check logs the failure
      // again.
      check(false);
      (void)::testing::internal::GetCapturedStderr();
      EXPECT_EQ(page_scripts().size(), scripts);
    }
  }
}

// With a version already ready, no request is made. A background check stays silent, and an
// interactive one brings the window forward and reports checking, then ready.
TEST_F(UpdateCheck, AReadyUpdateAnswersWithoutAskingTheEndpoint) {
  updates().ready_version = "0.2.0";
  check(false);
  EXPECT_THAT(page_scripts(), ElementsAre());
  check(true);
  EXPECT_THAT(page_scripts(), ElementsAre(status_script("checking"), ready_script("0.2.0")));
  EXPECT_THAT(hooks_, ElementsAre("window to the front"));
  EXPECT_TRUE(transport_->requests().empty());
  EXPECT_FALSE(updates().checking);
}

// spawn_update_check runs as a task of its own, so the test polls the page until both events have
// arrived.
TEST_F(UpdateCheck, TheTraysRequestRunsAsAnInteractiveTask) {
  transport_->answer(kManifestUrl, {204});
  spawn_update_check(*test_.app);
  std::vector<std::string> scripts;
  while ((scripts = page_scripts()).size() < 2) std::this_thread::yield();
  EXPECT_THAT(scripts, ElementsAre(status_script("checking"), status_script("up-to-date")));
  EXPECT_THAT(hooks_, ElementsAre("window to the front"));
}

// A failed notification is logged while the update still counts as ready. A malformed manifest URL
// fails the check with a message naming TELV_UPDATE_URL, and the page is told error.
TEST_F(UpdateCheck, LogsWhatItCouldNotDo) {
  notification_error_ = "no notification daemon";
  serve_release("0.2.0");
  ::testing::internal::CaptureStderr();
  check(false);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "could not show update notification: no notification daemon\n");
  EXPECT_EQ(updates().ready_version, "0.2.0");
  EXPECT_THAT(page_scripts(), ElementsAre(ready_script("0.2.0")));

  // Rebuilding gives a new app, so the page scripts below hold only this check's events.
  build("https://[bad/latest.json");
  ::testing::internal::CaptureStderr();
  check(true);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              ::testing::StartsWith("update check failed: bad TELV_UPDATE_URL: "));
  EXPECT_THAT(page_scripts(), ElementsAre(status_script("checking"), status_script("error")));
}

// The process may end before a check that downloads does: its way out
// removes the staged file at once.
TEST_F(UpdateCheck, TheWayOutRemovesWhatADownloadStages) {
  // The manifest request passes, and the package request is then held inside on_request, when the
  // staged file already exists. The app's exit must remove that file while the download still
  // waits.
  serve_release("0.2.0");
  const auto staged = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".telv.update-")) names.push_back(name);
    }
    return names;
  };
  std::promise<void> downloading;
  std::promise<void> left;
  transport_->on_request = [&] {
    // on_request runs before the fake records the request, so the count is 1 only while the second
    // request arrives.
    if (transport_->requests().size() != 1) return;  // the manifest's, before the package's
    downloading.set_value();
    left.get_future().wait();
  };
  ::testing::internal::CaptureStderr();
  std::thread running = start_check(false);
  downloading.get_future().wait();
  // Exactly one staged file, made before the package request was sent.
  EXPECT_EQ(staged().size(), 1u);

  test_.backend->then([&] { test_.app->exit(0); });
  EXPECT_EQ(test_.app->run(), 0);
  EXPECT_THAT(staged(), ElementsAre());
  // Released only after the app has exited. Whatever the download does then, the program keeps its
  // old bytes.
  left.set_value();
  running.join();
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::read_file(folder_.path() / "telv"), testing::elf_bytes("old"));
}

// The schedule sleeps 10 seconds, then 21,600 seconds after each check, and each request moves the
// clock on 100 seconds. So the requests come at 10, then 10 + 100 + 21,600 = 21,710, then 21,710 +
// 100 + 21,600 = 43,410. The wait is counted from when a check ends.
TEST_F(UpdateCheck, ChecksTenSecondsAfterStartThenSixHoursAfterEachCheckEnds) {
  shell::memory::ManualClock& clock = test_.backend->manual_clock();
  const auto start = clock.now();
  std::vector<std::chrono::seconds> request_times;
  transport_->answer(kManifestUrl, {204});
  transport_->on_request = [&] {
    request_times.push_back(std::chrono::duration_cast<std::chrono::seconds>(clock.now() - start));
    clock.advance(std::chrono::seconds(100));  // a slow endpoint
  };

  // The count of 3 gives three sleeps and three checks, after which the call returns.
  run_update_schedule(*test_.app, 3);

  using std::chrono::seconds;
  EXPECT_THAT(clock.sleeps(), ElementsAre(seconds(10), seconds(21'600), seconds(21'600)));
  EXPECT_THAT(request_times, ElementsAre(seconds(10), seconds(21'710), seconds(43'410)));
  // Scheduled checks are background checks, and 204 means up to date, so nothing reaches the page.
  EXPECT_THAT(page_scripts(), ElementsAre());
}

// A page event is one dispatchEvent call carrying the event name and a JSON detail. Emitting with
// no main window does nothing, and a hidden main window still gets the event. An event emitted
// from another thread shows up once posted work runs, and a failing script evaluation is logged.
TEST(PageEvents, DispatchesOneLineOnTheMainWindow) {
  EXPECT_EQ(status_script("checking"),
            "window.dispatchEvent(new CustomEvent(\"telv-desktop-update-status\", { detail: "
            "{\"status\":\"checking\",\"version\":\"0.1.10\"} }));");
  EXPECT_EQ(ready_script("1.0.0-beta.2"),
            "window.dispatchEvent(new CustomEvent(\"telv-desktop-update-ready\", { detail: "
            "\"1.0.0-beta.2\" }));");

  testing::TestApp test = testing::make_test_app();
  emit_update_status(*test.app, "checking");  // no main window: nothing, no error
  shell::WindowOptions options;
  options.label = "main";
  options.url = "https://app.example.com/";
  options.visible = false;  // closed to the tray
  ASSERT_TRUE(test.app->create_window(options));
  std::thread([&] { emit_update_status(*test.app, "up-to-date"); }).join();
  test.backend->run_posted();
  EXPECT_THAT(test.backend->window("main").scripts, ElementsAre(status_script("up-to-date")));

  // From here the backend makes the main window's evaluate_script fail with this text.
  test.backend->fail("main: evaluate_script", "the page is gone");
  ::testing::internal::CaptureStderr();
  dispatch_page_event(*test.app, kUpdateReadyEvent, "0.2.0");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "could not tell the page about the update: the page is gone\n");
}

}  // namespace
}  // namespace telv_desktop_lib
