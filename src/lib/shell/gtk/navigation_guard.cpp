#include "shell/gtk/navigation_guard.h"

#include <optional>
#include <string>
#include <utility>

#include "shell/gtk/user_script.h"

namespace telv_desktop_lib::shell::gtk {
namespace {

constexpr const char* kWorld = "telv-navigation";
constexpr const char* kHandler = "telvNavigation";

// Runs in the isolated world, so the page can neither see it nor change the
// objects it uses. Its listeners sit on window, in the bubbling phase: the
// page's own handlers have had their say (a cancelled event is left alone).
// Only navigations of the top frame are taken, from the top frame itself or
// from a frame of its origin; new windows reach the new-window hook anyway.
// A frame of another origin is left to the checks at the response: what it
// hands over here would count as the window's own. A frame that the top
// document made without an address (about:blank, srcdoc) has the top
// document's origin while its location's is "null": origins are compared as
// the documents', not as their addresses'.
// The same documents tell which links and forms they activate, so that a
// request that carries no Referer can still be known as theirs. The click is
// taken in the capturing phase, where no page handler can stop it first;
// once the event's dispatch is over, an activation that a handler cancelled
// is withdrawn, so that it lends no later action its name.
constexpr const char* kGuardScript = R"js((function () {
  var handler = window.webkit.messageHandlers.telvNavigation;
  var inTop = window === window.top;

  function sameOriginAsTop() {
    if (inTop) return true;
    try { return window.top.origin === self.origin; } catch (e) { return false; }
  }
  function baseTarget() {
    var base = document.querySelector("base[target]");
    return base ? base.getAttribute("target") : "";
  }
  function attribute(element, name) {
    return element && element.hasAttribute(name) ? element.getAttribute(name) : null;
  }
  function isTop(target) {
    target = (target === null ? baseTarget() : target).toLowerCase();
    if (target === "_top") return true;
    if (target === "_parent") return window.parent === window.top;
    return inTop && (target === "" || target === "_self");
  }
  function httpUrl(text) {
    var url;
    try { url = new URL(text, document.baseURI); } catch (e) { return null; }
    return url.protocol === "http:" || url.protocol === "https:" ? url : null;
  }
  function elsewhere(url) {
    return url !== null && url.origin !== self.origin;
  }
  function link(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) return node;
    }
    return null;
  }

  function activated(event, url) {
    handler.postMessage({ activated: url });
    setTimeout(function () {
      if (event.defaultPrevented) handler.postMessage({ cancelled: url });
    }, 0);
  }

  window.addEventListener("click", function (event) {
    if (!sameOriginAsTop()) return;
    var anchor = link(event);
    if (anchor && anchor.hasAttribute("href")) activated(event, anchor.href);
  }, true);

  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || !sameOriginAsTop()) return;
    if (event.ctrlKey || event.shiftKey || event.metaKey || event.altKey) return;
    var anchor = link(event);
    if (!anchor || !anchor.hasAttribute("href")) return;
    if (!isTop(attribute(anchor, "target"))) return;
    var url = httpUrl(anchor.href);
    if (!elsewhere(url)) return;
    event.preventDefault();
    handler.postMessage({ navigate: url.href });
  });

  window.addEventListener("submit", function (event) {
    var form = event.target;
    if (event.defaultPrevented || !(form instanceof HTMLFormElement) || !sameOriginAsTop()) return;
    var submitter = event.submitter || null;
    var method = (submitter && submitter.hasAttribute("formmethod") ? submitter.formMethod : form.method);
    if (method === "dialog") return;
    var url = httpUrl(submitter && submitter.hasAttribute("formaction") ? submitter.formAction : form.action);
    if (url === null) return;
    if (method === "get") {
      try { url.search = new URLSearchParams(new FormData(form, submitter)).toString(); } catch (e) { return; }
    }
    var target = attribute(submitter, "formtarget");
    if (!elsewhere(url) || !isTop(target === null ? attribute(form, "target") : target)) {
      activated(event, url.href);
      return;
    }
    event.preventDefault();
    handler.postMessage({ navigate: url.href });
  });
})();)js";

// The URL under `key` of the script's message, an object of one property.
std::optional<web::Url> message_url(JSCValue* message, const char* key) {
  if (!jsc_value_is_object(message) || !jsc_value_object_has_property(message, key)) {
    return std::nullopt;
  }
  JSCValue* value = jsc_value_object_get_property(message, key);
  std::optional<web::Url> url;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    if (auto parsed = web::parse_url(text)) url = std::move(parsed).value();
    g_free(text);
  }
  g_object_unref(value);
  return url;
}

}  // namespace

NavigationGuard::NavigationGuard(WebKitUserContentManager* manager, const NavigationHook& hook,
                                 Load load, Activation on_activated, Activation on_cancelled)
    : manager_(manager),
      hook_(hook),
      load_(std::move(load)),
      on_activated_(std::move(on_activated)),
      on_cancelled_(std::move(on_cancelled)) {
  add_document_start_script(manager_, kGuardScript, kWorld, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  webkit_user_content_manager_register_script_message_handler_in_world(manager_, kHandler, kWorld);
  signal_ = g_signal_connect(manager_, "script-message-received::telvNavigation",
                             G_CALLBACK(&NavigationGuard::on_message), this);
}

NavigationGuard::~NavigationGuard() {
  g_signal_handler_disconnect(manager_, signal_);
  webkit_user_content_manager_unregister_script_message_handler_in_world(manager_, kHandler,
                                                                         kWorld);
}

void NavigationGuard::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                 gpointer data) {
  auto* self = static_cast<NavigationGuard*>(data);
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (std::optional<web::Url> activated = message_url(message, "activated")) {
    self->on_activated_(*activated);
    return;
  }
  if (std::optional<web::Url> cancelled = message_url(message, "cancelled")) {
    self->on_cancelled_(*cancelled);
    return;
  }
  std::optional<web::Url> url = message_url(message, "navigate");
  if (!url || !self->hook_) return;
  // The script has cancelled the engine's own navigation; an allowed one is
  // started again from here.
  if (self->hook_(*url, NavigationStarter::kWindow)) self->load_(url->serialize());
}

}  // namespace telv_desktop_lib::shell::gtk
