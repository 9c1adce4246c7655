#pragma once

#include <cstddef>
#include <cstdint>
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
  // Whose document a Referer names: the shown one's origin, another, or none.
  enum class RefererFrom { kNone, kDocument, kElsewhere };
  // Who stands behind a main-frame load: the program, or the page that asked
  // for it with what its action came with. Kept so that a load the window
  // makes for a page, or makes again, stands as the page's own would.
  struct Standing {
    bool program = false;
    bool gesture = false;
    // The shown document's own activation of that very address.
    bool by_document = false;
    RefererFrom referer = RefererFrom::kNone;
    // The origin of the document shown when the page asked, whose files
    // come with its cookies.
    std::optional<web::Origin> document{};
  };

  // A document of the shown document's origin activated a link or submitted
  // a form to `url`; the engine's navigation action for it comes next.
  void on_document_activation(const web::Url& url);
  // Each navigation action, of any frame, as the engine hands it over.
  void on_action(const web::Url& url, bool user_gesture);
  // A page asks for a new window for `url`, which the window may load in
  // its place: that load stands as what this gives back.
  Standing on_new_window_action(const web::Url& url, bool user_gesture, std::string_view referer);
  // The document's activation of `url` was cancelled by the page: no later
  // action may take it.
  void on_activation_cancelled(const web::Url& url);
  // The program itself asks the window to load `url` while it shows `shown`.
  void on_program_load(const web::Url& url, const std::optional<web::Url>& shown);
  // The window loads `url` for a page, or again, standing as `standing`.
  void on_load(const web::Url& url, const std::optional<web::Url>& shown, const Standing& standing);
  // The main frame starts a new load; its request, for `url`, follows.
  void on_main_load_started();
  void on_main_request(const std::optional<web::Url>& url, std::string_view referer);
  // The main frame's load is redirected to `url`.
  void on_main_load_redirected(const std::optional<web::Url>& url);
  // The main frame now shows `document`.
  void on_main_committed(const std::optional<web::Url>& document);
  // Who stands behind the main frame's load under way.
  Standing main_load_standing() const;
  // A frame other than the main one got its response to `url`.
  void on_frame_response(const web::Url& url);

  // The main frame's response to `url`, whose request carried `referer`
  // (empty when none): true when the user, the program (its load and that
  // load's redirects) or the shown document stands behind it.
  bool main_response_is_ours(const web::Url& url, std::string_view referer);
  // A download of `url` requested with `referer`: true when the user, the
  // program's load or the shown document stands behind it; never for a file
  // of the document's origin that a document of another origin asked for.
  bool download_is_ours(const web::Url& url, std::string_view referer);

 private:
  struct Gesture {
    std::string address;
    // The shown document's origin made the activation the user gestured.
    bool by_document = false;
  };
  struct Ask {
    std::uint64_t number = 0;
    std::string address;
    Standing standing;
  };

  RefererFrom referer_from(std::string_view referer) const;
  std::optional<Gesture> spend_gesture(const web::Url& url);
  // Ends what a gesture for `address` and its response stood for.
  void forget(const std::string& address);
  void answer(const web::Url& url, std::optional<Gesture> gesture);

  // The latest addresses that a user gesture sent a frame to.
  std::deque<Gesture> gestured_;
  // What a document of the shown origin activated last, until the next action.
  std::optional<std::string> document_activation_;
  // Gestures whose frame got its response: the download that response may
  // turn into, which the engine may start after other frames' actions, is
  // the gesture's; a later ask for the same address ends it.
  std::deque<Gesture> answered_;
  // Loads the window was asked for that have not started yet, oldest first.
  std::deque<Ask> asks_;
  std::uint64_t asks_made_ = 0;
  // Asks numbered below this were made before the main frame's load under
  // way started; they end when it commits.
  std::uint64_t asks_before_main_load_ = 0;
  // The main frame's load under way, the Referer of its request, and who
  // stands behind it when the window was asked for it.
  std::optional<std::string> main_load_;
  RefererFrom main_referer_ = RefererFrom::kNone;
  std::optional<Standing> asked_load_;
  std::optional<web::Origin> document_;
};

}  // namespace telv_desktop_lib::shell
