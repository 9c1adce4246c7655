/*
 * Checks how a launch handed over by a second instance is handled: the arguments decide whether
 * the main window is only raised or raised and loaded with a page, and the deep-link state keeps
 * the link it recognised. Each test builds a fresh desktop app whose backend logs every window
 * request, so results are compared as request logs. The last test covers a hand-over that arrives
 * before setup_app has run, which setup must then handle exactly once.
 */
#include "desktop/second_instance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "desktop/desktop_app.h"

namespace telv_desktop_lib {
namespace {

using ::testing::ElementsAre;

constexpr const char* kProgram = "/usr/bin/telv";
// Requests logged when the main window is brought back without loading anything.
const std::vector<std::string> kRaised = {"main: unminimize", "main: show", "main: set_focus"};

// Serialises the links held by the app's DeepLinkState, giving an empty list when it holds none,
// so they can be compared as text.
std::vector<std::string> current_links(shell::Application& app) {
  std::vector<std::string> texts;
  if (auto links = app.state<shell::DeepLinkState>().current_links()) {
    for (const web::Url& link : *links) texts.push_back(link.serialize());
  }
  return texts;
}

TEST(SecondInstance, HandlesTheLaunchsLinkOnceOrBringsTheWindowBack) {
  const std::string callback =
      "https://app.example.com/api/gmail/callback?code=once&state=s&via=desktop";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> requests;
  };
  // Only the first telv link counts, a leading --flag is passed over, and a launch with no link,
  // an https argument or no arguments at all only raises the window.
  const Case cases[] = {
      {{kProgram, "telv://open"}, testing::raised_and_loaded(testing::kAppUrlText)},
      {{kProgram, "telv://gmail/callback?code=once&state=s"}, testing::raised_and_loaded(callback)},
      {{kProgram, "--flag", "telv://open"}, testing::raised_and_loaded(testing::kAppUrlText)},
      {{kProgram, "telv://open", "telv://gmail/callback?code=once&state=s"},
       testing::raised_and_loaded(testing::kAppUrlText)},
      {{kProgram}, kRaised},
      {{kProgram, "https://app.example.com/company-platform/chat"}, kRaised},
      {{}, kRaised},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    testing::DesktopApp desktop = testing::make_desktop_app();
    // A new desktop app per case keeps the logs apart; the second field of the hand-over is passed
    // beside the arguments.
    second_instance_handler(testing::app_url())(desktop.app(), {c.args, "/home/someone"});
    EXPECT_EQ(desktop.log(), c.requests);
  }
}

TEST(SecondInstance, TheComponentKeepsTheLinkItRecognised) {
  testing::DesktopApp desktop = testing::make_desktop_app({kProgram, "telv://open"});
  on_second_instance(desktop.app(), {{kProgram, "x", "telv://open/one"}, ""}, testing::app_url());
  EXPECT_THAT(current_links(desktop.app()), ElementsAre("telv://open"));
  // An upper-case scheme is still recognised, and the stored link is serialised in lower case.
  on_second_instance(desktop.app(), {{kProgram, "TELV://open/two"}, ""}, testing::app_url());
  EXPECT_THAT(current_links(desktop.app()), ElementsAre("telv://open/two"));
}

TEST(SecondInstance, WithoutTheComponentTheArgumentsAloneDecide) {
  // The app is built with only an opener component, so no DeepLinkState exists to record the link.
  testing::TestApp test = testing::make_test_app([](shell::Builder& builder) {
    builder.add_component(std::make_unique<shell::OpenerComponent>(
        std::make_shared<shell::memory::RecordingOpener>()));
  });
  shell::WindowOptions options;
  options.label = "main";
  options.url = testing::kAppUrlText;
  ASSERT_TRUE(test.app->create_window(options));
  // Clearing the log leaves only the requests that the hand-over causes.
  test.backend->clear_log();
  on_second_instance(*test.app, {{kProgram, "telv://open"}, ""}, testing::app_url());
  EXPECT_EQ(test.backend->log(), testing::raised_and_loaded(testing::kAppUrlText));
}

TEST(SecondInstance, AHandOverBeforeSetUpIsHandledOnceBySetUp) {
  // The false argument leaves the app without a main window until setup_app is called below.
  testing::DesktopApp desktop = testing::make_desktop_app({kProgram}, false);
  on_second_instance(desktop.app(), {{kProgram, "telv://gmail/callback?code=once"}, ""},
                     testing::app_url());
  EXPECT_FALSE(desktop.test.backend->has_window("main"));

  ASSERT_TRUE(setup_app(desktop.app(), testing::app_url()));
  const std::string target =
      "main: navigate https://app.example.com/api/gmail/callback?code=once&via=desktop";
  // The link is navigated to once and not replayed by a later step: it must be both counted once
  // and the last request.
  EXPECT_EQ(std::count(desktop.log().begin(), desktop.log().end(), target), 1);
  EXPECT_EQ(desktop.log().back(), target);
}

}  // namespace
}  // namespace telv_desktop_lib
