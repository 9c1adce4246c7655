/*
 * Tests for setup_app. It opens the main window on a local placeholder page, shows it, sets a
 * desktop cookie, navigates to the app URL and grants that origin notify. It then builds the tray
 * menu and icon and registers the AppUrl, TrayState and Updates state. Most tests use a fake
 * backend whose log lists each call and whose fail hook makes a named call return an error, so the
 * tests can check what setup_app leaves behind. Death tests cover a missing notification component
 * and an app origin that gives no URL pattern.
 */
#include "app/setup_app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "desktop/desktop_app.h"
#include "desktop/page_bridge.h"
#include "desktop/tray_state.h"
#include "shell/local_scheme.h"
#include "shell/memory/memory_backend.h"
#include "shell/test_app.h"
#include "shell/tray_image.h"
#include "update/release_fixture.h"
#include "update/updater_component.h"
#include "update/updates.h"

namespace telv_desktop_lib {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;

// value() requires the test text to parse as a URL.
AppUrl app_url(const char* text) { return AppUrl{web::parse_url(text).value()}; }

// Whether a page of `url` in the window "main" may call notify.
bool hosted_page_may_notify(shell::Application& app, const char* url) {
  // Builds a calling page for `url` and looks up notify grants for it in the window "main".
  CallingPage page{false, web::parse_url(url).value()};
  return !app.access_authority().find_grants("notify", "main", "main", page).empty();
}

TEST(SetupApp, OpensTheMainWindowOnThePlaceholderThenSendsItToTheApp) {
  testing::TestApp test = testing::make_desktop_app({}, false).test;
  const AppUrl url = app_url("https://app.example.com:8443/company-platform");
  // No grant exists before setup, so the grant checked below comes from setup_app.
  ASSERT_FALSE(hosted_page_may_notify(*test.app, "https://app.example.com:8443/x"));

  ASSERT_TRUE(setup_app(*test.app, url));

  // The cookie's domain is the host without the port 8443, and it is set before navigating; the
  // menu and the tray come after the navigation.
  EXPECT_THAT(test.backend->log(),
              ElementsAre("create_window main", "main: show",
                          "main: set_cookie telv_desktop=1; domain=app.example.com; path=/; "
                          "max-age=31536000; SameSite=Lax",
                          "main: navigate https://app.example.com:8443/company-platform",
                          "create_menu open=Open telv | - | new_chat=New Chat | - | "
                          "update=Check for Updates\xE2\x80\xA6 | - | quit=Quit telv",
                          "create_tray main"));
  const shell::WindowOptions& options = test.backend->window("main").options;
  EXPECT_EQ(options.title, "telv");
  EXPECT_EQ(options.url, shell::local_page_url("index.html"));
  EXPECT_EQ(options.inner_size, (shell::LogicalSize{1280, 820}));
  EXPECT_EQ(options.min_inner_size, (shell::LogicalSize{900, 600}));
  // The components' page scripts come first.
  EXPECT_THAT(options.initialization_script,
              EndsWith("\n" + page_bridge_script("https://app.example.com:8443", "0.1.10")));
  EXPECT_FALSE(options.background_throttling);

  EXPECT_TRUE(hosted_page_may_notify(*test.app, "https://app.example.com:8443/x"));
  // The same host on its default port is another origin, so it gets no grant.
  EXPECT_FALSE(hosted_page_may_notify(*test.app, "https://app.example.com/x"));
  EXPECT_EQ(test.app->state<AppUrl>().url, url.url);

  const shell::TrayOptions& icon = test.backend->tray("main").options;
  EXPECT_EQ(icon.id, "main");
  EXPECT_EQ(icon.tooltip, "telv");
  EXPECT_TRUE(icon.icon_as_template);
  EXPECT_FALSE(icon.menu_on_left_click);
  ASSERT_TRUE(icon.image);
  EXPECT_EQ(icon.image->width, 64u);
  EXPECT_EQ(icon.image->height, 64u);
  EXPECT_EQ(icon.image->rgba.size(), 64u * 64u * 4u);
  EXPECT_EQ(
      shell::memory::describe_menu(icon.menu),
      "open=Open telv | - | new_chat=New Chat | - | update=Check for Updates\xE2\x80\xA6 | - | "
      "quit=Quit telv");

  TrayState& tray = test.app->state<TrayState>();
  EXPECT_EQ(tray.labels, default_tray_labels());
  EXPECT_EQ(tray.labels.check_updates, "Check for Updates\xE2\x80\xA6");
  // The tray starts without decisions, and Updates starts with no version ready, no check running
  // and no report pending.
  EXPECT_FALSE(tray.decisions);
  Updates& updates = test.app->state<Updates>();
  EXPECT_FALSE(updates.ready_version);
  EXPECT_FALSE(updates.checking);
  EXPECT_FALSE(updates.report_pending);
}

TEST(SetupApp, StartsTheUpdateCycleTenSecondsAhead) {
  auto endpoint = std::make_shared<testing::FakeTransport>();
  shell::memory::ManualClock* clock = nullptr;
  std::vector<shell::Clock::Duration> sleeps_before_check;
  // Copies the clock's recorded sleeps at the moment of the first request, so only sleeps that
  // came before the check are counted.
  endpoint->on_request = [&] { sleeps_before_check = clock->sleeps(); };
  // The first check stays at the endpoint for good, which parks the update thread.
  endpoint->hold();
  testing::TestApp test = testing::make_test_app([&](shell::Builder& builder) {
    builder.add_component(std::make_unique<shell::DeepLinkComponent>(std::vector<std::string>{}));
    builder.add_component(std::make_unique<UpdaterComponent>(
        UpdaterEnvironment{"https://app.example.com/latest.json", endpoint, "/nonexistent/telv"}));
  });
  // clock is set after the app is built but before setup_app, so on_request finds it set.
  clock = &test.backend->manual_clock();

  ASSERT_TRUE(setup_app(*test.app, app_url("https://app.example.com/company-platform")));

  endpoint->wait_for_requests(1);
  // Exactly one 10-second sleep comes before the first check.
  EXPECT_THAT(sleeps_before_check, ElementsAre(std::chrono::seconds(10)));
  EXPECT_TRUE(test.app->state<Updates>().checking);
}

// The request itself may fail, or the cookie store may refuse the cookie later.
TEST(SetupApp, LogsAFailedCookieInOneLineAndGoesOn) {
  // Both failure points, the set_cookie call and the cookie store, only print a line; setup still
  // succeeds.
  for (const char* failing : {"main: set_cookie", "main: cookie_store"}) {
    testing::TestApp test = testing::make_desktop_app({}, false).test;
    test.backend->fail(failing, "cookie store unavailable");

    ::testing::internal::CaptureStderr();
    Status done = setup_app(*test.app, app_url("https://app.example.com/company-platform"));
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(done) << failing;
    EXPECT_EQ(err, "could not set the desktop cookie: cookie store unavailable\n") << failing;
    // The navigation still happens after the cookie fails.
    EXPECT_EQ(test.backend->window("main").url, "https://app.example.com/company-platform");
    EXPECT_NE(test.app->try_state<AppUrl>(), nullptr);
  }
}

TEST(SetupApp, AnswersTheErrorOfTheWindowOrTheNavigation) {
  struct Case {
    const char* failing;
    std::vector<std::string> log;
  };
  // A window failure stops at window creation; a navigation failure stops after the cookie. In
  // both cases no state is registered.
  const Case cases[] = {
      {"create_window main", {"create_window main"}},
      {"main: navigate",
       {"create_window main", "main: show",
        "main: set_cookie telv_desktop=1; domain=app.example.com; path=/; max-age=31536000; "
        "SameSite=Lax",
        "main: navigate https://app.example.com/company-platform"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    testing::TestApp test = testing::make_test_app();
    test.backend->fail(c.failing, "broken");
    Status done = setup_app(*test.app, app_url("https://app.example.com/company-platform"));
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message, "broken");
    EXPECT_EQ(test.backend->log(), c.log);
    EXPECT_EQ(test.app->try_state<AppUrl>(), nullptr);
    EXPECT_EQ(test.app->try_state<TrayState>(), nullptr);
    EXPECT_EQ(test.app->try_state<Updates>(), nullptr);
  }
}

TEST(SetupApp, AnswersTheErrorOfTheTrayMenuOrIcon) {
  for (const char* failing : {"create_menu", "create_tray main"}) {
    SCOPED_TRACE(failing);
    testing::TestApp test = testing::make_test_app();
    test.backend->fail(failing, "no tray");
    Status done = setup_app(*test.app, app_url("https://app.example.com/company-platform"));
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message, "no tray");
    // Neither failure leaves a tray registered under "main".
    EXPECT_EQ(test.app->tray_by_id("main"), nullptr);
  }
}

TEST(TrayImage, TakesOnlyPixelsThatFillTheSize) {
  // The pixels must be exactly width * height * 4 bytes; one byte short is rejected, and so is a
  // zero size even with a matching empty buffer.
  EXPECT_TRUE(shell::to_tray_image(std::vector<std::uint8_t>(64 * 64 * 4), 64, 64));
  EXPECT_FALSE(shell::to_tray_image(std::vector<std::uint8_t>(64 * 64 * 4 - 1), 64, 64));
  EXPECT_FALSE(shell::to_tray_image({}, 0, 0));
}

TEST(SetupAppDeathTest, StopsWithoutTheNotificationComponent) {
  auto backend = std::make_unique<shell::memory::MemoryBackend>();
  // The app is built without the notification component, so asking for its state ends the process
  // with the type's name.
  auto app = shell::Builder(std::move(backend)).build(testing::test_description());
  ASSERT_TRUE(app);
  EXPECT_DEATH((void)setup_app(**app, app_url("https://app.example.com/company-platform")),
               "^state not managed for type telv_desktop_lib::shell::NotificationState\n$");
}

TEST(SetupApp, HandlesTheLinkTheProgramWasStartedWith) {
  struct Case {
    std::vector<std::string> args;
    bool handled;
  };
  // Only a single argument after the program path, with the telv scheme in any letter case, counts
  // as a link; extra arguments, a flag before it, an https URL or no argument at all do not.
  const Case cases[] = {
      {{"/usr/bin/telv", "telv://open"}, true},
      {{"/usr/bin/telv", "TELV://open"}, true},
      {{"/usr/bin/telv", "telv://open", "more"}, false},
      {{"/usr/bin/telv", "--flag", "telv://open"}, false},
      {{"/usr/bin/telv", "https://app.example.com/company-platform"}, false},
      {{"/usr/bin/telv"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    testing::DesktopApp desktop = testing::make_desktop_app(c.args, false);
    ASSERT_TRUE(setup_app(desktop.app(), app_url(testing::kAppUrlText)));
    // The last four log entries are compared with what handling a link produces; end() - 4 needs
    // at least four entries.
    std::vector<std::string> tail(desktop.log().end() - 4, desktop.log().end());
    EXPECT_EQ(tail == testing::raised_and_loaded(testing::kAppUrlText), c.handled);
  }
}

// A file URL's origin is "null", and "null/*" is no URL pattern.
TEST(SetupAppDeathTest, StopsWithThePatternErrorWhenTheOriginGivesNoPattern) {
  testing::TestApp test = testing::make_test_app();
  EXPECT_DEATH((void)setup_app(*test.app, app_url("file:///srv/app/index.html")),
               "^invalid URL pattern for remote URL null/\\*: [^\n]+\n$");
}

}  // namespace
}  // namespace telv_desktop_lib
