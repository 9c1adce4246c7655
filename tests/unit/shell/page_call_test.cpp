/*
 * Tests how the in-memory backend admits or refuses calls from a page. A test app is given a page
 * handler that answers "notify" and a runtime capability for the hosted origin. Each PageCall goes
 * straight to the backend. A call whose frame, URL, origin, webview or command falls outside the
 * grant is refused with the backend's own error text. An admitted call reaches either the page
 * handler or the notification component.
 */
#include <gtest/gtest.h>

#include <optional>

#include "desktop/hosted_app_grant.h"
#include "shell/local_scheme.h"
#include "shell/test_app.h"

namespace telv_desktop_lib::shell {
namespace {

constexpr const char* kHosted = "https://app.example.com/company-platform/chat";

// One application whose page handler takes "notify" and answers with what it
// saw, beside the notification component on the in-memory server.
class PageCallTest : public ::testing::Test {
 protected:
  // The handler returns false for any name other than "notify", which leaves the call to the rest
  // of the backend; the granted set_badge case shows that such a call then ends as "not found".
  void SetUp() override {
    test_ = testing::make_test_app([](Builder& builder) {
      builder.set_page_command_handler([](Application&, CommandCall& call) {
        if (call.name() != "notify") return false;
        call.resolve({{"webview", call.webview_label()}, {"args", call.args()}});
        return true;
      });
    });
    // Setup stops if the grant fails, because every case below depends on it; calls from port 8443
    // and from local pages are still expected to be refused under this grant.
    Status granted = test_.app->access_authority().add_runtime_capability(
        hosted_app_capability("https://app.example.com"));
    ASSERT_TRUE(granted);
  }

  // If the delivered reply holds no value, the call becomes the error "no answer"; otherwise the
  // result is passed on, so each refusal carries the backend's own message.
  Result<nlohmann::json> call(PageCall call) {
    auto reply = test_.backend->deliver_page_call(std::move(call));
    if (!reply->has_value()) return make_error("no answer");
    return std::move(**reply);
  }

  testing::TestApp test_;
};

TEST_F(PageCallTest, RefusesCallsTheEngineCannotVouchFor) {
  struct Case {
    const char* what;
    std::optional<std::string> url;
    bool top_frame;
    std::string webview;
    std::string command;
    std::string refusal;
  };
  // Each case changes one thing from an admitted call. The command name is matched with its letter
  // case. A core component command is refused as "plugin window not found" when that component is
  // not on the server.
  const Case cases[] = {
      {"sub-frame", kHosted, false, "main", "notify", "Command notify not allowed by ACL"},
      {"no page URL", std::nullopt, true, "main", "notify", "Command notify not allowed by ACL"},
      {"unparsable URL", "not a url", true, "main", "notify", "Command notify not allowed by ACL"},
      {"other origin", "https://app.example.com:8443/", true, "main", "notify",
       "Command notify not allowed by ACL"},
      {"other window", kHosted, true, "second", "notify", "Command notify not allowed by ACL"},
      {"letter case", kHosted, true, "main", "Notify", "Command Notify not allowed by ACL"},
      {"local page, own command", local_page_url("index.html"), true, "main", "notify",
       "Command notify not allowed by ACL"},
      {"local page, core command without component", local_page_url("index.html"), true, "main",
       "plugin:window|title", "plugin window not found"},
      {"granted, not taken by the handler", kHosted, true, "main", "set_badge",
       "Command set_badge not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<nlohmann::json> answer =
        call({c.webview, c.url, c.top_frame, c.command, nlohmann::json::object()});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, c.refusal);
  }
}

TEST_F(PageCallTest, HandsAdmittedCallsToTheirReceiver) {
  Result<nlohmann::json> page = call({"main", kHosted, true, "notify", {{"title", "hi"}}});
  ASSERT_TRUE(page);
  EXPECT_EQ(*page, (nlohmann::json{{"webview", "main"}, {"args", {{"title", "hi"}}}}));

  // The notification component on the in-memory server answers the permission check with true.
  Result<nlohmann::json> component =
      call({"main", kHosted, true, "plugin:notification|is_permission_granted", nullptr});
  ASSERT_TRUE(component);
  EXPECT_EQ(*component, true);
}

}  // namespace
}  // namespace telv_desktop_lib::shell
