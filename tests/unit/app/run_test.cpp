/*
 * Tests for start, which assembles the platform components into an application, runs the backend's
 * loop and returns its exit code, or ends the process on a bad URL, a failed description or a
 * failed setup. The test components log their names into a vector, or print to standard error when
 * given none, so death tests can match what a child process wrote. When state_file is set, each
 * announcing component overwrites the window-state file with a width that encodes its own setup
 * position. The width the main window receives then shows when the window-state component read the
 * file. state_file is global and must be reset at the end of the test that sets it.
 */
#include "app/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "desktop/text_file.h"
#include "desktop/window_state_file.h"
#include "shell/deep_links.h"
#include "shell/memory/memory_backend.h"
#include "shell/memory/memory_notifications.h"
#include "shell/notification_component.h"
#include "shell/test_app.h"
#include "support/stop.h"
#include "support/temp_dir.h"

namespace telv_desktop_lib {
namespace {

using ::testing::ElementsAre;

// The URL the fake backend's main window is expected to end up on.
constexpr const char* kAppUrlText = "https://app.example.com/company-platform";

// The window-state file's path when a test follows when that component reads
// it: each announcing component writes a record there whose width tells
// who wrote last, and the main window is given the width that was read.
std::optional<std::filesystem::path> state_file;

// Widths follow setup order, from single-instance at 901 to updater at 905; a name not in the list
// gives 906, because find returns the end.
std::uint32_t width_marking(std::string_view component) {
  const std::string_view order[] = {"single-instance", "deep-link", "notification", "opener",
                                    "updater"};
  return 901 + static_cast<std::uint32_t>(std::find(std::begin(order), std::end(order), component) -
                                          std::begin(order));
}

// Writes a line to standard error when set up, so a death test can see
// whether it ever was; the single instance may hand the launch over instead.
// An inner component, when given, is set up behind it.
class AnnouncingComponent : public shell::Component {
 public:
  AnnouncingComponent(std::string name, std::vector<std::string>* log, Status result = {},
                      bool hand_over = false, std::unique_ptr<shell::Component> inner = nullptr)
      : name_(std::move(name)),
        log_(log),
        result_(std::move(result)),
        hand_over_(hand_over),
        inner_(std::move(inner)) {}
  std::string_view name() const override { return name_; }
  Status setup(shell::Application& app) override {
    // Leaving with code 0 before writing anything stands for handing the launch to a running
    // instance, so the death test expects empty standard error.
    if (hand_over_) leave_process(0);
    // The inner component's status is dropped; only result_ is returned.
    if (inner_) (void)inner_->setup(app);
    if (state_file) {
      // Each write replaces the whole file with one "main" record, so only the latest writer's
      // width survives.
      const WindowRecord marked{.width = width_marking(name_), .height = 700};
      EXPECT_TRUE(replace_file(*state_file, serialize_window_state({{"main", marked}})));
    }
    if (log_) {
      log_->push_back(name_);
    } else {
      std::fprintf(stderr, "set up %s\n", name_.c_str());
    }
    return result_;
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
  Status result_;
  bool hand_over_;
  std::unique_ptr<shell::Component> inner_;
};

// The real notification component on the in-memory server, announced like
// the others: setup relies on its state.
class AnnouncingNotifications : public shell::Component {
 public:
  explicit AnnouncingNotifications(std::vector<std::string>* log)
      : announce_("notification", log),
        inner_(std::make_unique<shell::memory::MemoryNotifications>()) {}
  std::string_view name() const override { return inner_.name(); }
  Status setup(shell::Application& app) override {
    // The announcement runs first, so the name is logged and the state file written before the
    // real notification setup runs.
    if (Status announced = announce_.setup(app); !announced) return announced;
    return inner_.setup(app);
  }

