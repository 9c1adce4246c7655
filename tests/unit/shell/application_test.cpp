/*
 * Tests the shell's Application and Builder against an in-memory backend that build_test_app and
 * make_test_app wire in, with an optional callback that prepares the backend before the build. The
 * builder sets up components in the order added and fails before the display opens if any setup
 * fails. A running app then calls the setup hook, the window hooks, the exit hooks and the
 * cleanups in a fixed order. Tests end run() from work handed to the backend's then, and check
 * threads: events run on the emitting thread, post_and_wait runs on the UI thread, and window
 * requests from other threads wait in a queue.
 */
#include "shell/application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "desktop/app_url.h"
#include "shell/test_app.h"

namespace telv_desktop_lib::shell {
namespace {

using testing::build_test_app;
using ::testing::ElementsAre;
using testing::make_test_app;

// Records its hooks in a log shared by the test.
class RecordingComponent : public Component {
 public:
  // A default Status is success; passing an error makes this component's setup fail with it, which
  // is how the builder tests stop the chain.
  RecordingComponent(std::string name, std::vector<std::string>& log, Status setup = {})
      : name_(std::move(name)), log_(log), setup_(std::move(setup)) {}

  std::string_view name() const override { return name_; }
  // The hook logs before it returns, so a failing component still shows up in the log: "two setup"
  // appears even though "two" ends the build.
  Status setup(Application&) override {
    log_.push_back(name_ + " setup");
    return setup_;
  }
  void on_window_created(Application&, Window& window) override {
    log_.push_back(name_ + " window " + window.label());
  }
  void on_exit(Application&) override { log_.push_back(name_ + " exit"); }

 private:
  std::string name_;
  // Held by reference, so the test's vector must outlive the component; each test declares it
  // before the app for that reason.
  std::vector<std::string>& log_;
  Status setup_;
};

// Only the label changes between windows; it is what the duplicate check, the backend's log
// entries and window lookups key on.
WindowOptions options(std::string label) {
  WindowOptions s;
  s.label = std::move(label);
  s.url = "https://app.example.com/";
  return s;
}

// "three" never gets its setup because "two" returned "no bus", and that error message reaches the
// caller unchanged.
TEST(Builder, SetsUpComponentsInOrderAndStopsAtTheFirstFailure) {
  std::vector<std::string> log;
  Result<testing::TestApp> built = build_test_app([&](Builder& builder) {
    builder.add_component(std::make_unique<RecordingComponent>("one", log))
        .add_component(std::make_unique<RecordingComponent>("two", log, make_error("no bus")))
        .add_component(std::make_unique<RecordingComponent>("three", log));
  });
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message, "no bus");
  EXPECT_THAT(log, ElementsAre("one setup", "two setup"));
}

TEST(Builder, FailsWhenTheEventLoopCannotBeCreated) {
  // The second callback arms the backend before the build; a failure planted at "init" makes the
  // event loop's creation fail, and its message becomes the build's error.
  Result<testing::TestApp> built = build_test_app(
      {}, [](memory::MemoryBackend& backend) { backend.fail("init", "no display"); });
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message, "no display");
}

TEST(Builder, SetsUpEveryComponentBeforeItOpensTheDisplay) {
  std::vector<std::string> log;
  Result<testing::TestApp> built = build_test_app(
      [&](Builder& builder) {
        builder.add_component(std::make_unique<RecordingComponent>("one", log))
            .add_component(std::make_unique<RecordingComponent>("two", log));
      },
      [](memory::MemoryBackend& backend) {
        // The display is opened only after the components' setups, so both still appear in the log
        // although the build fails.
        backend.fail("open_display", "cannot open the display");
      });
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message, "cannot open the display");
  EXPECT_THAT(log, ElementsAre("one setup", "two setup"));
}

// Component setups run at build. run() then calls the builder's setup hook, then each component's
// window hook in order when the hook creates "main". On exit it calls every component's on_exit
// before the cleanups registered with add_cleanup.
TEST(Application, RunsSetupOnceThenTheExitHooksThenTheCleanUp) {
  std::vector<std::string> log;
  testing::TestApp test = make_test_app([&](Builder& builder) {
    builder.add_component(std::make_unique<RecordingComponent>("one", log))
        .add_component(std::make_unique<RecordingComponent>("two", log))
        .set_setup([&](Application& app) {
          log.push_back("setup");
          app.add_cleanup([&] { log.push_back("cleanup"); });
          // A failed create_window turns into a setup error here; the Result's success is tested
          // through its conversion to bool.
          return app.create_window(options("main")) ? Status{} : make_error("no window");
        });
  });
  // run() returns the code given to exit, so 7 shows that the exit came from this callback.
  test.backend->then([&] { test.app->exit(7); });

  EXPECT_EQ(test.app->run(), 7);
  EXPECT_THAT(log, ElementsAre("one setup", "two setup", "setup", "one window main",
                               "two window main", "one exit", "two exit", "cleanup"));
}

