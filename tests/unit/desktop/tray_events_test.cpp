/*
 * Tests how tray icon and menu events reach the application: which mouse events bring the main
 * window forward, which menu ids are acted on, and that quit and update end the process. The
 * fixture builds a desktop app and fires events through the sinks registered on the "main" tray,
 * so results are read from the backend's request log.
 */
#include "desktop/tray_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "desktop/desktop_app.h"
#include "shell/test_app.h"
#include "update/updates.h"

namespace telv_desktop_lib {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Requests logged when the main window is brought forward.
const std::vector<std::string> kShown = {"main: unminimize", "main: show", "main: set_focus"};

class TrayEvents : public ::testing::Test {
 protected:
  // Only the test app is kept from the desktop app; it owns the backend and application used
  // below.
  void SetUp() override { test_ = testing::make_desktop_app().test; }
  void icon(shell::TrayIconEvent event) { test_.backend->tray("main").sinks.on_icon(event); }
  void menu(std::string id) { test_.backend->tray("main").sinks.on_menu({std::move(id)}); }

  testing::TestApp test_;
};

TEST_F(TrayEvents, OnlyReleasingTheLeftButtonBringsTheWindowForward) {
  using shell::ButtonState;
  using shell::MouseButton;
  // Only a left-button release counts; a press, other buttons, a double click and pointer movement
  // over the icon do nothing.
  const std::pair<shell::TrayIconEvent, bool> cases[] = {
      {shell::TrayClick{MouseButton::kLeft, ButtonState::kDown}, false},
      {shell::TrayClick{MouseButton::kRight, ButtonState::kUp}, false},
      {shell::TrayClick{MouseButton::kMiddle, ButtonState::kUp}, false},
      {shell::TrayDoubleClick{MouseButton::kLeft}, false},
      {shell::TrayPointerEnter{}, false},
      {shell::TrayPointerMove{}, false},
      {shell::TrayPointerLeave{}, false},
      {shell::TrayClick{MouseButton::kLeft, ButtonState::kUp}, true},
  };
  for (const auto& [event, shows] : cases) {
    test_.backend->clear_log();
    icon(event);
    // The event's variant index names the failing case.
    EXPECT_EQ(test_.backend->log(), shows ? kShown : std::vector<std::string>{})
        << "event " << event.index();
  }
}

TEST_F(TrayEvents, MenuItemsByTheirExactId) {
  std::vector<std::string> chat = kShown;
  chat.push_back("main: navigate https://app.example.com/company-platform/chat");
  std::vector<std::string> decision = kShown;
  decision.push_back("main: navigate https://app.example.com/company-platform/decisions/new");
  // Ids must match exactly: changed case, a trailing space, an empty id and a lengthened id do
  // nothing, and the two page items show the window before navigating.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"open", kShown}, {"new_chat", chat}, {"new_decision", decision}, {"Open", {}}, {"open ", {}},
      {"", {}},         {"quit_", {}},
  };
  for (const auto& [id, log] : cases) {
    test_.backend->clear_log();
    menu(id);
    EXPECT_EQ(test_.backend->log(), log) << id;
  }
}

TEST_F(TrayEvents, QuitEndsTheLoopWithExitCodeZero) {
  // The quit item is chosen from inside the running loop, and run must then return zero.
  test_.backend->then([&] { menu("quit"); });
  EXPECT_EQ(test_.app->run(), 0);
}

// With nothing ready the item starts a check instead (the update check's tests).
TEST_F(TrayEvents, UpdateRestartsIntoAReadyUpdate) {
  test_.app->state<Updates>().ready_version = "0.2.0";
  // The update item exits the process with status zero and writes nothing to stderr; EXPECT_EXIT
  // runs it in a child process so the test itself keeps running.
  EXPECT_EXIT(menu("update"), ::testing::ExitedWithCode(0), "^$");
}

TEST(OpenRoute, WithoutTheMainWindowDoesNothing) {
  testing::TestApp test = testing::make_test_app();
  // An app URL is present, so nothing is done only because no main window exists.
  test.app->manage_state<AppUrl>(AppUrl{web::parse_url("https://app.example.com/x").value()});
  open_route(*test.app, kChatRoute);
  EXPECT_THAT(test.backend->log(), IsEmpty());
}

}  // namespace
}  // namespace telv_desktop_lib
