#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/backend.h"
#include "shell/frame_initiative.h"
#include "shell/gtk/navigation_guard.h"
#include "shell/gtk/page_channel.h"
#include "shell/gtk/window_recovery.h"

namespace telv_desktop_lib::shell::gtk {

class GtkBackend;

// The Referer that the engine sends with `request`, the address (or origin)
// of the document that started it; empty when it sends none.
std::string_view request_referer(WebKitURIRequest* request);

// One GtkWindow holding one WebKitWebView. Sizes and positions cross this
// class in physical pixels; GTK works in logical ones.
class WebWindow final : public BackendWindow {
 public:
  WebWindow(GtkBackend& backend, WebKitWebContext* context, const WindowOptions& options,
            Backend::WindowEventSink on_event);
  ~WebWindow() override;

  Status unminimize() override;
  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Status maximize() override;
  Status set_fullscreen(bool fullscreen) override;
  Status set_decorations(bool decorated) override;
  Status set_outer_position(PhysicalPosition position) override;
  Status set_inner_size(PhysicalSize size) override;
  Status set_badge_count(std::optional<std::uint32_t> count,
                         const std::string& desktop_entry) override;
  void close() override;

  Result<PhysicalSize> inner_size() override;
  Result<PhysicalPosition> outer_position() override;
  Result<bool> is_maximized() override;
  Result<bool> is_minimized() override;
  Result<bool> is_visible() override;
  Result<bool> is_decorated() override;
  Result<bool> is_fullscreen() override;
  Result<bool> is_focused() override;
  Result<std::vector<Monitor>> available_monitors() override;

  Status set_cookie(const Cookie& cookie, CookieStored on_stored) override;
  Status navigate(const web::Url& url) override;
  Status evaluate_script(const std::string& script) override;

  WebKitWebView* view() const { return view_; }
  // The download hook of the window's options, for the backend's download signal.
  const DownloadHook& download_hook() const { return on_download_; }
  // Who stands behind what the window's frames ask for; the backend asks it
  // before a download goes ahead.
  FrameInitiative& initiative() { return initiative_; }

 private:
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_map_change(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_resource_load_started(WebKitWebView* view, WebKitWebResource* resource,
                                       WebKitURIRequest* request, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void on_cookie_added(GObject* manager, GAsyncResult* result, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);

  bool gone() const { return window_ == nullptr; }
  int scale() const;
  GdkWindowState state() const;
  void emit(WindowEvent event);
  void load_when_cookies_are_set();
  void on_new_window_action(WebKitNavigationAction* action);
  void load(const std::string& uri, const FrameInitiative::Standing& standing);

  GtkBackend& backend_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<PageChannel> channel_;
  Backend::WindowEventSink on_event_;
  NavigationHook on_navigation_;
  NewWindowHook on_new_window_;
  DownloadHook on_download_;
  FrameInitiative initiative_;
  std::unique_ptr<NavigationGuard> guard_;
  std::unique_ptr<WindowRecovery> recovery_;

  // Logical position and size at the latest hide, for the next show.
  std::optional<GdkRectangle> hidden_geometry_;
  std::optional<PhysicalPosition> last_position_;
  bool on_screen_ = false;  // mapped by the window manager
  std::optional<PhysicalSize> last_size_;
  // Outlives the window for callbacks that may finish after it is gone.
  std::shared_ptr<WebWindow*> alive_;
  int cookies_pending_ = 0;
  struct PendingLoad {
    std::string uri;
    FrameInitiative::Standing standing;
  };
  std::optional<PendingLoad> load_after_cookies_;
  // Set while the new-window hook runs: the page whose action it decides.
  std::optional<FrameInitiative::Standing> new_window_standing_;
};

}  // namespace telv_desktop_lib::shell::gtk
