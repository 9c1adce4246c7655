// Feeds page arguments to the five page commands on the in-memory backend.
// The first byte picks the command and whether the main window has the
// focus; the rest is the arguments' JSON text, read as the program reads it
// (and as the library reads it, where it can). Every call must be answered,
// a refused call must change nothing, and the stored tray labels must stay
// clean.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/setup_app.h"
#include "config/app_description.h"
#include "desktop/page_commands.h"
#include "desktop/tray_state.h"
#include "shell/builder.h"
#include "shell/deep_links.h"
#include "shell/memory/memory_backend.h"
#include "shell/memory/memory_notifications.h"
#include "shell/notification_component.h"
#include "shell/page_json.h"
#include "web/utf8.h"

namespace {

namespace lib = telv_desktop_lib;

constexpr const char* kCommands[] = {"notify", "set_badge", "set_tray_menu", "update_ready",
                                     "restart_to_update"};

struct Harness {
  lib::shell::memory::MemoryBackend* backend = nullptr;
  lib::shell::memory::MemoryNotifications* notifications = nullptr;
  std::shared_ptr<lib::shell::Application> app;
};

Harness& harness() {
  static Harness* made = [] {
    auto* h = new Harness;
    auto backend = std::make_unique<lib::shell::memory::MemoryBackend>();
    auto notifications = std::make_unique<lib::shell::memory::MemoryNotifications>();
    h->backend = backend.get();
    h->notifications = notifications.get();
    lib::shell::Builder builder(std::move(backend));
    builder.add_component(
        std::make_unique<lib::shell::NotificationComponent>(std::move(notifications)));
    builder.add_component(
        std::make_unique<lib::shell::DeepLinkComponent>(std::vector<std::string>{}));
    h->app = builder.build(lib::build_app_context(lib::embedded_assets()).value()).value();
    auto url = lib::web::parse_url("https://app.example.com/company-platform");
    if (!lib::setup_app(*h->app, lib::AppUrl{url.value()})) std::abort();
    return h;
  }();
  return *made;
}

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

bool clean_label(const std::string& label) {
  const std::u32string text = lib::web::decode_utf8(label);
  if (text.empty() || text.size() > 60) return false;
  for (char32_t c : text) {
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Read as the program reads a page's call, which refuses one nested too deep;
  // what the library reads as well must come out the same.
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  lib::shell::PageJson read = lib::shell::read_page_json(text);
  if (read.value.is_discarded() || read.too_deep) return 0;
  const nlohmann::json library = nlohmann::json::parse(text, nullptr, false);
  if (!library.is_discarded() && library != read.value) fail("read otherwise", std::string(text));
  nlohmann::json args = std::move(read.value);
  Harness& h = harness();
  const std::string command = kCommands[data[0] % 5];
  h.backend->window("main").focused = (data[0] & 0x80) != 0;
  h.backend->clear_log();
  h.notifications->clear_log();

  lib::TrayState& tray = h.app->state<lib::TrayState>();
  const lib::TrayLabels labels_before = tray.labels;
  const bool decisions_before = tray.decisions;

  std::optional<lib::Result<nlohmann::json>> answer;
  lib::shell::CommandCall call(command, std::move(args), "main",
                               [&](lib::Result<nlohmann::json> result) { answer.emplace(result); });
  if (!lib::handle_page_command(*h.app, call)) fail("not taken", command);
  if (!answer) fail("not answered", command);

  if (!*answer) {
    const bool unchanged = tray.labels == labels_before && tray.decisions == decisions_before &&
                           h.backend->log().empty() && h.notifications->log().empty();
    if (!unchanged) fail("a refused call changed something", answer->error().message);
  }
  for (const std::string* label :
       {&tray.labels.open, &tray.labels.new_chat, &tray.labels.new_decision,
        &tray.labels.check_updates, &tray.labels.restart_to_update, &tray.labels.quit}) {
    if (!clean_label(*label)) fail("unclean label stored", *label);
  }
  return 0;
}
