/*
 * Answers requests for the local-page scheme from an in-memory lookup: the request path goes to
 * the Lookup, the returned text is streamed back with a content type chosen from the path's
 * extension, and a missing path or page ends the request with a not-found error.
 */
#include "shell/gtk/local_pages.h"

#include <gio/gio.h>

#include <map>
#include <string>

#include "shell/local_scheme.h"

namespace telv_desktop_lib::shell::gtk {
namespace {

std::string_view content_type(std::string_view path) {
  static const std::map<std::string_view, std::string_view> types = {
      {".html", "text/html"},        {".js", "text/javascript"}, {".css", "text/css"},
      {".json", "application/json"}, {".png", "image/png"},      {".svg", "image/svg+xml"},
  };
  // The last dot anywhere in the path counts, so "/a.v2/page" yields ".v2/page" and falls back to
  // application/octet-stream, as does an unknown or missing extension.
  const auto dot = path.rfind('.');
  if (dot != std::string_view::npos) {
    const auto found = types.find(path.substr(dot));
    if (found != types.end()) return found->second;
  }
  return "application/octet-stream";
}

}  // namespace

void LocalPages::register_on(WebKitWebContext* context) {
  const std::string scheme(kLocalScheme);
  // This object is passed without a destroy notify, so it must stay alive as long as the context
  // can deliver requests.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &LocalPages::on_request, this,
                                         nullptr);
}

void LocalPages::on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<LocalPages*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<std::string> body;
  if (path != nullptr) body = self->lookup_(path);
  if (!body) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no embedded page %s",
                                path != nullptr ? path : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GBytes* bytes = g_bytes_new(body->data(), body->size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  const std::string type(content_type(path));
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body->size()),
                                   type.c_str());
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace telv_desktop_lib::shell::gtk
