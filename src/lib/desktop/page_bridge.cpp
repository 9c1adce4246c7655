/*
 * Produces the script injected into the main window: three fixed JavaScript pieces, with the
 * origin and the version spliced between them as escaped literals, so that neither value can end
 * its string and run as code.
 */
#include "desktop/page_bridge.h"

#include <unicode/uchar.h>

#include <cstdio>

#include "web/utf8.h"

namespace telv_desktop_lib {

namespace {

constexpr std::string_view kPiece1 =
    "(function () {\n"
    "  if (window.location.origin !== ";

// The origin literal sits between kPiece1 and this piece; a page of another origin returns here,
// before the cookie or the object exist.
constexpr std::string_view kPiece2 =
    ") return;\n"
    "  document.cookie = \"telv_desktop=1; path=/; max-age=31536000; SameSite=Lax\";\n"
    "  Object.defineProperty(window, \"telvDesktop\", {\n"
    "    value: Object.freeze({\n"
    "      version: ";

// Each function normalises its arguments in the page before invoking the shell: a missing body
// becomes an empty string, a non-string path becomes null, the count is floored and clamped at 0
// with NaN as 0, and decisions becomes a boolean; labels pass as given.
constexpr std::string_view kPiece3 =
    ",\n"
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
    "        return window.__telvShell.invoke(\"set_tray_menu\", { labels: labels, decisions: "
    "Boolean(decisions) });\n"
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

// ASCII needs an escape only for controls and DEL; beyond ASCII, combining marks, characters of
// the other categories and Unicode separators are escaped.
bool needs_unicode_escape(char32_t c) {
  if (c < 0x80) return c < 0x20 || c == 0x7F;
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  if (mask & U_GC_M_MASK) return true;  // combining marks
  return (mask & (U_GC_C_MASK | U_GC_Z_MASK)) != 0;
}

}  // namespace

std::string quoted_literal(std::string_view text) {
  std::string out = "\"";
  for (char32_t c : web::decode_utf8(text)) {
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\0':
        out += "\\0";
        break;
      default:
        if (needs_unicode_escape(c)) {
          char buffer[16];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
          out += buffer;
        } else {
          web::append_utf8(out, c);
        }
    }
  }
  out += '"';
  return out;
}

std::string page_bridge_script(std::string_view origin, std::string_view version) {
  std::string script;
  script.append(kPiece1).append(quoted_literal(origin));
  script.append(kPiece2).append(quoted_literal(version));
  script.append(kPiece3);
  return script;
}

}  // namespace telv_desktop_lib
