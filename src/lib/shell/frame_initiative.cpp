#include "shell/frame_initiative.h"

#include <algorithm>
#include <utility>

namespace telv_desktop_lib::shell {
namespace {

// A gesture starts one navigation and its redirects; a handful covers
// frames that navigate at the same time.
constexpr std::size_t kGesturesKept = 8;

}  // namespace

void FrameInitiative::on_action(const web::Url& url, bool user_gesture) {
  if (!user_gesture) return;
  gestured_.push_back(url.serialize());
  if (gestured_.size() > kGesturesKept) gestured_.pop_front();
}

void FrameInitiative::on_program_load() { program_load_asked_ = true; }

void FrameInitiative::on_main_load_started() {
  program_load_ = std::exchange(program_load_asked_, false);
}

void FrameInitiative::on_main_committed(const std::optional<web::Url>& document) {
  document_.reset();
  if (document) document_ = document->origin();
}

bool FrameInitiative::main_response_is_ours(const web::Url& url, std::string_view referer) {
  return ours(url, referer) || program_load_;
}

bool FrameInitiative::download_is_ours(const web::Url& url, std::string_view referer) {
  return ours(url, referer);
}

bool FrameInitiative::ours(const web::Url& url, std::string_view referer) {
  if (started_by_gesture(url)) return true;
  if (!document_) return false;
  if (url.origin() == *document_) return true;
  if (referer.empty()) return false;
  auto from = web::parse_url(referer);
  return from && from->origin() == *document_;
}

bool FrameInitiative::started_by_gesture(const web::Url& url) {
  const auto found = std::find(gestured_.begin(), gestured_.end(), url.serialize());
  if (found == gestured_.end()) return false;
  gestured_.erase(found);
  return true;
}

}  // namespace telv_desktop_lib::shell
