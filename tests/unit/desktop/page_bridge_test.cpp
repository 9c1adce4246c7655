#include "desktop/page_bridge.h"

#include <gtest/gtest.h>

#include "web/url.h"

namespace telv_desktop_lib {
namespace {

std::string expected_script(const std::string& origin, const std::string& version) {
  return "(function () {\n"
         "  if (window.location.origin !== \"" +
         origin +
         "\") return;\n"
         "  document.cookie = \"telv_desktop=1; path=/; max-age=31536000; SameSite=Lax\";\n"
         "  Object.defineProperty(window, \"telvDesktop\", {\n"
         "    value: Object.freeze({\n"
         "      version: \"" +
         version +
         "\",\n"
         "      notify: function (title, body, path) {\n"
         "        return window.__telvShell.invoke(\"notify\", {\n"
         "          title: String(title),\n"
         "          body: body == null ? \"\" : String(body),\n"
         "          path: typeof path === \"string\" ? path : null,\n"
         "        });\n"
         "      },\n"
         "      setBadge: function (count) {\n"
         "        return window.__telvShell.invoke(\"set_badge\", { count: Math.max(0, "
         "Math.floor(Number(count) || 0)) });\n"
         "      },\n"
         "      setTrayMenu: function (labels, decisions) {\n"
         "        return window.__telvShell.invoke(\"set_tray_menu\", { labels: labels, "
         "decisions: Boolean(decisions) });\n"
         "      },\n"
         "      updateReady: function () {\n"
         "        return window.__telvShell.invoke(\"update_ready\");\n"
         "      },\n"
         "      restartToUpdate: function () {\n"
         "        return window.__telvShell.invoke(\"restart_to_update\");\n"
         "      },\n"
         "    }),\n"
         "  });\n"
         "})();";
}

TEST(PageBridgeScript, IsTheExactTextForEachOrigin) {
  for (const char* origin : {"https://app.example.com", "http://127.0.0.1:8443"}) {
    SCOPED_TRACE(origin);
    const std::string script = page_bridge_script(origin, "0.1.10");
    EXPECT_EQ(script, expected_script(origin, "0.1.10"));
    // The pieces around the two literals keep their lengths.
    EXPECT_EQ(script.find('"'), 48u);
    const std::size_t version_quote = script.find("\"0.1.10\"");
    EXPECT_EQ(version_quote - (48 + std::string(origin).size() + 2), 179u);
    EXPECT_EQ(script.back(), ';');
  }
}

TEST(QuotedLiteral, EscapesWhatAScriptLiteralCannotHoldAsIs) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"0.1.10", "\"0.1.10\""},
      {"", "\"\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {std::string_view("\t\r\n\0", 4), "\"\\t\\r\\n\\0\""},
      {"\x01\x7f", "\"\\u{1}\\u{7f}\""},
      {"e\xCC\x81", "\"e\\u{301}\""},      // a combining mark
      {"\xC2\xA0", "\"\\u{a0}\""},         // not printable as is
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},  // printable letters stand
  };
  for (const auto& [text, literal] : cases) {
    EXPECT_EQ(quoted_literal(text), literal) << text;
  }
}

}  // namespace
}  // namespace telv_desktop_lib
