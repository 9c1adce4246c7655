#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace telv_desktop_lib::shell::gtk {

// Serves the application's embedded pages under the local-page scheme.
class LocalPages {
 public:
  using Lookup = std::function<std::optional<std::string>(std::string_view path)>;

  explicit LocalPages(Lookup lookup) : lookup_(std::move(lookup)) {}
  void register_on(WebKitWebContext* context);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);

  Lookup lookup_;
};

}  // namespace telv_desktop_lib::shell::gtk
