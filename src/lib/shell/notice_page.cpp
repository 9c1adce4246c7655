/*
 * Builds the window's own HTML notices from fixed text and escaped outside strings. Every notice
 * shares one head, whose policy allows only inline style, and ends with a single link to the
 * try-again address. The unreachable notices share a heading and an escaped address and error,
 * then differ in the sentence about retrying.
 */
#include "shell/notice_page.h"

#include "shell/local_scheme.h"

namespace telv_desktop_lib::shell {
namespace {

// No script runs in the page's own world: the link is all it needs.
constexpr std::string_view kHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'unsafe-inline'\">\n<title>telv</title>\n<style>\n"
    "  body { margin: 0; font: 15px sans-serif; background: #f4f6fa; color: #1c2330; }\n"
    "  main { max-width: 40em; margin: 80px auto; padding: 0 32px; }\n"
    "  code { word-break: break-all; }\n"
    "  a { display: inline-block; margin-top: 8px; padding: 8px 20px; background: #2a5db0;"
    " color: #fff; text-decoration: none; border-radius: 4px; }\n"
    "</style>\n</head>\n<body>\n<main>\n";

// `body` is appended as it is, so callers must escape anything in it that did not come from this
// file.
std::string page(std::string_view body, std::string_view link_text) {
  std::string out(kHead);
  out.append(body);
  out.append("<p><a id=\"try\" href=\"").append(try_now_address()).append("\">");
  out.append(link_text).append("</a></p>\n</main>\n</body>\n</html>\n");
  return out;
}

// Only exactly 60 becomes minutes: 60 gives "1 minute", 1 gives "1 second", and 120 gives "120
// seconds".
std::string in_words(std::chrono::seconds duration) {
  const auto count = duration.count();
  if (count == 60) return "1 minute";
  return std::to_string(count) + (count == 1 ? " second" : " seconds");
}

std::string not_reached(std::string_view address, std::string_view error) {
  std::string out = "<h1>The app cannot be reached</h1>\n<p>The window could not reach <code>";
  // Address and error are escaped, so any markup in them shows as text.
  out.append(html_escaped(address)).append("</code>.</p>\n<p>");
  out.append(html_escaped(error)).append("</p>\n");
  return out;
}

}  // namespace

// Reserves the input's size, which is exact when nothing needs escaping; each escaped character
// grows the output, e.g. `a<b` becomes `a&lt;b`.
std::string html_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string try_now_address() { return local_page_url("try-again"); }

std::string unreachable_notice(std::string_view address, std::string_view error,
                               std::chrono::seconds next_try) {
  std::string body = not_reached(address, error);
  body.append("<p>It tries again in ").append(in_words(next_try));
  body.append(", and as soon as the network comes back.</p>\n");
  return page(body, "Try now");
}

// Unlike the timed notice, this one names no next try.
std::string unreachable_form_notice(std::string_view address, std::string_view error) {
  std::string body = not_reached(address, error);
  body.append(
      "<p>The page was asked for with a form's contents, which are not sent again on their own. "
      "Trying again asks for the address without them.</p>\n");
  return page(body, "Try again");
}

std::string page_keeps_ending_notice(std::size_t ends, std::chrono::seconds within,
                                     std::string_view reason) {
  // `reason` follows "it" in the sentence, so it reads as a verb phrase; e.g. 3 ends within 60 s
  // gives "ended 3 times within 1 minute".
  std::string body = "<h1>The app's page keeps ending</h1>\n<p>Its web process ended ";
  body.append(std::to_string(ends)).append(" times within ").append(in_words(within));
  body.append("; the last time, it ").append(html_escaped(reason)).append(".</p>\n");
  body.append("<p>The window does not load it again on its own.</p>\n");
  return page(body, "Try again");
}

}  // namespace telv_desktop_lib::shell
