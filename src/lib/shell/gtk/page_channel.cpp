#include "shell/gtk/page_channel.h"

#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "shell/gtk/user_script.h"
#include "shell/page_message.h"

namespace telv_desktop_lib::shell::gtk {
namespace {

constexpr const char* kWorld = "telv-shell";
constexpr const char* kHandler = "telvShell";

// The page's side: window.__telvShell.invoke(name, args) gives a promise that
// resolves with the answer or rejects with the error text. It keeps the
// built-ins it needs from before the page's own scripts run, and builds the
// call's envelope itself, so nothing the page changes later (toJSON, Map,
// dispatchEvent) can keep a call from being sent or its answer from arriving.
constexpr const char* kInvokeScript = R"js((function () {
  var apply = Reflect.apply;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var toText = String;
  var PromiseOf = Promise;
  var EventOf = CustomEvent;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var detailOf = Object.getOwnPropertyDescriptor(CustomEvent.prototype, "detail").get;
  var pending = Object.create(null);
  var next = 0;
  apply(EventTarget.prototype.addEventListener, window, ["telv-shell-reply", function (event) {
    var detail = apply(detailOf, event, []);
    if (typeof detail !== "string") return;
    var reply = parse(detail);
    var entry = pending[reply.id];
    if (!entry) return;
    delete pending[reply.id];
    if (reply.ok) entry.resolve(reply.value);
    else entry.reject(reply.error);
  }]);
  function invoke(name, args) {
    return new PromiseOf(function (resolve, reject) {
      var argsText;
      try {
        argsText = args === undefined ? "null" : stringify(args);
      } catch (error) {
        argsText = undefined;
      }
      if (typeof argsText !== "string") {
        reject("the page call's arguments cannot be sent as JSON");
        return;
      }
      var id = ++next;
      var call = "{\"id\":" + id + ",\"name\":" + stringify(toText(name)) + ",\"args\":" + argsText + "}";
      pending[id] = { resolve: resolve, reject: reject };
      apply(dispatch, window, [new EventOf("telv-shell-call", { detail: call })]);
    });
  }
  Object.defineProperty(window, "__telvShell", { value: Object.freeze({ invoke: invoke }) });
})();)js";

// The relay, in the isolated world of the top frame only. Every call it
// takes gets one reply, an error one when the native side could not answer.
constexpr const char* kRelayScript = R"js((function () {
  var handler = window.webkit.messageHandlers.telvShell;
  function reply(text) {
    window.dispatchEvent(new CustomEvent("telv-shell-reply", { detail: text }));
  }
  function idOf(call) {
    try {
      var id = JSON.parse(call).id;
      return id === undefined ? null : id;
    } catch (error) {
      return null;
    }
  }
  window.addEventListener("telv-shell-call", function (event) {
    if (typeof event.detail !== "string") return;
    var call = event.detail;
    var message = JSON.stringify({ call: call, top: window === window.top, href: location.href });
    handler.postMessage(message).then(reply, function (error) {
      var text = String(error && error.message !== undefined ? error.message : error);
      reply(JSON.stringify({ id: idOf(call), ok: false, error: "the page call failed: " + text }));
    });
  });
})();)js";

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

}  // namespace

PageChannel::PageChannel(WebKitUserContentManager* manager, WebKitWebView* view, std::string label,
                         const std::string& initialization_script, Backend& backend,
                         const PageCallHandler& handler)
    : manager_(manager),
      view_(view),
      label_(std::move(label)),
      backend_(backend),
      handler_(handler) {
  add_document_start_script(manager_, kInvokeScript, nullptr, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  if (!initialization_script.empty())
    add_document_start_script(manager_, initialization_script.c_str(), nullptr,
                              WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  add_document_start_script(manager_, kRelayScript, kWorld, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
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
  auto read = read_page_message(text);
  g_free(text);
  if (auto* unreadable = std::get_if<UnreadableMessage>(&read)) {
    PendingReply(reply, jsc_value_get_context(value))
        .send(page_reply_text(unreadable->id, make_error(unreadable->error)));
    return TRUE;
  }
  auto* message = std::get_if<PageMessage>(&read);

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
    std::string text = page_reply_text(id, result);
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