// A relaunch leaves the links of these out: a sign-in link carries a one-time code.
TEST(Builder, TellsTheBackendTheProgramsLinkSchemes) {
  testing::TestApp test = make_test_app();
  // The backend receives exactly one scheme, "telv", in its configuration.
  EXPECT_THAT(test.backend->config().link_schemes, ElementsAre("telv"));
}

TEST(Application, RestartFromAnotherThreadEndsTheLoopAndRelaunches) {
  testing::TestApp test = make_test_app();
  std::thread restarter;
  // The restart is made from a second thread started while the loop runs; run() still returns 0
  // and the backend counts one relaunch.
  test.backend->then([&] { restarter = std::thread([&] { test.app->restart(); }); });
  EXPECT_EQ(test.app->run(), 0);
  EXPECT_EQ(test.backend->relaunches(), 1);
  restarter.detach();  // parked until the process ends
}

// The window-state file is written on exit: a restart must let it be.
TEST(ApplicationDeathTest, RestartOnTheUiThreadStillDeliversTheExit) {
  // Writes to stderr so the death test, which checks the child process's output, can see that
  // on_exit ran before the process ended.
  struct ExitWitness : Component {
    std::string_view name() const override { return "witness"; }
    void on_exit(Application&) override { std::fputs("exit heard\n", stderr); }
  };
  testing::TestApp test = make_test_app(
      [](Builder& builder) { builder.add_component(std::make_unique<ExitWitness>()); });
  // On the UI thread, restart ends the process with code 0, and the exit hook's line is all that
  // stderr holds.
  EXPECT_EXIT(test.app->restart(), ::testing::ExitedWithCode(0), "^exit heard\n$");
}

TEST(ApplicationDeathTest, AFailedSetupStopsTheProgram) {
  testing::TestApp test = make_test_app([](Builder& builder) {
    // The fatal message wraps the setup hook's error in two prefixes and ends with the hook's own
    // "no window".
    builder.set_setup([](Application&) { return Status(make_error("no window")); });
  });
  EXPECT_DEATH(test.app->run(),
               "^Failed to setup app: error encountered during setup hook: no window\n$");
}

TEST(Application, KeepsOneStateValuePerType) {
  testing::TestApp test = make_test_app();
  // try_state gives a null pointer for a type never managed. manage_state keeps the first value
  // and returns false for a second one of the same type, so state<int>() stays 1.
  EXPECT_EQ(test.app->try_state<AppUrl>(), nullptr);
  EXPECT_TRUE(test.app->manage_state<int>(1));
  EXPECT_FALSE(test.app->manage_state<int>(2));
  EXPECT_EQ(test.app->state<int>(), 1);
}

TEST(ApplicationDeathTest, AMissingStateStopsNamingTheType) {
  testing::TestApp test = make_test_app();
  // state<T>() on an unmanaged type stops the process with a message naming the fully qualified
  // type.
  EXPECT_DEATH(test.app->state<AppUrl>(),
               "^state not managed for type telv_desktop_lib::AppUrl\n$");
}

TEST(Application, DeliversEventsAtOnceOnTheEmittingThread) {
  testing::TestApp test = make_test_app();
  std::vector<std::string> heard;
  std::thread::id listener_thread;
  // Both "ping" listeners run in the order added; the "other" listener hears nothing.
  test.app->listen("ping", [&](const Event& e) { heard.push_back("first " + e.payload); });
  test.app->listen("ping", [&](const Event& e) {
    heard.push_back("second " + e.payload);
    listener_thread = std::this_thread::get_id();
  });
  test.app->listen("other", [&](const Event& e) { heard.push_back("other " + e.payload); });

  std::thread::id emitter;
  std::thread([&] {
    emitter = std::this_thread::get_id();
    test.app->emit("ping", "[1]");
  }).join();
  EXPECT_THAT(heard, ElementsAre("first [1]", "second [1]"));
  EXPECT_EQ(listener_thread, emitter);
}

