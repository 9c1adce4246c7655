/*
 * Connects one webview's load, commit, policy and process-end signals, plus the default network
 * monitor, to a PageRecovery, and carries out what PageRecovery asks for: notice pages, reloads,
 * one GLib timer and log lines. The view's engine events become PageRecovery calls. The only state
 * kept between signals is the pending timer id and whether the main frame's current request sent a
 * body. That flag is set when the main resource starts loading and read when a load fails. The
 * destructor removes the timer and every handler before the object is gone.
 */
#include "shell/gtk/window_recovery.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "shell/notice_page.h"

namespace telv_desktop_lib::shell::gtk {
namespace {

// Gives nullopt for a null or unparsable address, so a commit with no URI reaches PageRecovery as
// nullopt.
std::optional<web::Url> parse(const char* uri) {
  if (uri == nullptr) return std::nullopt;
  auto url = web::parse_url(uri);
  if (!url) return std::nullopt;
  return std::move(url).value();
}

// The network's own errors come from GIO (refused, unreachable, timed out)
// and its resolver (no such host); a cancelled load, a response that became
// a download and a refusal by policy come from WebKit's domains.
LoadFailure failure_of(const GError* error) {
  if (error == nullptr) return LoadFailure::kOther;
  if (error->domain == G_IO_ERROR) {
    // A cancelled load is in the GIO domain but maps to kOther, so it is not counted as a network
    // failure.
    return error->code == G_IO_ERROR_CANCELLED ? LoadFailure::kOther : LoadFailure::kNetwork;
  }
  return error->domain == G_RESOLVER_ERROR ? LoadFailure::kNetwork : LoadFailure::kOther;
}

ProcessEnd end_of(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return ProcessEnd::kCrashed;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return ProcessEnd::kExceededMemoryLimit;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return ProcessEnd::kEndedByProgram;
  }
  // Any reason outside the three listed values is reported as a crash.
  return ProcessEnd::kCrashed;
}

bool sends_body(const char* method) {
  // A null method counts as bodiless; any other method than GET and HEAD, such as POST, counts as
  // sending a body.
  return method != nullptr && std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0;
}

}  // namespace

WindowRecovery::WindowRecovery(WebKitWebView* view, FrameInitiative& initiative, Clock& clock,
                               std::string app_url, Load load, LoopEnding loop_ending)
    : view_(view),
      initiative_(initiative),
      load_(std::move(load)),
      loop_ending_(std::move(loop_ending)),
      monitor_(g_network_monitor_get_default()),
      recovery_(*this, clock, std::move(app_url)) {
  // Signal handlers run in connection order, so this one sees navigation decisions before any
  // handler connected after this constructor.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&WindowRecovery::on_decide_policy), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(&WindowRecovery::on_load_failed), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&WindowRecovery::on_load_changed), this);
  g_signal_connect(view_, "resource-load-started",
                   G_CALLBACK(&WindowRecovery::on_resource_load_started), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&WindowRecovery::on_terminated),
                   this);
  // The monitor is the shared process default and outlives this object, so the handler id is kept
  // for the destructor.
  monitor_signal_ = g_signal_connect(monitor_, "network-changed",
                                     G_CALLBACK(&WindowRecovery::on_network_changed), this);
}

WindowRecovery::~WindowRecovery() {
  // Removed first so a pending timeout cannot call into a destroyed object.
  stop_timer();
  g_signal_handler_disconnect(monitor_, monitor_signal_);
  g_signal_handlers_disconnect_by_data(view_, this);
}

void WindowRecovery::show_notice(const std::string& html) {
  webkit_web_view_load_alternate_html(view_, html.c_str(), PageRecovery::notice_address().c_str(),
                                      nullptr);
}

void WindowRecovery::try_again(const std::string& address,
                               const FrameInitiative::Standing& standing) {
  load_(address, standing);
}

void WindowRecovery::load_as_program(const std::string& address) {
  // Only `program` is set; the other fields of Standing keep their defaults.
  load_(address, FrameInitiative::Standing{.program = true});
}

void WindowRecovery::start_timer(Clock::Duration delay) {
  stop_timer();
  // Rounds up, so a 1.2 ms delay waits 2 ms rather than 1; stopping first keeps at most one timer
  // alive.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
  timer_ = g_timeout_add(static_cast<guint>(ms), &WindowRecovery::on_timeout, this);
}

void WindowRecovery::stop_timer() {
  // Zero means no timer, since GLib never hands out source id 0.
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
}

void WindowRecovery::log(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

gboolean WindowRecovery::on_timeout(gpointer data) {
  auto* self = static_cast<WindowRecovery*>(data);
  // Cleared before on_timer so it can start a new timer, and a stop_timer there won't remove this
  // source, which is already ending.
  self->timer_ = 0;
  self->recovery_.on_timer();
  return G_SOURCE_REMOVE;
}

gboolean WindowRecovery::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                        gpointer data) {
  auto* self = static_cast<WindowRecovery*>(data);
  // No address: FALSE leaves the failure to other handlers.
  if (uri == nullptr) return FALSE;
  // Asked before anything else changes who stands behind the load.
  const FrameInitiative::Standing standing = self->initiative_.main_load_standing();
  // A missing error or message gives empty text.
  const std::string text = error != nullptr && error->message != nullptr ? error->message : "";
  // PageRecovery's answer becomes the signal's result; TRUE stops further handlers. The body flag
  // is from the latest main-resource request.
  return self->recovery_.on_load_failed(uri, failure_of(error), text, standing,
                                        self->main_request_has_body_);
}

void WindowRecovery::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  static_cast<WindowRecovery*>(data)->recovery_.on_committed(parse(webkit_web_view_get_uri(view)));
}

void WindowRecovery::on_resource_load_started(WebKitWebView* view, WebKitWebResource* resource,
                                              WebKitURIRequest* request, gpointer data) {
  // Subresource requests must not overwrite the main frame's flag.
  if (resource != webkit_web_view_get_main_resource(view)) return;
  static_cast<WindowRecovery*>(data)->main_request_has_body_ =
      sends_body(webkit_uri_request_get_http_method(request));
}

void WindowRecovery::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                   gpointer data) {
  auto* self = static_cast<WindowRecovery*>(data);
  // While the loop is ending, the ended process is not reported, so nothing reloads it.
  if (self->loop_ending_()) return;
  self->recovery_.on_process_ended(end_of(reason));
}

gboolean WindowRecovery::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WindowRecovery*>(data);
  // Other decision types, and any navigation while no notice is shown, pass through to later
  // handlers.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || !self->recovery_.shows_notice()) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Only an exact match with the notice's try address is taken over.
  if (uri == nullptr || try_now_address() != uri) return FALSE;
  // The try stands as the load that failed, not as a navigation of its own.
  webkit_policy_decision_ignore(decision);
  // The navigation is ignored before PageRecovery retries the failed load itself.
  self->recovery_.on_try_now();
  return TRUE;
}

void WindowRecovery::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  static_cast<WindowRecovery*>(data)->recovery_.on_network_changed(available != FALSE);
}

}  // namespace telv_desktop_lib::shell::gtk
