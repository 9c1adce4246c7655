/*
 * Tests the component that restores each window from the saved state file and keeps its record up
 * to date. The component reads the file when the app is built, and when a window is created it
 * places it: decorations, position only on a monitor, size, maximize, fullscreen, then show and
 * perhaps focus, stopping at the first failed request. Afterwards it follows moves and resizes
 * only while the window is placed, refreshes the record on a close request, and at exit writes the
 * whole table back.
 */
#include "desktop/window_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "desktop/text_file.h"
#include "shell/test_app.h"
#include "support/temp_dir.h"

namespace telv_desktop_lib {
namespace {

namespace fs = std::filesystem;
using shell::Monitor;
using shell::memory::MemoryBackend;

// Two 1920 by 1080 monitors side by side, the right one starting where the left one ends at x =
// 1920.
constexpr Monitor kLeftMonitor{{0, 0}, {1920, 1080}};
constexpr Monitor kRightMonitor{{1920, 0}, {1920, 1080}};

// The record the component makes from a fresh window: the backend's initial
// position, the window's size, not yet shown.
const WindowRecord kMadeFromWindow{1280,
                                   820,
                                   MemoryBackend::kInitialPosition.x,
                                   MemoryBackend::kInitialPosition.y,
                                   0,
                                   0,
                                   false,
                                   false,
                                   true,
                                   false};

// The file text for a table is its serialised form.
std::string file_of(const WindowStateTable& table) { return serialize_window_state(table); }

class WindowStateTest : public ::testing::Test {
 protected:
  // The component is given the temporary folder and is expected to keep its file in an
  // io.telv.desktop folder inside it.
  fs::path file() const { return dir_.path() / "io.telv.desktop" / ".window-state.json"; }
  void write_file(const std::string& text) { ASSERT_TRUE(replace_file(file(), text)); }
  std::string read_file() const {
    // A file that cannot be read shows as "(none)", so a missing file fails a comparison instead
    // of ending the test.
    Result<std::string> text = read_text_file(file());
    return text ? *text : "(none)";
  }

  // Builds the application (reading the file) and creates the window "main".
  void open_main(std::vector<Monitor> monitors = {kLeftMonitor}) {
    // The component is owned by the app; component_ only borrows it for queries, and each call
    // replaces the earlier app.
    test_ = testing::make_test_app([&](shell::Builder& builder) {
      auto component = std::make_unique<WindowStateComponent>(dir_.path(), kStateAll);
      component_ = component.get();
      builder.add_component(std::move(component));
    });
    // Monitors are set before the window is created because the restore happens during
    // create_window.
    test_.backend->set_monitors(std::move(monitors));
    shell::WindowOptions options;
    options.label = "main";
    options.url = "https://app.example.com/";
    options.inner_size = {1280, 820};
    window_ = test_.app->create_window(options).value();
  }

  shell::memory::WindowState& state() { return test_.backend->window("main"); }
  // Fails the test through value() when the component has no record for the label.
  WindowRecord record() const { return component_->record("main").value(); }

