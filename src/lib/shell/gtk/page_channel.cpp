#include "shell/gtk/page_channel.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace telv_desktop_lib::shell::gtk {
namespace {

constexpr const char* kWorld = "telv-shell";
constexpr const char* kHandler = "telvShell";

// The page's side: window.__telvShell.invoke(name, args) gives a promise that
// resolves with the answer or rejects with the error text.
constexpr const char* kInvokeScript = R"js((function () {
  var pending = new Map();
  var next = 0;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  window.addEventListener("telv-shell-reply", function (event) {
    if (typeof event.detail !== "string") return;
    var reply = parse(event.detail);
    var entry = pending.get(reply.id);
    if (!entry) return;
    pending.delete(reply.id);
    if (reply.ok) entry.resolve(reply.value);
    else entry.reject(reply.error);
  });
  function invoke(name, args) {
    return new Promise(function (resolve, reject) {
      var id = ++next;
      var call = stringify({ id: id, name: String(name), args: args === undefined ? null : args });
      pending.set(id, { resolve: resolve, reject: reject });
      window.dispatchEvent(new CustomEvent("telv-shell-call", { detail: call }));
    });
  }
  Object.defineProperty(window, "__telvShell", { value: Object.freeze({ invoke: invoke }) });
})();)js";

// The relay, in the isolated world of the top frame only.
constexpr const char* kRelayScript = R"js((function () {
  var handler = window.webkit.messageHandlers.telvShell;
  window.addEventListener("telv-shell-call", function (event) {
    if (typeof event.detail !== "string") return;
    var message = JSON.stringify({ call: event.detail, top: window === window.top, href: location.href });
    handler.postMessage(message).then(function (reply) {
      window.dispatchEvent(new CustomEvent("telv-shell-reply", { detail: reply }));
    }, function () {});
  });
})();)js";

void add_script(WebKitUserContentManager* manager, const char* source, const char* world) {
  WebKitUserScript* script =
      world == nullptr
          ? webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// Holds the engine's reply object until the shell answers, on the UI thread.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  void send(const std::string& text) {
    JSCValue* value = jsc_value_new_string(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

std::string reply_text(const nlohmann::json& id, const Result<nlohmann::json>& result) {
  nlohmann::json reply = {{"id", id}, {"ok", result.ok()}};
  if (result.ok()) {
    reply["value"] = result.value();
  } else {
    reply["error"] = result.error().message;
  }
  return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

struct ParsedMessage {
  nlohmann::json id;
  std::string name;
  nlohmann::json args;
  bool top = false;
  std::string href;
};

std::optional<ParsedMessage> parse_message(const char* text) {
  const auto outer = nlohmann::json::parse(text, nullptr, false);
  if (!outer.is_object() || !outer.contains("call") || !outer["call"].is_string() ||
      !outer.contains("top") || !outer["top"].is_boolean() || !outer.contains("href") ||
      !outer["href"].is_string()) {
    return std::nullopt;
  }
  auto call = nlohmann::json::parse(outer["call"].get<std::string>(), nullptr, false);
  if (!call.is_object() || !call.contains("id") || !call["id"].is_number_integer() ||
      !call.contains("name") || !call["name"].is_string()) {
    return std::nullopt;
  }
  ParsedMessage out;
  out.id = call["id"];
  out.name = call["name"].get<std::string>();
  if (call.contains("args")) out.args = std::move(call["args"]);
  out.top = outer["top"].get<bool>();
  out.href = outer["href"].get<std::string>();
  return out;
}

}  // namespace

PageChannel::PageChannel(WebKitUserContentManager* manager, WebKitWebView* view, std::string label,
                         const std::string& initialization_script, Backend& backend,
                         const PageCallHandler& handler)
    : manager_(manager),
      view_(view),
      label_(std::move(label)),
      backend_(backend),
      handler_(handler) {
  add_script(manager_, kInvokeScript, nullptr);
  if (!initialization_script.empty()) add_script(manager_, initialization_script.c_str(), nullptr);
  add_script(manager_, kRelayScript, kWorld);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kHandler,
                                                                         kWorld);
  signal_ = g_signal_connect(manager_, "script-message-with-reply-received::telvShell",
                             G_CALLBACK(&PageChannel::on_message), this);
}

PageChannel::~PageChannel() {
  g_signal_handler_disconnect(manager_, signal_);
  webkit_user_content_manager_unregister_script_message_handler_in_world(manager_, kHandler,
                                                                         kWorld);
}

gboolean PageChannel::on_message(WebKitUserContentManager*, JSCValue* value,
                                 WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<PageChannel*>(data);
  char* text = jsc_value_to_string(value);
  auto message = parse_message(text);
  g_free(text);
  if (!message) {
    webkit_script_message_reply_return_error_message(reply, "malformed page call");
    return TRUE;
  }
  if (!message->args.is_null() && !message->args.is_object()) {
    const std::string answer =
        reply_text(message->id, make_error("page call arguments must be an object"));
    PendingReply(reply, jsc_value_get_context(value)).send(answer);
    return TRUE;
  }

  // The engine's own record of the page, never the message's. A page that
  // has moved on since it called (the two differ) cannot be established.
  std::optional<std::string> page_url;
  if (const char* uri = webkit_web_view_get_uri(self->view_);
      uri != nullptr && message->href == uri) {
    page_url = uri;
  }

  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  Backend* backend = &self->backend_;
  Reply answer = [pending, backend, id = message->id](Result<nlohmann::json> result) {
    std::string text = reply_text(id, result);
    if (backend->is_ui_thread()) {
      pending->send(text);
      return;
    }
    (void)backend->post_to_ui([pending, text = std::move(text)] { pending->send(text); });
  };
  PageCall call{self->label_, std::move(page_url), message->top, message->name,
                std::move(message->args)};
  if (self->handler_) {
    self->handler_(std::move(call), std::move(answer));
  } else {
    answer(make_error("no page-call handler"));
  }
  return TRUE;
}

}  // namespace telv_desktop_lib::shell::gtk
