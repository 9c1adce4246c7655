/*
 * Tests PageRecovery, which decides what a window does when the app's page fails to load or its
 * web process ends. RecordingWindow stands in for the window and writes each request as a short
 * line, and a ManualClock lets a test move time by hand. The fixture drives recovery through
 * failed loads, commits, timer firings, network changes, the user's try-now and program
 * navigations, then compares the recorded lines. Together the tests pin down the retry schedule,
 * which failures recovery takes on, the standing each retry carries, and when recovery leaves the
 * notice to the user.
 */
#include "shell/page_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/memory/manual_clock.h"

namespace telv_desktop_lib::shell {
namespace {

using std::chrono::seconds;

constexpr const char* kApp = "https://app.example.com/company-platform";
constexpr const char* kChat = "https://app.example.com/company-platform/chat";
constexpr const char* kRefused = "Could not connect to app.example.com: Connection refused";

// A Standing records whether the program started a load; a retry of such a load is recorded with
// "as the program".
const FrameInitiative::Standing kProgram{true};
const FrameInitiative::Standing kPage{false};

// Writes down what the recovery asks of the window, one line each.
class RecordingWindow : public RecoveryWindow {
 public:
  void show_notice(const std::string& html) override {
    notices.push_back(html);
    asked.push_back("notice");
  }
  void try_again(const std::string& address, const FrameInitiative::Standing& standing) override {
    asked.push_back("try " + address + (standing.program ? " as the program" : ""));
  }
  void load_as_program(const std::string& address) override { asked.push_back("load " + address); }
  // Keeps the delay so time_passes can advance the clock by it, and records it in whole seconds,
  // so a 600 ms delay shows as "timer 0".
  void start_timer(Clock::Duration delay) override {
    timer = delay;
    asked.push_back("timer " + std::to_string(std::chrono::duration_cast<seconds>(delay).count()));
  }
  // Stopping writes no line; tests see it only as an empty timer.
  void stop_timer() override { timer.reset(); }
  void log(const std::string& line) override { logged.push_back(line); }

  // What was asked since the last call.
  std::vector<std::string> take() { return std::exchange(asked, {}); }

  std::vector<std::string> asked;
  std::vector<std::string> notices;
  std::vector<std::string> logged;
  std::optional<Clock::Duration> timer;
};

class PageRecoveryTest : public ::testing::Test {
 protected:
  // The defaults describe the common case: a network failure of a program-started load with no
  // form body. The result says whether recovery took the failure on.
  bool fail(const std::string& address, LoadFailure failure = LoadFailure::kNetwork,
            const FrameInitiative::Standing& standing = kProgram, bool body = false) {
    return recovery.on_load_failed(address, failure, kRefused, standing, body);
  }
  void commit(const std::string& address) {
    // value() is taken without a check, so only valid addresses may be committed here.
    recovery.on_committed(web::parse_url(address).value());
  }
  // The notice is shown, as the engine reports its document.
  void notice_shown() { commit(PageRecovery::notice_address()); }
  // The timer fires once its time has come.
  void time_passes() {
    // The clock moves by exactly the delay that was asked for, so recovery finds its time has
    // come. The timer is reset before on_timer so that any new start_timer call during it is seen.
    ASSERT_TRUE(window.timer.has_value()) << "no timer is running";
    clock.advance(*window.timer);
    window.timer.reset();
    recovery.on_timer();
  }

