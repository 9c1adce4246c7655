/*
 * Tests the tray menu built from TrayState and Updates: the item labels and order, whether the
 * decision item appears, and the update item's text once an update is ready. A rebuild sets the
 * menu on the "main" tray; a failure there is logged and leaves the old menu, and without a tray
 * icon nothing happens. A rebuild started from another thread is posted to the main thread, and
 * the menu it sets must use the labels stored by the time it runs.
 */
#include "desktop/tray_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "desktop/desktop_app.h"
#include "desktop/page_commands.h"
#include "desktop/tray_state.h"
#include "shell/memory/memory_backend.h"
#include "shell/test_app.h"
#include "update/updates.h"

namespace telv_desktop_lib {
namespace {

using ::testing::ElementsAre;

class TrayMenu : public ::testing::Test {
 protected:
  void SetUp() override { test_ = testing::make_desktop_app().test; }
  // Both accessors reach state the desktop app registered, so they are used only with the
  // fixture's app.
  TrayState& tray() { return test_.app->state<TrayState>(); }
  Updates& updates() { return test_.app->state<Updates>(); }

  testing::TestApp test_;
};

TEST_F(TrayMenu, FollowsTheLabelsTheFlagAndTheReadyVersion) {
  struct Case {
    bool decisions;
    std::optional<std::string> ready;
    std::string restart_text;
    std::string menu;
  };
  // describe_menu writes each item as id=label, joined by " | ", with "-" for a separator.
  const std::string tail = " | - | quit=Quit telv";
  // new_decision appears only with the decisions flag; with no ready version the update item reads
  // Check for Updates, otherwise the restart text with every {version} replaced.
  const Case cases[] = {
      {false, std::nullopt, "Restart to Update to {version}",
       "open=Open telv | - | new_chat=New Chat | - | update=Check for Updates\xE2\x80\xA6" + tail},
      {true, std::nullopt, "Restart to Update to {version}",
       "open=Open telv | - | new_chat=New Chat | new_decision=New Decision | - | "
       "update=Check for Updates\xE2\x80\xA6" +
           tail},
      {false, "0.2.0", "Restart to Update to {version}",
       "open=Open telv | - | new_chat=New Chat | - | update=Restart to Update to 0.2.0" + tail},
      {false, "0.2.0", "Restart now",
       "open=Open telv | - | new_chat=New Chat | - | update=Restart now" + tail},
      {false, "1.0.0", "{version} or {version}{version}",
       "open=Open telv | - | new_chat=New Chat | - | update=1.0.0 or 1.0.01.0.0" + tail},
      {false, "{version}", "v{version}",
       "open=Open telv | - | new_chat=New Chat | - | update=v{version}" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    tray().decisions = c.decisions;
    tray().labels.restart_to_update = c.restart_text;
    updates().ready_version = c.ready;
    Result<shell::Menu> menu = build_tray_menu(*test_.app);
    ASSERT_TRUE(menu);
    EXPECT_EQ(shell::memory::describe_menu(*menu), c.menu);
  }
}

TEST_F(TrayMenu, AFailedRebuildIsLoggedAndKeepsTheOldMenu) {
  // The menu is copied before the failed rebuild so it can be compared afterwards.
  const shell::Menu before = test_.backend->tray("main").menu;
  tray().decisions = true;
  // Making create_menu fail with this message gives the text expected on stderr.
  test_.backend->fail("create_menu", "out of menus");
  ::testing::internal::CaptureStderr();
  rebuild_tray_menu(*test_.app);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "could not rebuild the tray menu: out of menus\n");
  EXPECT_EQ(test_.backend->tray("main").menu, before);
}

TEST(TrayMenuWithoutIcon, ARebuildDoesNothing) {
  testing::TestApp test = testing::make_test_app();
  // Only the state is registered, with no tray icon, so the rebuild has no menu to replace.
  test.app->manage_state<TrayState>();
  test.app->manage_state<Updates>();
  ::testing::internal::CaptureStderr();
  rebuild_tray_menu(*test.app);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Neither a log line nor any backend request is expected.
  EXPECT_THAT(test.backend->log(), ElementsAre());
}

// A rebuild from another thread while the page relabels the menu: the menu
// set last must show the labels stored last.
TEST_F(TrayMenu, ARebuildFromAnotherThreadNeverSetsAStaleMenu) {
  std::thread update_thread([&] { rebuild_tray_menu(*test_.app); });
  while (test_.backend->posted_count() == 0) std::this_thread::yield();

  // The page command stores a new label for the open item before the posted rebuild runs.
  shell::CommandCall relabel("set_tray_menu",
                             {{"labels", {{"open", "Show telv"}}}, {"decisions", false}}, "main",
                             [](Result<nlohmann::json>) {});
  ASSERT_TRUE(handle_page_command(*test_.app, relabel));
  // Running the posted rebuild after the relabel is the order under test; joining afterwards lets
  // the other thread finish.
  test_.backend->run_posted();
  update_thread.join();

  EXPECT_THAT(shell::memory::describe_menu(test_.backend->tray("main").menu),
              ::testing::StartsWith("open=Show telv |"));
}

}  // namespace
}  // namespace telv_desktop_lib
