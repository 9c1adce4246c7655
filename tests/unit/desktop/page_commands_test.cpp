#include "desktop/page_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "desktop/desktop_app.h"
#include "desktop/tray_state.h"
#include "shell/memory/memory_backend.h"
#include "shell/page_json.h"
#include "shell/test_app.h"
#include "update/updates.h"

namespace telv_desktop_lib {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;

// A running setup: the window "main", the states and the tray icon.
class PageCommands : public ::testing::Test {
 protected:
  void SetUp() override { test_ = testing::make_desktop_app().test; }

  // Hands the call to the handler; "unhandled" when it leaves it.
  Result<json> call(const std::string& name, json args) {
    std::optional<Result<json>> answer;
    shell::CommandCall command(name, std::move(args), "main",
                               [&](Result<json> result) { answer.emplace(std::move(result)); });
    if (!handle_page_command(*test_.app, command)) return make_error("unhandled");
    if (!answer) return make_error("no answer");
    return std::move(*answer);
  }

  std::string rejection(const std::string& name, json args) {
    Result<json> answer = call(name, std::move(args));
    return answer ? "resolved " + answer->dump() : answer.error().message;
  }

  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const std::string& line : test_.notifications->log()) {
      if (line.starts_with("show ")) out.push_back(line);
    }
    return out;
  }

  std::size_t menus_set() const {
    const auto& log = test_.backend->log();
    return std::count_if(log.begin(), log.end(), [](const std::string& line) {
      return line.starts_with("tray main: set_menu");
    });
  }

  testing::TestApp test_;
};

TEST_F(PageCommands, TakesOnlyTheFiveNamesExactly) {
  for (const char* name : {"Notify", "set_badge ", "", "setBadge", "plugin:notification|notify"}) {
    EXPECT_EQ(rejection(name, json::object()), "unhandled") << name;
  }
}