  testing::TempDir dir_;
  testing::TestApp test_;
  WindowStateComponent* component_ = nullptr;
  std::shared_ptr<shell::Window> window_;
};

TEST_F(WindowStateTest, RestoresASavedRecordInRequestOrder) {
  struct Case {
    const char* what;
    WindowRecord saved;
    std::vector<Monitor> monitors;
    std::vector<std::string> requests;
  };
  // The position is sent only when the window touches a monitor, a maximised window is placed at
  // prev_x and prev_y before maximising, and a window saved as not visible is shown but not
  // focused.
  const Case cases[] = {
      {"on a monitor",
       {1000, 700, 100, 50, 7, 8, false, true, true, false},
       {kLeftMonitor},
       {"main: set_decorations true", "main: set_outer_position 100,50",
        "main: set_inner_size 1000x700", "main: set_fullscreen false", "main: show",
        "main: set_focus"}},
      {"off every monitor keeps the created position",
       {1000, 700, 4000, 50, 0, 0, false, true, false, true},
       {kLeftMonitor},
       {"main: set_decorations false", "main: set_inner_size 1000x700", "main: set_fullscreen true",
        "main: show", "main: set_focus"}},
      {"maximised goes to its place before maximising",
       {1000, 700, 100, 50, 20, 10, true, true, true, false},
       {kLeftMonitor},
       {"main: set_decorations true", "main: set_outer_position 20,10",
        "main: set_inner_size 1000x700", "main: maximize", "main: set_fullscreen false",
        "main: show", "main: set_focus"}},
      {"not visible is neither shown nor focused by the restore",
       {1000, 700, 100, 50, 0, 0, false, false, true, false},
       {kLeftMonitor},
       {"main: set_decorations true", "main: set_outer_position 100,50",
        "main: set_inner_size 1000x700", "main: set_fullscreen false", "main: show"}},
      {"across two monitors is placed once per monitor",
       {400, 300, 1800, 50, 0, 0, false, true, true, false},
       {kLeftMonitor, kRightMonitor},
       {"main: set_decorations true", "main: set_outer_position 1800,50",
        "main: set_outer_position 1800,50", "main: set_inner_size 400x300",
        "main: set_fullscreen false", "main: show", "main: set_focus"}},
      {"the right end of a monitor is outside it",
       {400, 300, 1920, 50, 0, 0, false, true, true, false},
       {kLeftMonitor},
       {"main: set_decorations true", "main: set_inner_size 400x300", "main: set_fullscreen false",
        "main: show", "main: set_focus"}},
      {"the left end of a monitor is inside it",
       {400, 300, -400, 50, 0, 0, false, true, true, false},
       {kLeftMonitor},
       {"main: set_decorations true", "main: set_outer_position -400,50",
        "main: set_inner_size 400x300", "main: set_fullscreen false", "main: show",
        "main: set_focus"}},
      {"the right edge wraps as a 32-bit sum",
       {400, 300, 2147483600, 50, 0, 0, false, true, true, false},
       {{{-2147483647 - 1, 0}, {1920, 1080}}},
       {"main: set_decorations true", "main: set_outer_position 2147483600,50",
        "main: set_inner_size 400x300", "main: set_fullscreen false", "main: show",
        "main: set_focus"}},
      {"only the bottom edge on a monitor still touches it",
       {400, 300, 100, -200, 0, 0, false, true, true, false},
       {kLeftMonitor},
       {"main: set_decorations true", "main: set_outer_position 100,-200",
        "main: set_inner_size 400x300", "main: set_fullscreen false", "main: show",
        "main: set_focus"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(file_of({{"main", c.saved}}));
    open_main(c.monitors);
    std::vector<std::string> expected{"create_window main"};
    expected.insert(expected.end(), c.requests.begin(), c.requests.end());
    EXPECT_EQ(test_.backend->log(), expected);
    // Restoring must leave the record exactly as saved, so the restore's own requests do not count
    // as moves or resizes.
    EXPECT_EQ(record(), c.saved);
  }
}

TEST_F(WindowStateTest, MakesARecordFromTheWindowWhenThereIsNoUsableOne) {
  // A default record counts as unusable, one bad record rejects the whole file, and a trailing
  // comma spoils an otherwise good file.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"no file", std::nullopt},
      {"the default record", file_of({{"main", WindowRecord{}}})},
      {"a file with one bad record",
       R"({"other":[1,2,3,4,5,6,true,true,true,true],"main":[1.5,2,3,4,5,6,true,true,true,true]})"},
      {"text after the object",
       file_of({{"main", {1, 2, 3, 4, 5, 6, true, true, true, true}}}) + ","},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    if (text) write_file(*text);
    open_main();
    EXPECT_THAT(test_.backend->log(),
                ::testing::ElementsAre("create_window main", "main: show", "main: set_focus"));
    EXPECT_EQ(record(), kMadeFromWindow);
    // The rejected file yields no records at all, so a well-formed other record is dropped as
    // well.
    EXPECT_FALSE(component_->record("other"));
  }
}

TEST_F(WindowStateTest, AFailedRequestEndsTheRestore) {
  write_file(file_of({{"main", {1000, 700, 100, 50, 0, 0, true, true, true, false}}}));
  open_main();
  test_.backend->fail("main: set_inner_size", "refused");
  test_.backend->clear_log();
  // Restore returns false and sends nothing after the failing size request, so the maximize,
  // fullscreen and show steps are never reached.
  EXPECT_FALSE(component_->restore(*window_));
  EXPECT_THAT(test_.backend->log(),
              ::testing::ElementsAre("main: set_decorations true", "main: set_outer_position 0,0",
                                     "main: set_inner_size 1000x700"));
}

TEST_F(WindowStateTest, FollowsMovesAndResizesOfAPlacedWindowOnly) {
  struct Case {
    const char* what;
    bool minimized;
    bool maximized;
    shell::WindowEvent event;
    WindowRecord expected;
  };
  // A move keeps the old x and y as prev_x and prev_y; moves are ignored while minimised, resizes
  // while minimised or maximised.
  const WindowRecord& made = kMadeFromWindow;
  WindowRecord moved = made;
  moved.prev_x = made.x;
  moved.prev_y = made.y;
  moved.x = 300;
  moved.y = -20;
  WindowRecord resized = made;
  resized.width = 999;
  resized.height = 640;
  const Case cases[] = {
      {"move", false, false, shell::Moved{{300, -20}}, moved},
      {"move while minimised", true, false, shell::Moved{{300, -20}}, made},
      {"move while maximised", false, true, shell::Moved{{300, -20}}, moved},
      {"resize", false, false, shell::Resized{{999, 640}}, resized},
      {"resize while maximised", false, true, shell::Resized{{999, 640}}, made},
      {"resize while minimised", true, false, shell::Resized{{999, 640}}, made},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_main();
    state().minimized = c.minimized;
    state().maximized = c.maximized;
    test_.backend->deliver_event("main", c.event);
    EXPECT_EQ(record(), c.expected);
  }
}

TEST_F(WindowStateTest, AQueryThatFailsCountsAsNotMinimised) {
  open_main();
  // With the minimised query failing the move is still recorded, since the window is taken as not
  // minimised.
  test_.backend->fail("main: is_minimized", "gone");
  test_.backend->deliver_event("main", shell::Moved{{1, 2}});
  EXPECT_EQ(record().x, 1);
}

TEST_F(WindowStateTest, IgnoresTheMovesARestoreCauses) {
  const WindowRecord saved{1000, 700, 100, 50, 7, 8, false, true, true, false};
  write_file(file_of({{"main", saved}}));
  open_main();
  // The listener is attached now; a second restore moves the window again.
  ASSERT_TRUE(component_->restore(*window_));
  EXPECT_EQ(record(), saved);
}

TEST_F(WindowStateTest, RefreshesTheRecordOnACloseRequest) {
  open_main();
  state().outer_position = {500, 400};
  state().inner_size = {1100, 900};
  state().fullscreen = true;
  state().decorated = false;
  test_.backend->deliver_event("main", shell::CloseRequested{});
  // Size, position, fullscreen and decorations come from the window; visible is true for the open
  // window, and prev_x and prev_y keep their values.
  EXPECT_EQ(record(), (WindowRecord{1100, 900, 500, 400, 0, 0, false, true, false, true}));
}

TEST_F(WindowStateTest, WritesTheRefreshedTableAtExit) {
  struct Case {
    const char* what;
    shell::PhysicalSize size_at_exit;
    bool maximized_at_exit;
    WindowRecord written;
  };
  // A zero width or height keeps the record's last size while still taking the new position, and a
  // maximised window keeps the size and position the record held from creation.
  const Case cases[] = {
      {"placed", {1100, 900}, false, {1100, 900, 500, 400, 0, 0, false, true, true, false}},
      {"zero width keeps the last size",
       {0, 900},
       false,
       {1280, 820, 500, 400, 0, 0, false, true, true, false}},
      {"zero height keeps the last size",
       {1100, 0},
       false,
       {1280, 820, 500, 400, 0, 0, false, true, true, false}},
      {"maximised keeps the placed geometry",
       {1920, 1080},
       true,
       {1280, 820, 40, 30, 0, 0, true, true, true, false}},
  };
  // A record for a label never opened is written back unchanged beside the refreshed one.
  const WindowRecord gone{10, 20, 30, 40, 50, 60, true, false, false, true};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(file_of({{"gone", gone}}));
    open_main();
    state().outer_position = {500, 400};
    state().inner_size = c.size_at_exit;
    state().maximized = c.maximized_at_exit;
    component_->on_exit(*test_.app);
    EXPECT_EQ(read_file(), file_of({{"gone", gone}, {"main", c.written}}));
  }
}

TEST_F(WindowStateTest, WritesNothingWhenARefreshFails) {
  const std::string old = file_of({{"main", {1000, 700, 100, 50, 0, 0, false, true, true, false}}});
  write_file(old);
  open_main();
  // A failing query during the exit refresh must leave the file as it was.
  test_.backend->fail("main: is_fullscreen", "gone");
  component_->on_exit(*test_.app);
  EXPECT_EQ(read_file(), old);
}

}  // namespace
}  // namespace telv_desktop_lib
