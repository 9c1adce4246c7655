// Hands the input to the deep-link handler on the in-memory backend, as a
// link and as an event payload. Whatever a link carries, the main window may
// only ever be sent to the app's own origin.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/app_url.h"
#include "desktop/deep_link.h"
#include "shell/builder.h"
#include "shell/memory/memory_backend.h"

namespace {

namespace lib = telv_desktop_lib;

const lib::AppUrl& app_url() {
  static const lib::AppUrl url{lib::web::parse_url("https://app.example.com:8443/p?x#y").value()};
  return url;
}

struct Harness {
  lib::shell::memory::MemoryBackend* backend = nullptr;
  std::shared_ptr<lib::shell::Application> app;
};

Harness& harness() {
  static Harness h = [] {
    auto backend = std::make_unique<lib::shell::memory::MemoryBackend>();
    Harness made{backend.get(), nullptr};
    lib::shell::Builder builder(std::move(backend));
    made.app = builder.build(lib::build_app_context(lib::embedded_assets()).value()).value();
    lib::shell::WindowOptions options;
    options.label = "main";
    options.url = "about:blank";
    if (!made.app->create_window(options)) std::abort();
    return made;
  }();
  return h;
}

void check_on_origin(const std::string& loaded, std::string_view input) {
  auto url = lib::web::parse_url(loaded);
  if (!url || !(url->origin() == app_url().url.origin())) {
    std::fprintf(stderr, "link \"%.*s\" sent the window to \"%s\"\n",
                 static_cast<int>(input.size()), input.data(), loaded.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Harness& h = harness();
  lib::shell::memory::WindowState& window = h.backend->window("main");

  if (auto link = lib::web::parse_url(input); link.ok()) {
    if (auto target = lib::mail_callback_url(*link, app_url())) {
      check_on_origin(target->serialize(), input);
      if (target->path() != "/api/gmail/callback") std::abort();
    }
    // Links the handler ignores only write a line; the others load a page.
    const std::string host = link->host().value_or("");
    if (link->scheme() == "telv" && (host == "open" || host == "gmail")) {
      window.url = "about:blank";
      lib::handle_deep_link(*h.app, *link, app_url());
      if (window.url != "about:blank") check_on_origin(window.url, input);
    }
  }
  if (auto links = lib::parse_deep_link_payload(input)) {
    for (const auto& link : *links) (void)link.serialize();
  }
  h.backend->clear_log();
  return 0;
}
