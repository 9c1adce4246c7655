#include "desktop/app_path.h"

#include "web/utf8.h"

namespace telv_desktop_lib {

namespace {
constexpr std::size_t kMaxPathLength = 500;
}  // namespace

const AppUrl& lookup_app_url(shell::Application& app) { return app.state<AppUrl>(); }

std::optional<web::Url> app_path_url(shell::Application& app, std::string_view path) {
  if (path.empty() || path[0] != '/' || path.starts_with("//")) return std::nullopt;
  if (path.find('\\') != std::string_view::npos) return std::nullopt;
  if (web::count_scalar_values(path) > kMaxPathLength) return std::nullopt;
  const web::Url& base = lookup_app_url(app).url;
  // The parser drops tabs and newlines first, so "/\t/host" still leaves the
  // origin: only the joined URL can tell.
  Result<web::Url> joined = web::parse_url(path, &base);
  if (!joined || !(joined->origin() == base.origin())) return std::nullopt;
  return std::move(*joined);
}

}  // namespace telv_desktop_lib
