#include "desktop/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "shell/test_app.h"

namespace telv_desktop_lib {
namespace {

using ::testing::ElementsAre;

shell::WindowOptions options(std::string label) {
  shell::WindowOptions s;
  s.label = std::move(label);
  s.url = "https://app.example.com/";
  return s;
}

TEST(ShowMainWindow, GivesNothingBeforeTheWindowExists) {
  testing::TestApp test = testing::make_test_app();
  ASSERT_TRUE(test.app->create_window(options("other")));
  test.backend->clear_log();
  EXPECT_EQ(show_main_window(*test.app), nullptr);
  EXPECT_TRUE(test.backend->log().empty());
}

TEST(ShowMainWindow, BringsAMinimisedHiddenWindowBack) {
  testing::TestApp test = testing::make_test_app();
  ASSERT_TRUE(test.app->create_window(options("main")));
  shell::memory::WindowState& state = test.backend->window("main");
  state.minimized = true;
  state.visible = false;
  test.backend->clear_log();

  std::shared_ptr<shell::Window> window = show_main_window(*test.app);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->label(), "main");
  EXPECT_THAT(test.backend->log(),
              ElementsAre("main: unminimize", "main: show", "main: set_focus"));
  EXPECT_FALSE(state.minimized);
  EXPECT_TRUE(state.visible);
  EXPECT_TRUE(state.focused);
}

TEST(ShowMainWindow, SendsEveryRequestWhenOneFails) {
  testing::TestApp test = testing::make_test_app();
  ASSERT_TRUE(test.app->create_window(options("main")));
  test.backend->fail("main: unminimize", "refused");
  test.backend->clear_log();

  EXPECT_NE(show_main_window(*test.app), nullptr);
  EXPECT_THAT(test.backend->log(),
              ElementsAre("main: unminimize", "main: show", "main: set_focus"));
}

TEST(ShowMainWindow, QueuesItsRequestsWhenCalledOffTheUiThread) {
  testing::TestApp test = testing::make_test_app();
  ASSERT_TRUE(test.app->create_window(options("main")));
  test.backend->clear_log();

  std::thread([&] { EXPECT_NE(show_main_window(*test.app), nullptr); }).join();
  EXPECT_TRUE(test.backend->log().empty());
  test.backend->run_posted();
  EXPECT_THAT(test.backend->log(),
              ElementsAre("main: unminimize", "main: show", "main: set_focus"));
}

TEST(OnMainWindowClose, HidesOnlyTheMainWindowOnlyOnCloseRequests) {
  struct Case {
    const char* label;
    shell::WindowEvent event;
    bool vetoed;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {"main", shell::CloseRequested{}, true, {"main: hide"}},
      {"Main", shell::CloseRequested{}, false, {}},
      {"settings", shell::CloseRequested{}, false, {}},
      {"main", shell::Moved{{5, 6}}, false, {}},
      {"main", shell::Resized{{900, 600}}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testing::TestApp test = testing::make_test_app();
    std::shared_ptr<shell::Window> window = test.app->create_window(options(c.label)).value();
    test.backend->clear_log();

    shell::WindowEvent event = c.event;
    on_main_window_close(*window, event);
    const auto* close = std::get_if<shell::CloseRequested>(&event);
    EXPECT_EQ(close != nullptr && close->close_prevented(), c.vetoed);
    EXPECT_EQ(test.backend->log(), c.requests);
  }
}

}  // namespace
}  // namespace telv_desktop_lib