  RecordingWindow window;
  memory::ManualClock clock;
  // window and clock are declared before recovery, so they are already built when recovery is
  // constructed with them.
  PageRecovery recovery{window, clock, kApp};
};

// delay_after takes the number of failed tries and gives 2^n seconds, capped at 60. For example, 5
// failures give 32 s, and 6 would give 64 but are held to 60.
TEST(PageRecoverySchedule, DoublesFromOneSecondAndStaysAtAMinute) {
  const std::pair<std::size_t, long> cases[] = {{0, 1},  {1, 2},  {2, 4},  {3, 8},   {4, 16},
                                                {5, 32}, {6, 60}, {7, 60}, {500, 60}};
  for (const auto& [failed, wait] : cases) {
    EXPECT_EQ(PageRecovery::delay_after(failed), seconds(wait)) << failed << " tries failed";
  }
}

// The first failure asks for a 1 s timer before the notice. Each timed try that fails again takes
// the next step, so eight retries wait 2, 4, 8, 16 and 32 s and then stay at 60. The last notice
// says one minute.
TEST_F(PageRecoveryTest, EachFailedTryWaitsLongerUpToAMinute) {
  EXPECT_TRUE(fail(kApp));
  notice_shown();
  EXPECT_EQ(window.take(), (std::vector<std::string>{"timer 1", "notice"}));
  std::vector<std::string> waits;
  for (int i = 0; i < 8; ++i) {
    time_passes();
    EXPECT_EQ(window.take(),
              std::vector<std::string>{std::string("try ") + kApp + " as the program"});
    // The try fails as the load did; the notice comes back with the next wait.
    EXPECT_TRUE(fail(kApp, LoadFailure::kNetwork, kProgram));
    notice_shown();
    const std::vector<std::string> asked = window.take();
    ASSERT_FALSE(asked.empty());
    waits.push_back(asked.front());
  }
  EXPECT_EQ(waits, (std::vector<std::string>{"timer 2", "timer 4", "timer 8", "timer 16",
                                             "timer 32", "timer 60", "timer 60", "timer 60"}));
  EXPECT_NE(window.notices.back().find("tries again in 1 minute"), std::string::npos);
}

// A timer that fires 400 ms into a 1 s wait tries nothing and asks for a new timer for the
// remaining 600 ms.
TEST_F(PageRecoveryTest, ATimerThatFiresEarlyWaitsForTheRest) {
  fail(kApp);
  window.take();
  clock.advance(std::chrono::milliseconds(400));
  recovery.on_timer();
  EXPECT_EQ(window.take(), std::vector<std::string>{"timer 0"});
  EXPECT_EQ(window.timer, std::chrono::milliseconds(600));
  time_passes();
  EXPECT_EQ(window.take(),
            std::vector<std::string>{std::string("try ") + kApp + " as the program"});
}

// Losing the network asks for nothing. Regaining it during a wait tries at once, stops the timer,
// and keeps the page standing of the failed load.
TEST_F(PageRecoveryTest, TheNetworkComingBackTriesAtOnceWhileItWaits) {
  fail(kApp, LoadFailure::kNetwork, kPage);
  notice_shown();
  window.take();
  recovery.on_network_changed(false);
  EXPECT_TRUE(window.take().empty());
  recovery.on_network_changed(true);
  EXPECT_EQ(window.take(), std::vector<std::string>{std::string("try ") + kApp});
  EXPECT_FALSE(window.timer.has_value());
  // A try is under way: neither another change nor the user starts a second one.
  recovery.on_network_changed(true);
  recovery.on_try_now();
  EXPECT_TRUE(window.take().empty());
  EXPECT_TRUE(recovery.shows_notice());
}

// A timed try that fails for another reason returns false and ends the schedule. No timer runs,
// network changes and timer firings do nothing, and only try-now tries again, still as the
// program.
TEST_F(PageRecoveryTest, ATryRefusedOtherwiseLeavesTheNoticeToTheUser) {
  fail(kApp);
  notice_shown();
  time_passes();
  window.take();
  // Its redirect to another origin, say, went to the browser.
  EXPECT_FALSE(fail(kApp, LoadFailure::kOther));
  EXPECT_TRUE(recovery.shows_notice());
  EXPECT_FALSE(window.timer.has_value());
  recovery.on_network_changed(true);
  recovery.on_timer();
  EXPECT_TRUE(window.take().empty());
  recovery.on_try_now();
  EXPECT_EQ(window.take(),
            std::vector<std::string>{std::string("try ") + kApp + " as the program"});
}

// Committing the app's own address ends recovery, whether the page came from a timed try or
// appeared while the notice waited. After that every event is ignored, and the next failure starts
// again at 1 s.
TEST_F(PageRecoveryTest, OnceTheAppIsShownNothingRuns) {
  // Shown by a try, and shown while the notice waited.
  for (bool tried : {true, false}) {
    fail(kApp);
    notice_shown();
    if (tried) time_passes();
    commit(kApp);
    window.take();
    EXPECT_FALSE(window.timer.has_value()) << tried;
    recovery.on_network_changed(true);
    recovery.on_timer();
    recovery.on_try_now();
    EXPECT_TRUE(window.take().empty()) << tried;
    EXPECT_FALSE(recovery.shows_notice()) << tried;
    // The next outage starts the schedule afresh.
    fail(kApp);
    EXPECT_EQ(window.take(), (std::vector<std::string>{"timer 1", "notice"})) << tried;
    commit(kApp);
  }
}

// A failed load that carried a body is never retried on its own. No timer starts, the notice says
// the form is not sent again, and network or timer events do nothing; only try-now loads it again,
// with the page's standing.
TEST_F(PageRecoveryTest, AFormsLoadIsTriedOnlyWhenTheUserAsks) {
  EXPECT_TRUE(fail(kChat, LoadFailure::kNetwork, kPage, true));
  notice_shown();
  ASSERT_EQ(window.take(), std::vector<std::string>{"notice"});
  EXPECT_FALSE(window.timer.has_value());
  EXPECT_NE(window.notices.back().find("not sent again"), std::string::npos);
  recovery.on_network_changed(true);
  recovery.on_timer();
  EXPECT_TRUE(window.take().empty());
  recovery.on_try_now();
  EXPECT_EQ(window.take(), std::vector<std::string>{std::string("try ") + kChat});
}

// Try-now tries at once and stops the running timer.
TEST_F(PageRecoveryTest, TryNowTriesAtOnceWithTheStandingOfTheLoadThatFailed) {
  for (const auto& standing : {kProgram, kPage}) {
    fail(kChat, LoadFailure::kNetwork, standing);
    notice_shown();
    window.take();
    recovery.on_try_now();
    EXPECT_EQ(window.take(), std::vector<std::string>{std::string("try ") + kChat +
                                                      (standing.program ? " as the program" : "")});
    EXPECT_FALSE(window.timer.has_value());
    // The try of a page's load, failing, keeps standing as the page's.
    fail(kChat, LoadFailure::kNetwork, kProgram);
    window.take();
    // The failure after try-now starts a new wait, so time_passes finds a timer.
    time_passes();
    EXPECT_EQ(window.take(), std::vector<std::string>{std::string("try ") + kChat +
                                                      (standing.program ? " as the program" : "")});
    // Committing the chat page ends this outage, so the next standing starts from a clean state.
    commit(kChat);
  }
}

// Recovery takes on only network failures at the app's origin. Any other failure, another origin
// or another scheme returns false, asks for nothing and logs nothing.
TEST_F(PageRecoveryTest, WhatIsNotTheAppOutOfReachIsLeftToTheEngine) {
  struct Case {
    const char* name;
    const char* address;
    LoadFailure failure;
  };
  const Case cases[] = {
      {"a cancelled load, a download or a policy's refusal", kApp, LoadFailure::kOther},
      {"another origin out of reach", "https://other.example/page", LoadFailure::kNetwork},
      {"the app's host under another scheme", "http://app.example.com/company-platform",
       LoadFailure::kNetwork},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(fail(c.address, c.failure)) << c.name;
    EXPECT_TRUE(window.take().empty()) << c.name;
    EXPECT_TRUE(window.logged.empty()) << c.name;
  }
}

// Only the first failure of an outage is logged, with the address and the engine's text. Retries
// add no line.
TEST_F(PageRecoveryTest, OneLineForEachOutage) {
  fail(kApp);
  notice_shown();
  for (int i = 0; i < 3; ++i) {
    time_passes();
    fail(kApp);
    notice_shown();
  }
  // The program's own navigation elsewhere, failing as well, is the same outage.
  recovery.on_program_navigation();
  fail(kChat);
  notice_shown();
  EXPECT_EQ(window.logged, std::vector<std::string>{std::string("could not reach the app at ") +
                                                    kApp + ": " + kRefused});
  // The timed try succeeds on the chat page and ends the outage, so the next failure logs a second
  // line.
  time_passes();
  commit(kChat);
  fail(kApp);
  EXPECT_EQ(window.logged.size(), 2u);
}

// A program navigation stops the timer and clears the notice, so later timer firings and network
// changes find nothing to try.
TEST_F(PageRecoveryTest, AProgramNavigationDropsThePendingTry) {
  fail(kApp);
  notice_shown();
  window.take();
  recovery.on_program_navigation();
  EXPECT_FALSE(window.timer.has_value());
  EXPECT_FALSE(recovery.shows_notice());
  clock.advance(seconds(5));
  recovery.on_timer();
  recovery.on_network_changed(true);
  EXPECT_TRUE(window.take().empty());
  // Its own failure starts the schedule afresh.
  fail(kChat);
  EXPECT_EQ(window.take(), (std::vector<std::string>{"timer 1", "notice"}));
}

TEST_F(PageRecoveryTest, AnEndedPageIsLoadedAgainUntilItKeepsEnding) {
  // Before any page of the app was shown, the app's address is the program's own load.
  recovery.on_process_ended(ProcessEnd::kCrashed);
  EXPECT_EQ(window.take(), std::vector<std::string>{std::string("load ") + kApp});
  commit(kChat);
  // After 61 s the first end lies more than a minute back, so the next end counts as the first in
  // its minute.
  clock.advance(seconds(61));
  recovery.on_process_ended(ProcessEnd::kCrashed);
  // After a commit, an ended process tries the last committed page with the page's standing, not
  // the app's address.
  EXPECT_EQ(window.take(), std::vector<std::string>{std::string("try ") + kChat});
  clock.advance(seconds(30));
  recovery.on_process_ended(ProcessEnd::kExceededMemoryLimit);
  EXPECT_EQ(window.take(), std::vector<std::string>{std::string("try ") + kChat});
  // The ends at 61, 91 and 120 s lie within 59 s of each other, so the next one is the third
  // within a minute.
  clock.advance(seconds(29));
  // The third end within a minute: the window says so and loads nothing.
  recovery.on_process_ended(ProcessEnd::kCrashed);
  notice_shown();
  ASSERT_EQ(window.take(), std::vector<std::string>{"notice"});
  EXPECT_NE(window.notices.back().find("keeps ending"), std::string::npos);
  // The keeps-ending notice starts no timer and ignores the network; only try-now loads the page
  // again.
  EXPECT_FALSE(window.timer.has_value());
  recovery.on_network_changed(true);
  EXPECT_TRUE(window.take().empty());
  recovery.on_try_now();
  EXPECT_EQ(window.take(), std::vector<std::string>{std::string("try ") + kChat});
}

// Each end reason writes its own log line. The clock moves 60 s between cases, so no three ends
// fall within a minute.
TEST_F(PageRecoveryTest, AnEndedPageDropsThePendingTryAndSaysWhy) {
  const std::pair<ProcessEnd, const char*> cases[] = {
      {ProcessEnd::kCrashed, "could not keep the app's page: its web process crashed"},
      {ProcessEnd::kExceededMemoryLimit,
       "could not keep the app's page: its web process exceeded its memory limit"},
      {ProcessEnd::kEndedByProgram,
       "could not keep the app's page: its web process was ended by the program"},
  };
  commit(kApp);
  for (const auto& [reason, line] : cases) {
    fail(kChat);
    notice_shown();
    window.take();
    window.logged.clear();
    recovery.on_process_ended(reason);
    EXPECT_EQ(window.logged, std::vector<std::string>{line});
    // The retry goes to the committed app address, not to the chat page whose load failed, and it
    // carries the page's standing.
    EXPECT_EQ(window.take(), std::vector<std::string>{std::string("try ") + kApp});
    EXPECT_FALSE(window.timer.has_value());
    clock.advance(seconds(60));
  }
}

}  // namespace
}  // namespace telv_desktop_lib::shell
