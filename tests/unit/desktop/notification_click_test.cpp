#include "desktop/notification_click.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "desktop/desktop_app.h"
#include "shell/test_app.h"

namespace telv_desktop_lib {
namespace {

using nlohmann::json;

const std::vector<std::string> kShown = {"main: unminimize", "main: show", "main: set_focus"};

class NotificationClick : public ::testing::Test {
 protected:
  void SetUp() override { test_ = testing::make_desktop_app().test; }

  static shell::NotificationActionEvent tap(std::optional<json> path,
                                            std::string action = shell::kTapAction) {
    shell::NotificationRecord record;
    record.title = "t";
    if (path) record.extra["path"] = *path;
    return {std::move(action), record};
  }

  testing::TestApp test_;
};

TEST_F(NotificationClick, ATapBringsTheWindowForwardOnItsInAppPath) {
  std::vector<std::string> navigated = kShown;
  navigated.push_back("main: navigate https://app.example.com/company-platform/chat?c=1#m");
  const std::pair<shell::NotificationActionEvent, std::vector<std::string>> cases[] = {
      {tap("/company-platform/chat?c=1#m"), navigated},
      {tap(std::nullopt), kShown},
      {{shell::kTapAction, std::nullopt}, kShown},
      {tap(json(nullptr)), kShown},
      {tap(json(5)), kShown},
      {tap(json{{"path", "/x"}}), kShown},
      {tap(""), kShown},
      {tap("//evil.example/"), kShown},
      {tap("/x", "Tap"), {}},
      {tap("/x", ""), {}},
      {tap("/x", "reply"), {}},
  };
  for (const auto& [event, log] : cases) {
    SCOPED_TRACE(event.action_id);
    test_.backend->clear_log();
    // The component calls its handlers off the UI thread; the handler only posts.
    std::thread([&, weak = test_.app->weak_from_this()] {
      on_notification_action(weak, event);
    }).join();
    EXPECT_TRUE(test_.backend->log().empty());
    test_.backend->run_posted();
    EXPECT_EQ(test_.backend->log(), log);
  }
}

TEST_F(NotificationClick, ReachesTheHandlerThroughTheComponent) {
  test_.notifications->report_action(tap("/company-platform/decisions/new"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (test_.backend->posted_count() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  test_.backend->run_posted();
  EXPECT_EQ(test_.backend->window("main").url,
            "https://app.example.com/company-platform/decisions/new");
  EXPECT_TRUE(test_.backend->window("main").focused);
}

TEST_F(NotificationClick, WithoutTheMainWindowNothingHappens) {
  test_.backend->deliver_event("main", shell::CloseRequested{});
  test_.backend->clear_log();
  open_path_in_main_window(*test_.app, "/company-platform/chat");
  EXPECT_TRUE(test_.backend->log().empty());
}

}  // namespace
}  // namespace telv_desktop_lib
