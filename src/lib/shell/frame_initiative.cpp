#include "shell/frame_initiative.h"

#include <algorithm>
#include <utility>

namespace telv_desktop_lib::shell {
namespace {

// A gesture starts one navigation and its redirects; a handful covers
// frames that navigate at the same time. So many loads asked for at once
// cover the program's own.
constexpr std::size_t kKept = 8;

void keep(std::deque<std::string>& list, std::string address) {
  list.push_back(std::move(address));
  if (list.size() > kKept) list.pop_front();
}

// The engine only moves to the fragment of the shown document, and starts no
// load, for an address that differs from it in the fragment alone.
bool is_same_document(const web::Url& target, const web::Url& shown) {
  return target.fragment().has_value() && target.serialize() != shown.serialize() &&
         target.serialize(true) == shown.serialize(true);
}

}  // namespace

void FrameInitiative::on_action(const web::Url& url, bool user_gesture) {
  answered_gesture_.reset();
  std::string address = url.serialize();
  if (user_gesture) {
    keep(gestured_, std::move(address));
    return;
  }
  // The same address asked for again without the user is another ask, of
  // whatever frame: the gesture was for the first.
  gestured_.erase(std::remove(gestured_.begin(), gestured_.end(), address), gestured_.end());
}

void FrameInitiative::on_program_load(const web::Url& url, const std::optional<web::Url>& shown) {
  if (shown && is_same_document(url, *shown)) return;
  keep(program_asks_, url.serialize(true));
}

void FrameInitiative::on_main_load_started(const std::optional<web::Url>& url) {
  program_load_ = false;
  main_load_.reset();
  if (!url) return;
  main_load_ = url->serialize(true);
  const auto asked = std::find(program_asks_.begin(), program_asks_.end(), *main_load_);
  if (asked == program_asks_.end()) return;
  // Loads asked for before this one were replaced by it.
  program_asks_.erase(program_asks_.begin(), asked + 1);
  program_load_ = true;
}

void FrameInitiative::on_main_load_redirected(const std::optional<web::Url>& url) {
  main_load_.reset();
  if (url) main_load_ = url->serialize(true);
}

void FrameInitiative::on_main_committed(const std::optional<web::Url>& document) {
  document_.reset();
  if (document) document_ = document->origin();
  main_load_.reset();
  program_load_ = false;
}

void FrameInitiative::on_frame_response(const web::Url& url) {
  answered_gesture_.reset();
  if (spend_gesture(url)) answered_gesture_ = url.serialize();
}

bool FrameInitiative::main_response_is_ours(const web::Url& url, std::string_view referer) {
  answered_gesture_.reset();
  if (spend_gesture(url) || program_load_) return true;
  if (!document_) return false;
  if (url.origin() == *document_) return true;
  return referer_from(referer) == RefererFrom::kDocument;
}

bool FrameInitiative::download_is_ours(const web::Url& url, std::string_view referer) {
  const bool answered = std::exchange(answered_gesture_, std::nullopt) == url.serialize();
  const bool gestured = spend_gesture(url) || answered;
  const RefererFrom from = referer_from(referer);
  if (from == RefererFrom::kDocument) return true;
  const bool of_document = document_ && url.origin() == *document_;
  // The document's files come with its cookies: another origin's documents
  // never save them, not even on the user's click.
  if (from == RefererFrom::kElsewhere) return gestured && !of_document;
  if (gestured) return true;
  if (program_load_ && main_load_ == url.serialize(true)) {
    program_load_ = false;
    return true;
  }
  // Only the origin's own documents can make a blob of it.
  return url.scheme() == "blob" && of_document;
}

FrameInitiative::RefererFrom FrameInitiative::referer_from(std::string_view referer) const {
  if (referer.empty()) return RefererFrom::kNone;
  auto from = web::parse_url(referer);
  return from && document_ && from->origin() == *document_ ? RefererFrom::kDocument
                                                           : RefererFrom::kElsewhere;
}

bool FrameInitiative::spend_gesture(const web::Url& url) {
  const auto found = std::find(gestured_.begin(), gestured_.end(), url.serialize());
  if (found == gestured_.end()) return false;
  gestured_.erase(found);
  return true;
}

}  // namespace telv_desktop_lib::shell