TEST_F(PageCommands, RefusesTheFirstArgumentItCannotReadAndChangesNothing) {
  struct Case {
    const char* command;
    const char* args;  // JSON text, read as the program reads a page's
    const char* error;
  };
  const Case cases[] = {
      {"notify", "null",
       "invalid args `title` for command `notify`: command notify missing required key title"},
      {"notify", R"({"body":"b"})",
       "invalid args `title` for command `notify`: command notify missing required key title"},
      {"notify", R"({"title":null,"body":"b"})",
       "invalid args `title` for command `notify`: invalid type: null, expected a string"},
      {"notify", R"({"title":5,"body":null})",
       "invalid args `title` for command `notify`: invalid type: number 5, expected a string"},
      {"notify", R"({"title":"t","body":null})",
       "invalid args `body` for command `notify`: invalid type: null, expected a string"},
      {"notify", R"({"title":"t"})",
       "invalid args `body` for command `notify`: command notify missing required key body"},
      {"notify", R"({"title":"t","body":"","path":5})",
       "invalid args `path` for command `notify`: invalid type: number 5, expected a string"},
      {"notify", R"({"title":"t","body":"","path":["/"]})",
       "invalid args `path` for command `notify`: invalid type: array, expected a string"},
      {"set_badge", "null",
       "invalid args `count` for command `set_badge`: command set_badge missing required key "
       "count"},
      {"set_badge", R"({"count":-1})",
       "invalid args `count` for command `set_badge`: invalid value: number -1, expected u32"},
      {"set_badge", R"({"count":4294967296})",
       "invalid args `count` for command `set_badge`: invalid value: number 4294967296, expected "
       "u32"},
      {"set_badge", R"({"count":2.5})",
       "invalid args `count` for command `set_badge`: invalid type: number 2.5, expected u32"},
      {"set_badge", R"({"count":3.0})",
       "invalid args `count` for command `set_badge`: invalid type: number 3.0, expected u32"},
      {"set_badge", R"({"count":1e0})",
       "invalid args `count` for command `set_badge`: invalid type: number 1.0, expected u32"},
      {"set_badge", R"({"count":1e400})",
       "invalid args `count` for command `set_badge`: invalid type: number out of range, "
       "expected u32"},
      {"set_badge", R"({"count":-1e400})",
       "invalid args `count` for command `set_badge`: invalid type: number out of range, "
       "expected u32"},
      {"set_badge", R"({"count":"3"})",
       "invalid args `count` for command `set_badge`: invalid type: string \"3\", expected u32"},
      {"set_tray_menu", R"({"decisions":true})",
       "invalid args `labels` for command `set_tray_menu`: command set_tray_menu missing required "
       "key labels"},
      {"set_tray_menu", R"({"labels":null,"decisions":1})",
       "invalid args `labels` for command `set_tray_menu`: invalid type: null, expected struct "
       "TrayLabels"},
      {"set_tray_menu", R"({"labels":"Open","decisions":true})",
       "invalid args `labels` for command `set_tray_menu`: invalid type: string \"Open\", expected "
       "struct TrayLabels"},
      {"set_tray_menu", R"({"labels":["a","b","c","d","e","f","g"],"decisions":true})",
       "invalid args `labels` for command `set_tray_menu`: invalid length 7, expected fewer "
       "elements in array"},
      {"set_tray_menu", R"({"labels":["a",null],"decisions":true})",
       "invalid args `labels` for command `set_tray_menu`: invalid type: null, expected a string"},
      {"set_tray_menu", R"({"labels":{"quit":null},"decisions":true})",
       "invalid args `labels` for command `set_tray_menu`: invalid type: null, expected a string"},
      {"set_tray_menu", R"({"labels":{"open":"X"},"decisions":1})",
       "invalid args `decisions` for command `set_tray_menu`: invalid type: number 1, expected a "
       "boolean"},
      {"set_tray_menu", R"({"labels":{"open":"X"}})",
       "invalid args `decisions` for command `set_tray_menu`: command set_tray_menu missing "
       "required key decisions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    EXPECT_EQ(rejection(c.command, shell::read_page_json(c.args).value), c.error);
  }
  EXPECT_THAT(shown(), ElementsAre());
  EXPECT_THAT(test_.backend->log(), ElementsAre());
  TrayState& tray = test_.app->state<TrayState>();
  EXPECT_EQ(tray.labels, default_tray_labels());
  EXPECT_FALSE(tray.decisions);
}

TEST_F(PageCommands, NotifyClipsTheTextsAndKeepsOnlyAnInAppPath) {
  const std::string astral_300(300 * 4, '\0');
  std::string astral;
  for (int i = 0; i < 300; ++i) astral += "\xF0\x9F\x98\x80";
  struct Case {
    json args;
    std::string shown;
  };
  const Case cases[] = {
      {{{"title", std::string(301, 't')}, {"body", std::string(302, 'b')}, {"path", nullptr}},
       "show " + std::string(300, 't') + " body=" + std::string(300, 'b')},
      {{{"title", astral}, {"body", ""}}, "show " + astral},
      {{{"title", ""}, {"body", ""}, {"path", "/company-platform/chat?x=1"}},
       "show  path=\"/company-platform/chat?x=1\""},
      {{{"title", "t"}, {"body", ""}, {"path", "//evil.example/x"}}, "show t"},
      {{{"title", "t"}, {"body", ""}, {"path", "/a\\b"}}, "show t"},
      {{{"title", "t"}, {"body", ""}, {"path", "/\t/evil.example"}}, "show t"},
      {{{"title", "t"}, {"body", ""}, {"path", ""}}, "show t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    const std::size_t before = shown().size();
    Result<json> answer = call("notify", c.args);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(*answer, nullptr);
    ASSERT_EQ(shown().size(), before + 1);
    EXPECT_EQ(shown().back(), c.shown);
  }
}

TEST_F(PageCommands, NotifyShowsNothingWhileTheMainWindowHasTheFocus) {
  test_.backend->window("main").focused = true;
  EXPECT_EQ(rejection("notify", {{"title", ""}, {"body", ""}, {"path", "//x"}}), "resolved null");
  EXPECT_EQ(rejection("notify", {{"title", "t"}}),
            "invalid args `body` for command `notify`: command notify missing required key body");
  EXPECT_THAT(shown(), ElementsAre());

  // A focus question that fails counts as not focused.
  test_.backend->fail("main: is_focused", "no answer");
  EXPECT_EQ(rejection("notify", {{"title", "t"}, {"body", "b"}}), "resolved null");
  EXPECT_THAT(shown(), ElementsAre("show t body=b"));
}

TEST_F(PageCommands, NotifyRejectsWithTheServersError) {
  test_.notifications->fail("show", "the notification server is gone");
  EXPECT_EQ(rejection("notify", {{"title", "t"}, {"body", "b"}}),
            "the notification server is gone");
}

TEST_F(PageCommands, SetBadgeSendsTheCountOrClearsIt) {
  EXPECT_EQ(rejection("set_badge", {{"count", 3}}), "resolved null");
  EXPECT_EQ(rejection("set_badge", {{"count", 0}}), "resolved null");
  EXPECT_EQ(rejection("set_badge", json::parse(R"({"count":4294967295})")), "resolved null");
  EXPECT_THAT(test_.backend->log(),
              ElementsAre("main: set_badge_count 3 telv-desktop.desktop",
                          "main: set_badge_count none telv-desktop.desktop",
                          "main: set_badge_count 4294967295 telv-desktop.desktop"));

  test_.backend->fail("main: set_badge_count", "no session bus");
  EXPECT_EQ(rejection("set_badge", {{"count", 1}}), "no session bus");
}

TEST(PageCommandsWithoutWindow, SetBadgeNeedsTheMainWindow) {
  testing::TestApp test = testing::make_test_app();
  std::optional<Result<json>> answer;
  shell::CommandCall command("set_badge", {{"count", 1}}, "main",
                             [&](Result<json> result) { answer.emplace(std::move(result)); });
  ASSERT_TRUE(handle_page_command(*test.app, command));
  ASSERT_TRUE(answer && !*answer);
  EXPECT_EQ(answer->error().message, "no main window");
}

TEST_F(PageCommands, SetTrayMenuStoresCleanLabelsAndRebuildsOnlyOnChange) {
  struct Step {
    const char* args;
    std::size_t rebuilds;  // menus set so far
    std::string menu;      // what the tray shows after the step
  };
  const std::string update = " | - | update=Check for Updates\xE2\x80\xA6 | - | quit=Quit telv";
  const std::string plain = "open=Open telv | - | new_chat=New Chat" + update;
  const std::string decisions =
      "open=Open telv | - | new_chat=New Chat | new_decision=New Decision" + update;
  const std::string translated =
      "open=Öffnen telv | - | new_chat=New Chat | new_decision=New Decision" + update;
  const Step steps[] = {
      {R"({"labels":{},"decisions":false})", 0, plain},  // the defaults as they stand
      {R"({"labels":{},"decisions":true})", 1, decisions},
      {R"({"labels":[],"decisions":true})", 1, decisions},
      {R"({"labels":{"open":"Open","open":"  Öffnen\n telv "},"decisions":true})", 2, translated},
      {R"({"labels":{"open":"Öffnen telv","other":5},"decisions":true})", 2, translated},
      {R"({"labels":["Öffnen telv","Chat"],"decisions":true})", 3,
       "open=Öffnen telv | - | new_chat=Chat | new_decision=New Decision" + update},
      {R"({"labels":["Öffnen telv","Chat"],"decisions":false})", 4,
       "open=Öffnen telv | - | new_chat=Chat" + update},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.args);
    EXPECT_EQ(rejection("set_tray_menu", json::parse(step.args)), "resolved null");
    EXPECT_EQ(menus_set(), step.rebuilds);
    EXPECT_EQ(shell::memory::describe_menu(test_.backend->tray("main").menu), step.menu);
  }
  TrayLabels expected = default_tray_labels();
  expected.open = "Öffnen telv";
  expected.new_chat = "Chat";
  TrayState& tray = test_.app->state<TrayState>();
  EXPECT_EQ(tray.labels, expected);
  EXPECT_FALSE(tray.decisions);
}

TEST_F(PageCommands, UpdateReadyAndRestartFollowTheReadyVersion) {
  EXPECT_EQ(rejection("update_ready", nullptr), "resolved null");
  EXPECT_EQ(rejection("restart_to_update", nullptr), "no update is waiting");
  EXPECT_EQ(test_.backend->relaunches(), 0);

  Updates& updates = test_.app->state<Updates>();
  updates.ready_version = "0.2.0-beta.1+7";
  EXPECT_EQ(rejection("update_ready", nullptr), "resolved \"0.2.0-beta.1+7\"");
  EXPECT_EXIT((void)call("restart_to_update", nullptr), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace telv_desktop_lib
