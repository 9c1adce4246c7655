#include "shell/frame_initiative.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace telv_desktop_lib::shell {
namespace {

constexpr const char* kApp = "https://app.example.com/company-platform";

web::Url url(const std::string& text) { return web::parse_url(text).value(); }

struct Case {
  const char* name;
  const char* document;  // what the main frame shows; nullptr for nothing yet
  std::vector<std::string> gestured;
  const char* target;
  const char* referer;
  bool main_response;
  bool download;
};

TEST(FrameInitiative, TheShownDocumentOrTheUserStandsBehindIt) {
  const Case cases[] = {
      {"the app's script sends the window elsewhere",
       kApp,
       {},
       "https://other.example/x",
       "https://app.example.com/",
       true,
       true},
      {"an app frame, with the full address as Referer",
       kApp,
       {},
       "https://other.example/x",
       "https://app.example.com/company-platform/frame",
       true,
       true},
      {"a frame of another origin",
       kApp,
       {},
       "https://other.example/x",
       "https://ads.example/frame",
       false,
       false},
      {"no Referer, as from a data: document inside a frame",
       kApp,
       {},
       "https://other.example/x",
       "",
       false,
       false},
      {"the app's origin under another scheme",
       kApp,
       {},
       "https://other.example/x",
       "http://app.example.com/",
       false,
       false},
      {"a Referer that is no URL", kApp, {}, "https://other.example/x", "not a url", false, false},
      {"a gesture for that very address",
       kApp,
       {"https://other.example/x"},
       "https://other.example/x",
       "https://ads.example/frame",
       true,
       true},
      {"a gesture for another address",
       kApp,
       {"https://other.example/y"},
       "https://other.example/x",
       "https://ads.example/frame",
       false,
       false},
      {"the app's own origin", kApp, {}, "https://app.example.com/report.pdf", "", true, true},
      {"a blob of the app's origin", kApp, {}, "blob:https://app.example.com/5f1c", "", true, true},
      {"a blob of another origin", kApp, {}, "blob:https://ads.example/5f1c", "", false, false},
      {"a data: download", kApp, {}, "data:text/plain,x", "", false, false},
      {"a data: download the user clicked",
       kApp,
       {"data:text/plain,x"},
       "data:text/plain,x",
       "",
       true,
       true},
      {"nothing shown yet",
       nullptr,
       {},
       "https://other.example/x",
       "https://app.example.com/",
       false,
       false},
      {"a data: document shown: its origin is its own",
       "data:text/html,<p>x",
       {},
       "https://other.example/x",
       "",
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool download : {false, true}) {
      FrameInitiative initiative;
      if (c.document != nullptr) initiative.on_main_committed(url(c.document));
      for (const std::string& address : c.gestured) initiative.on_action(url(address), true);
      initiative.on_action(url(c.target), false);
      if (download) {
        EXPECT_EQ(initiative.download_is_ours(url(c.target), c.referer), c.download);
      } else {
        EXPECT_EQ(initiative.main_response_is_ours(url(c.target), c.referer), c.main_response);
      }
    }
  }
}

TEST(FrameInitiative, AGestureCountsForOneNavigation) {
  FrameInitiative initiative;
  initiative.on_main_committed(url(kApp));
  initiative.on_action(url("https://other.example/x"), true);
  EXPECT_TRUE(initiative.main_response_is_ours(url("https://other.example/x"), ""));
  EXPECT_FALSE(initiative.main_response_is_ours(url("https://other.example/x"), ""));
}

TEST(FrameInitiative, TheProgramsLoadAndItsRedirectsAreItsOwnUntilTheNextLoad) {
  FrameInitiative initiative;
  initiative.on_main_committed(url(kApp));
  initiative.on_program_load();
  // Asked for, not yet started: a load that starts before it is not the program's.
  EXPECT_FALSE(initiative.main_response_is_ours(url("https://sso.example/login"), ""));
  initiative.on_main_load_started();
  EXPECT_TRUE(initiative.main_response_is_ours(url("https://sso.example/login"), ""));
  EXPECT_TRUE(initiative.main_response_is_ours(url("https://sso.example/next"), ""));
  EXPECT_FALSE(initiative.download_is_ours(url("https://sso.example/file.pdf"), ""));
  initiative.on_main_load_started();
  EXPECT_FALSE(initiative.main_response_is_ours(url("https://sso.example/login"), ""));
}

}  // namespace
}  // namespace telv_desktop_lib::shell