TEST(Application, PostAndWaitRunsOnTheUiThreadAndFailsOnceTheLoopHasEnded) {
  testing::TestApp test = make_test_app();
  // The test thread calls run(), so its id is the UI thread's id.
  const std::thread::id ui = std::this_thread::get_id();
  // Starts as an error so that a call that never happened fails the checks.
  Result<bool> on_ui = make_error("not run");
  std::thread caller;
  test.backend->then([&] {
    caller = std::thread([&] {
      on_ui = test.app->post_and_wait([&] { return std::this_thread::get_id() == ui; });
      // The exit comes from the worker after the wait returns, ending run() with 0.
      test.app->exit(0);
    });
  });
  EXPECT_EQ(test.app->run(), 0);
  caller.join();
  ASSERT_TRUE(on_ui);
  EXPECT_TRUE(*on_ui);

  Result<int> late = make_error("not run");
  // Once run() has returned, post_and_wait fails at once with kLoopEndedError instead of waiting
  // for a loop that is gone.
  std::thread([&] { late = test.app->post_and_wait([] { return 1; }); }).join();
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message, kLoopEndedError);
}

TEST(Window, QueuesRequestsFromOtherThreadsInOrder) {
  testing::TestApp test = make_test_app();
  std::shared_ptr<Window> window = test.app->create_window(options("main")).value();
  // Drops the creation and show entries so only the queued requests remain.
  test.backend->clear_log();

  std::thread([&] {
    // Each call returns true from another thread although nothing has reached the backend yet; the
    // log stays empty until run_posted runs the queue in call order.
    EXPECT_TRUE(window->unminimize());
    EXPECT_TRUE(window->show());
    EXPECT_TRUE(window->set_focus());
  }).join();
  EXPECT_TRUE(test.backend->log().empty());
  test.backend->run_posted();
  EXPECT_THAT(test.backend->log(),
              ElementsAre("main: unminimize", "main: show", "main: set_focus"));
}

TEST(Application, CreatesWindowsUnderUniqueLabelsAndShowsThemAfterTheHooks) {
  std::vector<std::string> log;
  testing::TestApp test = make_test_app([&](Builder& builder) {
    builder.add_component(std::make_unique<RecordingComponent>("one", log));
  });
  // The failure is keyed to the creation of "broken", so "main" is created normally.
  test.backend->fail("create_window broken", "no webview");

  ASSERT_TRUE(test.app->create_window(options("main")));
  // The window is shown after the creation hooks, even though run() is never called.
  EXPECT_TRUE(test.backend->window("main").visible);
  EXPECT_THAT(test.backend->log(), ElementsAre("create_window main", "main: show"));

  Result<std::shared_ptr<Window>> again = test.app->create_window(options("main"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "a window labelled main already exists");

  Result<std::shared_ptr<Window>> broken = test.app->create_window(options("broken"));
  ASSERT_FALSE(broken);
  // A backend failure passes its message through, leaves no window under that label and calls no
  // window hook, so the log holds only "main".
  EXPECT_EQ(broken.error().message, "no webview");
  EXPECT_EQ(test.app->webview_window("broken"), nullptr);
  EXPECT_THAT(log, ElementsAre("one setup", "one window main"));
}

TEST(Application, ClosesAWindowUnlessAHandlerVetoesTheRequest) {
  testing::TestApp test = make_test_app([](Builder& builder) {
    builder.add_window_event_handler([](Window& window, WindowEvent& event) {
      // Only a CloseRequested on "kept" is vetoed; the other window closes in the backend and the
      // app forgets it.
      auto* close = std::get_if<CloseRequested>(&event);
      if (close && window.label() == "kept") close->prevent_close();
    });
  });
  ASSERT_TRUE(test.app->create_window(options("kept")));
  ASSERT_TRUE(test.app->create_window(options("other")));

  for (const char* label : {"kept", "other"}) test.backend->deliver_event(label, CloseRequested{});
  EXPECT_FALSE(test.backend->window("kept").closed);
  EXPECT_NE(test.app->webview_window("kept"), nullptr);
  EXPECT_TRUE(test.backend->window("other").closed);
  EXPECT_EQ(test.app->webview_window("other"), nullptr);
}

}  // namespace
}  // namespace telv_desktop_lib::shell
