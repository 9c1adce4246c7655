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

}  // namespace

void FrameInitiative::on_document_activation(const web::Url& url) {
  document_activation_ = url.serialize();
}

void FrameInitiative::on_action(const web::Url& url, bool user_gesture) {
  answered_gesture_.reset();
  std::string address = url.serialize();
  const bool by_document = std::exchange(document_activation_, std::nullopt) == address;
  if (user_gesture) {
    keep(gestured_, Gesture{std::move(address), by_document});
    return;
  }
  // The same address asked for again without the user is another ask, of
  // whatever frame: the gesture was for the first.
  std::erase_if(gestured_, [&](const Gesture& g) { return g.address == address; });
}

void FrameInitiative::on_program_load(const web::Url& url, const std::optional<web::Url>& shown) {
  if (shown && is_same_document(url, *shown)) return;
  keep(program_asks_, ProgramAsk{asks_made_++, url.serialize(true)});
}

void FrameInitiative::on_main_load_started() {
  program_load_ = false;
  main_load_.reset();
  asks_before_main_load_ = asks_made_;
}

void FrameInitiative::on_main_request(const std::optional<web::Url>& url) {
  program_load_ = false;
  main_load_.reset();
  if (!url) return;
  main_load_ = url->serialize(true);
  const auto asked =
      std::find_if(program_asks_.begin(), program_asks_.end(),
                   [&](const ProgramAsk& ask) { return ask.address == *main_load_; });
  if (asked == program_asks_.end()) return;
  // Loads asked for before this one were replaced by it; those asked for
  // after it are still to come.
  asks_before_main_load_ = asked->number + 1;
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
  // What the program asked for before this load started will not start now.
  std::erase_if(program_asks_,
                [&](const ProgramAsk& ask) { return ask.number < asks_before_main_load_; });
}

FrameInitiative::Standing FrameInitiative::main_load_standing() const {
  return Standing{program_load_};
}

void FrameInitiative::on_try(const web::Url& url, const Standing& standing) {
  if (standing.program) keep(program_asks_, ProgramAsk{asks_made_++, url.serialize(true)});
}

void FrameInitiative::on_frame_response(const web::Url& url) {
  answered_gesture_ = spend_gesture(url);
}

bool FrameInitiative::main_response_is_ours(const web::Url& url, std::string_view referer) {
  // Like a frame's, the response may turn into a download of the gesture's.
  answered_gesture_ = spend_gesture(url);
  if (answered_gesture_ || program_load_) return true;
  if (!document_) return false;
  if (url.origin() == *document_) return true;
  return referer_from(referer) == RefererFrom::kDocument;
}

bool FrameInitiative::download_is_ours(const web::Url& url, std::string_view referer) {
  std::optional<Gesture> gesture = std::exchange(answered_gesture_, std::nullopt);
  if (!gesture || gesture->address != url.serialize()) gesture = spend_gesture(url);
  const RefererFrom from = referer_from(referer);
  if (from == RefererFrom::kDocument) return true;
  const bool of_document = document_ && url.origin() == *document_;
  // The document's files come with its cookies: another origin's documents
  // never save them, not even on the user's click.
  if (from == RefererFrom::kElsewhere) return gesture && !of_document;
  // Without a Referer only the document itself tells that it asked.
  if (gesture && (!of_document || gesture->by_document)) return true;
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

std::optional<FrameInitiative::Gesture> FrameInitiative::spend_gesture(const web::Url& url) {
  const std::string address = url.serialize();
  const auto found = std::find_if(gestured_.begin(), gestured_.end(),
                                  [&](const Gesture& g) { return g.address == address; });
  if (found == gestured_.end()) return std::nullopt;
  Gesture gesture = std::move(*found);
  gestured_.erase(found);
  return gesture;
}

}  // namespace telv_desktop_lib::shell
