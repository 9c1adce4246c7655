#include "shell/frame_initiative.h"

#include <algorithm>
#include <utility>

namespace telv_desktop_lib::shell {
namespace {

// A gesture starts one navigation and its redirects; a handful covers
// frames that navigate at the same time. So many loads asked for at once
// cover the program's own.
constexpr std::size_t kKept = 8;

template <typename Entry>
void keep(std::deque<Entry>& list, Entry entry) {
  list.push_back(std::move(entry));
  if (list.size() > kKept) list.pop_front();
}

// The engine only moves to the fragment of the shown document, and starts no
// load, for an address that differs from it in the fragment alone.
bool is_same_document(const web::Url& target, const web::Url& shown) {
  return target.fragment().has_value() && target.serialize() != shown.serialize() &&
         target.serialize(true) == shown.serialize(true);
}

template <typename Entry>
std::optional<Entry> take(std::deque<Entry>& list, const std::string& address) {
  const auto found = std::find_if(list.begin(), list.end(),
                                  [&](const Entry& entry) { return entry.address == address; });
  if (found == list.end()) return std::nullopt;
  Entry entry = std::move(*found);
  list.erase(found);
  return entry;
}

}  // namespace

void FrameInitiative::on_document_activation(const web::Url& url) {
  document_activation_ = url.serialize();
}

void FrameInitiative::on_action(const web::Url& url, bool user_gesture) {
  std::string address = url.serialize();
  const bool by_document = std::exchange(document_activation_, std::nullopt) == address;
  // A gesture for an address replaces the one before it, which may have
  // waited for a response that never came; without the user the same
  // address is another ask, of whatever frame: the gesture was for the first.
  forget(address);
  if (user_gesture) keep(gestured_, Gesture{std::move(address), by_document});
}

FrameInitiative::Standing FrameInitiative::on_new_window_action(const web::Url& url,
                                                                bool user_gesture,
                                                                std::string_view referer) {
  forget(url.serialize());
  const bool by_document = std::exchange(document_activation_, std::nullopt) == url.serialize();
  return Standing{false, user_gesture, by_document, referer_from(referer), document_};
}

void FrameInitiative::on_activation_cancelled(const web::Url& url) {
  if (document_activation_ == url.serialize()) document_activation_.reset();
}

void FrameInitiative::on_program_load(const web::Url& url, const std::optional<web::Url>& shown) {
  on_load(url, shown, Standing{.program = true});
}

void FrameInitiative::on_load(const web::Url& url, const std::optional<web::Url>& shown,
                              const Standing& standing) {
  if (shown && is_same_document(url, *shown)) return;
  keep(asks_, Ask{asks_made_++, url.serialize(true), standing});
}

void FrameInitiative::on_main_load_started() {
  asked_load_.reset();
  main_load_.reset();
  asks_before_main_load_ = asks_made_;
}

void FrameInitiative::on_main_request(const std::optional<web::Url>& url,
                                      std::string_view referer) {
  asked_load_.reset();
  main_load_.reset();
  main_referer_ = referer_from(referer);
  if (!url) return;
  main_load_ = url->serialize(true);
  const auto asked = std::find_if(asks_.begin(), asks_.end(),
                                  [&](const Ask& ask) { return ask.address == *main_load_; });
  if (asked == asks_.end()) return;
  // Loads asked for before this one were replaced by it; those asked for
  // after it are still to come.
  asks_before_main_load_ = asked->number + 1;
  asked_load_ = asked->standing;
  asks_.erase(asks_.begin(), asked + 1);
}

void FrameInitiative::on_main_load_redirected(const std::optional<web::Url>& url) {
  main_load_.reset();
  if (url) main_load_ = url->serialize(true);
}

void FrameInitiative::on_main_committed(const std::optional<web::Url>& document) {
  document_.reset();
  if (document) document_ = document->origin();
  main_load_.reset();
  asked_load_.reset();
  // What was asked for before this load started will not start now.
  std::erase_if(asks_, [&](const Ask& ask) { return ask.number < asks_before_main_load_; });
}

FrameInitiative::Standing FrameInitiative::main_load_standing() const {
  if (asked_load_) return *asked_load_;
  Standing standing{.referer = main_referer_, .document = document_};
  const auto gesture = std::find_if(gestured_.begin(), gestured_.end(),
                                    [&](const Gesture& g) { return g.address == main_load_; });
  if (gesture != gestured_.end()) {
    standing.gesture = true;
    standing.by_document = gesture->by_document;
  }
  return standing;
}

void FrameInitiative::on_frame_response(const web::Url& url) { answer(url, spend_gesture(url)); }

bool FrameInitiative::main_response_is_ours(const web::Url& url, std::string_view referer) {
  // Like a frame's, the response may turn into a download of the gesture's.
  std::optional<Gesture> gesture = spend_gesture(url);
  const bool gestured = gesture.has_value();
  answer(url, std::move(gesture));
  if (gestured) return true;
  // The window's own request for a page names no document: the page's did.
  const Standing standing =
      asked_load_.value_or(Standing{.referer = referer_from(referer), .document = document_});
  if (standing.program || standing.gesture) return true;
  if (!standing.document) return false;
  if (url.origin() == *standing.document) return true;
  return standing.referer == RefererFrom::kDocument;
}

bool FrameInitiative::download_is_ours(const web::Url& url, std::string_view referer) {
  std::optional<Gesture> gesture = take(answered_, url.serialize());
  if (!gesture) gesture = spend_gesture(url);
  Standing standing{.gesture = gesture.has_value(),
                    .by_document = gesture && gesture->by_document,
                    .referer = referer_from(referer),
                    .document = document_};
  if (asked_load_ && main_load_ == url.serialize(true)) {
    // The window's own load: the program's, or what the page that asked for
    // it came with.
    standing = *std::exchange(asked_load_, std::nullopt);
    if (standing.program) return true;
  }
  if (standing.referer == RefererFrom::kDocument) return true;
  const bool of_document = standing.document && url.origin() == *standing.document;
  // The document's files come with its cookies: another origin's documents
  // never save them, not even on the user's click.
  if (standing.referer == RefererFrom::kElsewhere) return standing.gesture && !of_document;
  // Without a Referer only the document itself tells that it asked.
  if (standing.gesture && (!of_document || standing.by_document)) return true;
  // Only the origin's own documents can make a blob of it.
  return url.scheme() == "blob" && of_document;
}

FrameInitiative::RefererFrom FrameInitiative::referer_from(std::string_view referer) const {
  if (referer.empty()) return RefererFrom::kNone;
  auto from = web::parse_url(referer);
  return from && document_ && from->origin() == *document_ ? RefererFrom::kDocument
                                                           : RefererFrom::kElsewhere;
}

std::optional<FrameInitiative::Gesture> FrameInitiative::spend_gesture(const web::Url& url) {
  return take(gestured_, url.serialize());
}

void FrameInitiative::forget(const std::string& address) {
  auto same = [&](const Gesture& g) { return g.address == address; };
  std::erase_if(gestured_, same);
  std::erase_if(answered_, same);
}

void FrameInitiative::answer(const web::Url& url, std::optional<Gesture> gesture) {
  (void)take(answered_, url.serialize());
  if (gesture) keep(answered_, std::move(*gesture));
}

}  // namespace telv_desktop_lib::shell
