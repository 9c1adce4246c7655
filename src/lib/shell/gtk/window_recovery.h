#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/clock.h"
#include "shell/frame_initiative.h"
#include "shell/page_recovery.h"

namespace telv_desktop_lib::shell::gtk {

// The engine's side of PageRecovery for one webview: hands it the view's
// failed loads, commits and ended web processes, the network monitor's
// changes and a GLib timeout, and carries out what it asks. UI thread.
class WindowRecovery final : public RecoveryWindow {
 public:
  // The window's own load of an address, standing as given.
  using Load = std::function<void(const std::string&, const FrameInitiative::Standing&)>;
  using LoopEnding = std::function<bool()>;

  // Connect it before the window's own "decide-policy" handler: it takes
  // the notice's link first. `loop_ending` tells when the loop's end is
  // ending the web processes, which then stay ended.
  WindowRecovery(WebKitWebView* view, FrameInitiative& initiative, Clock& clock,
                 std::string app_url, Load load, LoopEnding loop_ending);
  WindowRecovery(const WindowRecovery&) = delete;
  WindowRecovery& operator=(const WindowRecovery&) = delete;
  ~WindowRecovery() override;

  // The program sends the window elsewhere: a pending try is dropped.
  void on_program_navigation() { recovery_.on_program_navigation(); }

  void show_notice(const std::string& html) override;
  void try_again(const std::string& address, const FrameInitiative::Standing& standing) override;
  void load_as_program(const std::string& address) override;
  void start_timer(Clock::Duration delay) override;
  void stop_timer() override;
  void log(const std::string& line) override;

 private:
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_resource_load_started(WebKitWebView* view, WebKitWebResource* resource,
                                       WebKitURIRequest* request, gpointer self);
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);
  static gboolean on_timeout(gpointer self);

  WebKitWebView* view_;
  FrameInitiative& initiative_;
  Load load_;
  LoopEnding loop_ending_;
  GNetworkMonitor* monitor_;
  gulong monitor_signal_ = 0;
  guint timer_ = 0;
  // The main frame's request under way sent a body.
  bool main_request_has_body_ = false;
  PageRecovery recovery_;
};

}  // namespace telv_desktop_lib::shell::gtk
