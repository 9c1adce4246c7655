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
// hands over here would count as the window's own.
constexpr const char* kGuardScript = R"js((function () {
  var handler = window.webkit.messageHandlers.telvNavigation;
  var inTop = window === window.top;

  function sameOriginAsTop() {
    if (inTop) return true;
    try { return window.top.location.origin === location.origin; } catch (e) { return false; }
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
  function elsewhere(text) {
    var url;
    try { url = new URL(text, document.baseURI); } catch (e) { return null; }
    if (url.protocol !== "http:" && url.protocol !== "https:") return null;
    return url.origin === location.origin ? null : url;
  }
  function link(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) return node;
    }
    return null;
  }

  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || !sameOriginAsTop()) return;
    if (event.ctrlKey || event.shiftKey || event.metaKey || event.altKey) return;
    var anchor = link(event);
    if (!anchor || !anchor.hasAttribute("href")) return;
    if (!isTop(attribute(anchor, "target"))) return;
    var url = elsewhere(anchor.href);
    if (!url) return;
    event.preventDefault();
    handler.postMessage(url.href);
  });

  window.addEventListener("submit", function (event) {
    var form = event.target;
    if (event.defaultPrevented || !(form instanceof HTMLFormElement) || !sameOriginAsTop()) return;
    var submitter = event.submitter || null;
    var target = attribute(submitter, "formtarget");
    if (!isTop(target === null ? attribute(form, "target") : target)) return;
    var method = (submitter && submitter.hasAttribute("formmethod") ? submitter.formMethod : form.method);
    if (method === "dialog") return;
    var url = elsewhere(submitter && submitter.hasAttribute("formaction") ? submitter.formAction : form.action);
    if (!url) return;
    if (method === "get") {
      try { url.search = new URLSearchParams(new FormData(form, submitter)).toString(); } catch (e) { return; }
    }
    event.preventDefault();
    handler.postMessage(url.href);
  });
})();)js";

std::optional<web::Url> message_url(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  char* text = jsc_value_to_string(value);
  auto url = web::parse_url(text);
  g_free(text);
  if (!url) return std::nullopt;
  return std::move(url).value();
}

}  // namespace

NavigationGuard::NavigationGuard(WebKitUserContentManager* manager, const NavigationHook& hook,
                                 Load load)
    : manager_(manager), hook_(hook), load_(std::move(load)) {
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
  std::optional<web::Url> url = message_url(webkit_javascript_result_get_js_value(result));
  if (!url || !self->hook_) return;
  // The script has cancelled the engine's own navigation; an allowed one is
  // started again from here.
  if (self->hook_(*url, NavigationStarter::kWindow)) self->load_(url->serialize());
}

}  // namespace telv_desktop_lib::shell::gtk