 private:
  AnnouncingComponent announce_;
  shell::NotificationComponent inner_;
};

// Components that log into `log`, or announce themselves on standard error
// when `log` is null.
PlatformComponents components(std::vector<std::string>* log, bool hand_over = false,
                              Status updater_result = {}) {
  // make returns a factory, and each call of that factory builds a fresh component; log is
  // captured by value as a pointer.
  auto make = [log](const char* name, Status result = {}) {
    return [=]() -> std::unique_ptr<shell::Component> {
      return std::make_unique<AnnouncingComponent>(name, log, result);
    };
  };
  return PlatformComponents{
      .single_instance = [=](shell::SecondInstanceCallback) -> std::unique_ptr<shell::Component> {
        return std::make_unique<AnnouncingComponent>("single-instance", log, Status{}, hand_over);
      },
      .deep_links = [=]() -> std::unique_ptr<shell::Component> {
        // The deep-link announcer wraps a real DeepLinkComponent with no arguments and sets it up
        // before logging.
        return std::make_unique<AnnouncingComponent>(
            "deep-link", log, Status{}, false,
            std::make_unique<shell::DeepLinkComponent>(std::vector<std::string>{}));
      },
      .notifications = [log]() -> std::unique_ptr<shell::Component> {
        return std::make_unique<AnnouncingNotifications>(log);
      },
      .opener = make("opener"),
      .updater = make("updater", updater_result),
  };
}

StartInputs inputs(const char* url, std::unique_ptr<shell::Backend> backend,
                   PlatformComponents platform, DescriptionBuilder build = {},
                   std::optional<std::filesystem::path> config = std::nullopt) {
  // Without a builder, the shared test description is used.
  if (!build) build = [] { return Result<AppDescription>(testing::test_description()); };
  return StartInputs{url, std::move(backend), std::move(platform), std::move(build),
                     std::move(config)};
}

TEST(Start, AssemblesInOrderRunsTheLoopAndGivesBackItsExitCode) {
  testing::TempDir config;
  // The file the window-state component reads from and writes to under the temporary config
  // directory.
  state_file = config.path() / "io.telv.desktop" / ".window-state.json";
  std::vector<std::string> log;
  auto backend = std::make_unique<shell::memory::MemoryBackend>();
  shell::memory::MemoryBackend& memory = *backend;
  bool navigated = false;
  std::uint32_t restored_width = 0;
  // The callback records what the main window shows, then ends the loop with code 3, which start
  // must return.
  memory.then([&] {
    navigated = memory.has_window("main") && memory.window("main").url == kAppUrlText;
    if (memory.has_window("main")) restored_width = memory.window("main").inner_size.width;
    memory.quit_loop(3);
  });

  const int code =
      start(inputs(kAppUrlText, std::move(backend), components(&log), {}, config.path()));
  // Reset before any expectation, so that a failed ASSERT cannot leave later tests writing into
  // this file.
  state_file.reset();

  EXPECT_EQ(code, 3);
  EXPECT_THAT(log,
              ElementsAre("single-instance", "deep-link", "notification", "opener", "updater"));
  // The window-state component read its file after the opener and before the updater.
  EXPECT_EQ(restored_width, width_marking("opener"));
  EXPECT_TRUE(navigated);
  Result<std::string> written =
      read_text_file(config.path() / "io.telv.desktop" / ".window-state.json");
  ASSERT_TRUE(written);
  std::optional<WindowStateTable> table = parse_window_state(*written);
  ASSERT_TRUE(table);
  // After the loop the file holds a "main" record again, written back with the window's state.
  EXPECT_EQ(table->count("main"), 1u);
}

TEST(StartDeathTest, AHandOverInTheFirstComponentEndsTheLaunchBeforeTheRest) {
  // "^$" demands empty standard error, so no component after the single instance may have been set
  // up.
  EXPECT_EXIT(start(inputs(kAppUrlText, std::make_unique<shell::memory::MemoryBackend>(),
                           components(nullptr, true))),
              ::testing::ExitedWithCode(0), "^$");
}

TEST(StartDeathTest, StopsOnAnAppUrlThatDoesNotParse) {
  // The regular expression requires exactly one line naming the variable, followed by a reason.
  EXPECT_DEATH(start(inputs("not a url", std::make_unique<shell::memory::MemoryBackend>(),
                            components(nullptr))),
               "^TELV_APP_URL is not a valid URL: [^\n]+\n$");
}

TEST(StartDeathTest, ExitsWith101WhenTheDescriptionCannotBeBuilt) {
  // A builder failure ends the process with code 101 and the builder's message appended.
  DescriptionBuilder failing = [] { return Result<AppDescription>(make_error("broken")); };
  EXPECT_EXIT(start(inputs(kAppUrlText, std::make_unique<shell::memory::MemoryBackend>(),
                           components(nullptr), failing)),
              ::testing::ExitedWithCode(101),
              "^failed to create the generated application description: broken\n$");
}

TEST(StartDeathTest, StopsWhenAComponentFailsToSetUp) {
  std::vector<std::string> log;
  // The updater, set up last, fails; its message is printed with the "error while building telv:"
  // prefix.
  EXPECT_DEATH(start(inputs(kAppUrlText, std::make_unique<shell::memory::MemoryBackend>(),
                            components(&log, false, make_error("no updater")))),
               "^error while building telv: no updater\n$");
}

}  // namespace
}  // namespace telv_desktop_lib
