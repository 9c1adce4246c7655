#include "desktop/navigation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "desktop/desktop_app.h"
#include "shell/local_scheme.h"

namespace telv_desktop_lib {
namespace {

using testing::app_url;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

web::Url url(const std::string& text) { return web::parse_url(text).value(); }

TEST(IsAllowedNavigation, KeepsToTheAppsOriginAndTheShellsOwnDocuments) {
  struct Case {
    std::string url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://app.example.com/other/path?q=1#top", true},
      {"https://APP.Example.COM/x", true},
      {"https://app.example.com:443/x", true},
      {"https://someone:secret@app.example.com/x", true},
      {"about:blank", true},
      {"data:text/html,<p>hi", true},
      {"blob:https://elsewhere.example/5f1c", true},
      {"asset://localhost/logo.png", true},
      {shell::local_page_url("index.html"), true},
      {"http://app.example.com/company-platform", false},
      {"https://app.example.com:8443/company-platform", false},
      {"https://notapp.example.com/", false},
      {"https://app.example.com.evil.example/", false},
      {"https://sub.app.example.com/", false},
      {"ws://app.example.com/", false},
      {"wss://app.example.com/", false},
      {"file:///etc/passwd", false},
      {"mailto:someone@example.com", false},
      {"tel:+15551234", false},
      {"telv://open", false},
      {"javascript:alert(1)", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_allowed_navigation(url(c.url), app_url()), c.allowed) << c.url;
  }
}

TEST(IsAllowedNavigation, AnAppWithoutATupleOriginAllowsNoWebAddress) {
  const AppUrl file_app = app_url("file:///srv/app/index.html");
  EXPECT_FALSE(is_allowed_navigation(url("file:///srv/app/index.html"), file_app));
  EXPECT_FALSE(is_allowed_navigation(url("https://app.example.com/"), file_app));
  EXPECT_TRUE(is_allowed_navigation(url("about:blank"), file_app));
}

TEST(NavigationHook, ProceedsOnTheAppRefusesTheRestAndHandsItOn) {
  struct Case {
    std::string url;
    bool proceeds;
    std::vector<std::string> opened;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {"https://app.example.com/company-platform/chat", true, {}, {}},
      {"about:blank", true, {}, {}},
      {"https://Other.Example", false, {"https://other.example/"}, {}},
      {"http://app.example.com/company-platform",
       false,
       {"http://app.example.com/company-platform"},
       {}},
      {"mailto:someone@example.com", false, {"mailto:someone@example.com"}, {}},
      {"file:///tmp/report.pdf", false, {}, {}},
      {"telv://open", false, {}, testing::raised_and_loaded(testing::kAppUrlText)},
      {"telv://unknown", false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    testing::DesktopApp desktop = testing::make_desktop_app();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(desktop.main_options().on_navigation(url(c.url), shell::NavigationStarter::kWindow),
              c.proceeds);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(desktop.opener->opened(), c.opened);
    EXPECT_EQ(desktop.log(), c.requests);
  }
}

TEST(NavigationHook, DropsWhatAForeignFrameAsksForOnItsOwn) {
  struct Case {
    std::string url;
    bool proceeds;
  };
  const Case cases[] = {
      {"https://app.example.com/company-platform/chat", true},
      {"https://other.example/", false},
      {"mailto:someone@example.com", false},
      {"telv://open", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    testing::DesktopApp desktop = testing::make_desktop_app();
    EXPECT_EQ(
        desktop.main_options().on_navigation(url(c.url), shell::NavigationStarter::kForeignFrame),
        c.proceeds);
    EXPECT_THAT(desktop.opener->opened(), IsEmpty());
    EXPECT_THAT(desktop.log(), IsEmpty());
  }
}

TEST(NewWindowHook, LoadsTheAppInPlaceUnraisedAndHandsTheRestOn) {
  struct Case {
    std::string url;
    std::vector<std::string> opened;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {"https://app.example.com/company-platform/chat",
       {},
       {"main: navigate https://app.example.com/company-platform/chat"}},
      {"https://other.example/page", {"https://other.example/page"}, {}},
      // The system starts the program with it, which arrives as a second launch.
      {"telv://open", {"telv://open"}, {}},
      {"tel:+15551234", {"tel:+15551234"}, {}},
      {"file:///etc/passwd", {}, {}},
      // The engine's own documents would take the app's place in the window.
      {"about:blank", {}, {}},
      {"data:text/html,<p>preview", {}, {}},
      {"blob:https://app.example.com/5f1c2e7a", {}, {}},
      {shell::local_page_url("index.html"), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    testing::DesktopApp desktop = testing::make_desktop_app();
    desktop.main_options().on_new_window(url(c.url));
    EXPECT_EQ(desktop.opener->opened(), c.opened);
    EXPECT_EQ(desktop.log(), c.requests);
  }
}

TEST(NewWindowHook, LoadsNothingWithoutAMainWindow) {
  testing::DesktopApp desktop = testing::make_desktop_app({}, false);
  on_new_window_request(desktop.app(), url("https://app.example.com/x"), app_url());
  EXPECT_THAT(desktop.log(), IsEmpty());
  EXPECT_THAT(desktop.opener->opened(), IsEmpty());
}

TEST(OpenInBrowser, HandsOnlyItsSchemesToTheOpener) {
  const char* handed[] = {"http://a.example/", "https://a.example/", "mailto:a@example.com",
                          "tel:+1555", "telv://open"};
  const char* dropped[] = {"ftp://a.example/",    "file:///etc/hosts", "data:text/plain,x",
                           "javascript:alert(1)", "ws://a.example/",   "about:blank"};
  testing::DesktopApp desktop = testing::make_desktop_app();
  std::vector<std::string> expected;
  ::testing::internal::CaptureStderr();
  for (const char* text : handed) {
    open_in_browser(desktop.app(), url(text));
    expected.push_back(text);
  }
  for (const char* text : dropped) open_in_browser(desktop.app(), url(text));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(desktop.opener->opened(), expected);
}

TEST(OpenInBrowser, LogsAFailureInOneLine) {
  testing::DesktopApp desktop = testing::make_desktop_app();
  desktop.opener->fail_with("no default handler");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(desktop.main_options().on_navigation(url("HTTPS://Other.Example"),
                                                    shell::NavigationStarter::kWindow));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "could not open https://other.example/ in the browser: no default handler\n");
}

}  // namespace
}  // namespace telv_desktop_lib
