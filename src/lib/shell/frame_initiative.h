#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "web/url.h"

namespace telv_desktop_lib::shell {

// Tells, from what the engine reports, whether the window's own document,
// the user or the program stands behind a main-frame navigation or a
// download. A frame of another origin acting without the user does not: it
// may load what it likes into itself, but it may neither send the window's
// navigation to a handler nor save a download. The engine names no frame as
// the starter; the Referer it sends names the starting document (or its
// origin), and its navigation actions say whether a user gesture started
// them. UI thread.
class FrameInitiative {
 public:
  // Each navigation action, of any frame, as the engine hands it over.
  void on_action(const web::Url& url, bool user_gesture);
  // The program itself asks the window to load a page.
  void on_program_load();
  // The main frame starts a load: the program's, when it asked for one.
  void on_main_load_started();
  // The main frame now shows `document`.
  void on_main_committed(const std::optional<web::Url>& document);

  // The main frame's response to `url`, whose request carried `referer`
  // (empty when none): true when the user, the program (its load and that
  // load's redirects) or the shown document stands behind it.
  bool main_response_is_ours(const web::Url& url, std::string_view referer);
  // A download of `url` requested with `referer`: true when the user or the
  // shown document stands behind it, or it is of the document's own origin.
  bool download_is_ours(const web::Url& url, std::string_view referer);

 private:
  bool ours(const web::Url& url, std::string_view referer);
  bool started_by_gesture(const web::Url& url);

  // The latest addresses that a user gesture sent a frame to.
  std::deque<std::string> gestured_;
  bool program_load_asked_ = false;
  bool program_load_ = false;
  std::optional<web::Origin> document_;
};

}  // namespace telv_desktop_lib::shell
