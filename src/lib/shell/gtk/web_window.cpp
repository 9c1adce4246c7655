#include "shell/gtk/web_window.h"

#include <libsoup/soup.h>

#include <cmath>
#include <utility>

#include "shell/gtk/focus_time.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/launcher_badge.h"
#include "shell/local_scheme.h"

namespace telv_desktop_lib::shell::gtk {
namespace {

Error no_window() { return make_error("the window is gone"); }

int to_logical(double physical, int scale) {
  return static_cast<int>(std::lround(physical / scale));
}

std::optional<web::Url> parse(const char* uri) {
  if (uri == nullptr) return std::nullopt;
  auto url = web::parse_url(uri);
  if (!url) return std::nullopt;
  return std::move(url).value();
}

std::optional<web::Url> main_resource_url(WebKitWebView* view) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  return resource != nullptr ? parse(webkit_web_resource_get_uri(resource)) : std::nullopt;
}

constexpr FrameInitiative::Standing kProgramLoad{.program = true};

bool is_http(const web::Url& url) { return url.scheme() == "http" || url.scheme() == "https"; }

// Documents the engine makes itself, without handing the URL to anyone.
bool is_shown_by_engine(const web::Url& url) {
  const std::string& scheme = url.scheme();
  return scheme == "about" || scheme == "data" || scheme == "blob" || scheme == kLocalScheme;
}

SoupSameSitePolicy same_site(SameSite value) {
  switch (value) {
    case SameSite::kNone:
      return SOUP_SAME_SITE_POLICY_NONE;
    case SameSite::kLax:
      return SOUP_SAME_SITE_POLICY_LAX;
    case SameSite::kStrict:
      return SOUP_SAME_SITE_POLICY_STRICT;
  }
  return SOUP_SAME_SITE_POLICY_LAX;
}

}  // namespace

std::string_view request_referer(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* value =
      headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  return value != nullptr ? value : "";
}

WebWindow::WebWindow(GtkBackend& backend, WebKitWebContext* context, const WindowOptions& options,
                     Backend::WindowEventSink on_event)
    : backend_(backend),
      on_event_(std::move(on_event)),
      on_navigation_(options.on_navigation),
      on_new_window_(options.on_new_window),
      on_download_(options.on_download),
      alive_(std::make_shared<WebWindow*>(this)) {
  // options.background_throttling has nothing to act on: WebKitGTK 2.50 offers
  // no setting that keeps a hidden page from being throttled.
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitSettings* settings = webkit_settings_new();
  // The main window may show data: documents; which ones is the navigation
  // hook's decision, not WebKit's blanket refusal.
  webkit_settings_set_allow_top_navigation_to_data_urls(settings, TRUE);
  if (backend_.rendering() == Rendering::kSoftware) {
    // GL drawn on the CPU costs more to start than it saves. Set before the
    // view exists, so its page never starts the accelerated road.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "user-content-manager", manager, "settings", settings, nullptr));
  g_object_unref(settings);
  channel_ =
      std::make_unique<PageChannel>(manager, view_, options.label, options.initialization_script,
                                    backend_, backend_.page_call_handler());
  if (on_navigation_) {
    guard_ = std::make_unique<NavigationGuard>(
        manager, on_navigation_, [this](const std::string& uri) { load(uri, kProgramLoad); },
        [this](const web::Url& url) { initiative_.on_document_activation(url); },
        [this](const web::Url& url) { initiative_.on_activation_cancelled(url); });
  }
  g_object_unref(manager);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(options.inner_size.width),
                              static_cast<int>(options.inner_size.height));
  if (options.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(options.min_inner_size->width);
    hints.min_height = static_cast<int>(options.min_inner_size->height);
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(&WebWindow::on_delete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&WebWindow::on_configure), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(&WebWindow::on_map_change), this);
  g_signal_connect(window_, "unmap-event", G_CALLBACK(&WebWindow::on_map_change), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&WebWindow::on_destroy), this);
  if (!options.app_url.empty()) {
    // Before the window's own policy handler, which must not see the notice's link.
    recovery_ = std::make_unique<WindowRecovery>(
        view_, initiative_, backend_.clock(), options.app_url,
        [this](const std::string& uri, const FrameInitiative::Standing& standing) {
          load(uri, standing);
        },
        [this] { return backend_.loop_ending(); });
  }
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebWindow::on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&WebWindow::on_load_changed), this);
  g_signal_connect(view_, "create", G_CALLBACK(&WebWindow::on_create), this);
  g_signal_connect(view_, "resource-load-started", G_CALLBACK(&WebWindow::on_resource_load_started),
                   this);

  load(options.url, kProgramLoad);
}

void WebWindow::load(const std::string& uri, const FrameInitiative::Standing& standing) {
  if (auto url = parse(uri.c_str())) {
    initiative_.on_load(*url, parse(webkit_web_view_get_uri(view_)), standing);
  }
  webkit_web_view_load_uri(view_, uri.c_str());
}

WebWindow::~WebWindow() {
  *alive_ = nullptr;
  close();
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  self->backend_.forget_window(self->view_);
  self->channel_.reset();
  self->guard_.reset();
  self->recovery_.reset();
  self->window_ = nullptr;
  self->view_ = nullptr;
}

void WebWindow::close() {
  if (!gone()) gtk_widget_destroy(window_);
}

int WebWindow::scale() const { return gone() ? 1 : gtk_widget_get_scale_factor(window_); }

GdkWindowState WebWindow::state() const {
  GdkWindow* gdk_window = gone() ? nullptr : gtk_widget_get_window(window_);
  return gdk_window == nullptr ? static_cast<GdkWindowState>(0) : gdk_window_get_state(gdk_window);
}

void WebWindow::emit(WindowEvent event) {
  if (on_event_) on_event_(event);
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  // The shell decides: it closes the window itself unless a handler vetoes.
  static_cast<WebWindow*>(data)->emit(CloseRequested{});
  return TRUE;
}

gboolean WebWindow::on_map_change(GtkWidget* widget, GdkEvent* event, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  self->on_screen_ = event->type == GDK_MAP;
  if (self->on_screen_) on_configure(widget, nullptr, data);
  return FALSE;
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  // Until the window manager has framed and mapped the window, GTK reports
  // (0, 0) or the inner window's place; neither is a move.
  if (!self->on_screen_) return FALSE;
  auto position = self->outer_position();
  auto size = self->inner_size();
  if (position && self->last_position_ != *position) {
    self->last_position_ = *position;
    self->emit(Moved{*position});
  }
  if (size && self->last_size_ != *size) {
    self->last_size_ = *size;
    self->emit(Resized{*size});
  }
  return FALSE;
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // WebKit does not say here whether the target is the main frame. The
      // top frame's links and forms to other http(s) origins were taken by
      // the navigation guard; the remaining http(s) navigations are decided
      // at their main-frame response below. Schemes without a response are
      // decided here, for any frame: so that no frame's script can hand a
      // link to a deep link or another program on its own, one the engine
      // cannot show itself needs the user's gesture.
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      auto url = parse(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
      const bool gesture = webkit_navigation_action_is_user_gesture(action);
      if (url) self->initiative_.on_action(*url, gesture);
      if (!self->on_navigation_ || !url || is_http(*url)) return FALSE;
      if (!is_shown_by_engine(*url) && !gesture) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      if (!self->on_navigation_(*url, NavigationStarter::kWindow)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      self->on_new_window_action(webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
      auto url = parse(webkit_uri_request_get_uri(request));
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
        // A gesture in a frame was for that frame's own navigation.
        if (url) self->initiative_.on_frame_response(*url);
        return FALSE;
      }
      if (!self->on_navigation_ || !url || !is_http(*url)) return FALSE;
      // A frame of another origin that sends the window elsewhere on its own
      // gets nothing handed on.
      const NavigationStarter starter =
          self->initiative_.main_response_is_ours(*url, request_referer(request))
              ? NavigationStarter::kWindow
              : NavigationStarter::kForeignFrame;
      if (!self->on_navigation_(*url, starter)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

void WebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      // The view's address here is still the shown document's for a load
      // that a page starts, and none at all for the first: the load's own
      // address comes with its main resource.
      self->initiative_.on_main_load_started();
      break;
    case WEBKIT_LOAD_REDIRECTED:
      self->initiative_.on_main_load_redirected(main_resource_url(view));
      break;
    case WEBKIT_LOAD_COMMITTED:
      self->initiative_.on_main_committed(parse(webkit_web_view_get_uri(view)));
      break;
    case WEBKIT_LOAD_FINISHED:
      break;
  }
}

void WebWindow::on_resource_load_started(WebKitWebView* view, WebKitWebResource* resource,
                                         WebKitURIRequest* request, gpointer data) {
  if (resource != webkit_web_view_get_main_resource(view)) return;
  static_cast<WebWindow*>(data)->initiative_.on_main_request(
      parse(webkit_uri_request_get_uri(request)), request_referer(request));
}

GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  static_cast<WebWindow*>(data)->on_new_window_action(action);
  return nullptr;
}

void WebWindow::on_new_window_action(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  auto url = parse(webkit_uri_request_get_uri(request));
  if (!url || !on_new_window_) return;
  // What the window loads in place of the new window is the page's
  // navigation, standing only as the page's action did.
  new_window_standing_ = initiative_.on_new_window_action(
      *url, webkit_navigation_action_is_user_gesture(action), request_referer(request));
  on_new_window_(*url);
  new_window_standing_.reset();
}

Status WebWindow::unminimize() {
  if (gone()) return no_window();
  gtk_window_deiconify(GTK_WINDOW(window_));
  return {};
}

Status WebWindow::show() {
  if (gone()) return no_window();
  // A window shown again would be placed anew by the window manager: it
  // goes back where, and as large as, it was hidden, or as asked meanwhile.
  if (hidden_geometry_ && !gtk_widget_get_visible(window_)) {
    gtk_window_move(GTK_WINDOW(window_), hidden_geometry_->x, hidden_geometry_->y);
    gtk_window_resize(GTK_WINDOW(window_), hidden_geometry_->width, hidden_geometry_->height);
  }
  hidden_geometry_.reset();
  gtk_widget_show(window_);
  return {};
}

Status WebWindow::hide() {
  if (gone()) return no_window();
  if (gtk_widget_get_visible(window_)) {
    GdkRectangle geometry{};
    gtk_window_get_position(GTK_WINDOW(window_), &geometry.x, &geometry.y);
    gtk_window_get_size(GTK_WINDOW(window_), &geometry.width, &geometry.height);
    hidden_geometry_ = geometry;
  }
  gtk_widget_hide(window_);
  return {};
}

Status WebWindow::set_focus() {
  if (gone()) return no_window();
  // A second launch asks from no user event of ours; the stamp still lets
  // the window manager give the window the focus.
  gtk_window_present_with_time(GTK_WINDOW(window_), focus_time(window_));
  return {};
}

Status WebWindow::maximize() {
  if (gone()) return no_window();
  gtk_window_maximize(GTK_WINDOW(window_));
  return {};
}

Status WebWindow::set_fullscreen(bool fullscreen) {
  if (gone()) return no_window();
  if (fullscreen) {
    gtk_window_fullscreen(GTK_WINDOW(window_));
  } else {
    gtk_window_unfullscreen(GTK_WINDOW(window_));
  }
  return {};
}

Status WebWindow::set_decorations(bool decorated) {
  if (gone()) return no_window();
  gtk_window_set_decorated(GTK_WINDOW(window_), decorated);
  return {};
}

Status WebWindow::set_outer_position(PhysicalPosition position) {
  if (gone()) return no_window();
  const int x = to_logical(position.x, scale());
  const int y = to_logical(position.y, scale());
  gtk_window_move(GTK_WINDOW(window_), x, y);
  // A hidden window comes back at the place asked for last.
  if (hidden_geometry_) {
    hidden_geometry_->x = x;
    hidden_geometry_->y = y;
  }
  return {};
}

Status WebWindow::set_inner_size(PhysicalSize size) {
  if (gone()) return no_window();
  const int width = std::max(1, to_logical(size.width, scale()));
  const int height = std::max(1, to_logical(size.height, scale()));
  gtk_window_resize(GTK_WINDOW(window_), width, height);
  if (hidden_geometry_) {
    hidden_geometry_->width = width;
    hidden_geometry_->height = height;
  }
  return {};
}

Status WebWindow::set_badge_count(std::optional<std::uint32_t> count,
                                  const std::string& desktop_entry) {
  return send_launcher_badge(count, desktop_entry);
}

Result<PhysicalSize> WebWindow::inner_size() {
  if (gone()) return no_window();
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  const auto s = static_cast<std::uint32_t>(scale());
  return PhysicalSize{static_cast<std::uint32_t>(width) * s,
                      static_cast<std::uint32_t>(height) * s};
}

Result<PhysicalPosition> WebWindow::outer_position() {
  if (gone()) return no_window();
  int x = 0;
  int y = 0;
  gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  return PhysicalPosition{x * scale(), y * scale()};
}

Result<bool> WebWindow::is_maximized() {
  if (gone()) return no_window();
  return static_cast<bool>(gtk_window_is_maximized(GTK_WINDOW(window_)));
}

Result<bool> WebWindow::is_minimized() {
  if (gone()) return no_window();
  return (state() & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

Result<bool> WebWindow::is_visible() {
  if (gone()) return no_window();
  return static_cast<bool>(gtk_widget_get_visible(window_));
}

Result<bool> WebWindow::is_decorated() {
  if (gone()) return no_window();
  return static_cast<bool>(gtk_window_get_decorated(GTK_WINDOW(window_)));
}

Result<bool> WebWindow::is_fullscreen() {
  if (gone()) return no_window();
  return (state() & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

Result<bool> WebWindow::is_focused() {
  if (gone()) return no_window();
  return static_cast<bool>(gtk_window_is_active(GTK_WINDOW(window_)));
}

Result<std::vector<Monitor>> WebWindow::available_monitors() {
  if (gone()) return no_window();
  GdkDisplay* display = gtk_widget_get_display(window_);
  std::vector<Monitor> monitors;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const int s = gdk_monitor_get_scale_factor(monitor);
    monitors.push_back({{area.x * s, area.y * s},
                        {static_cast<std::uint32_t>(area.width * s),
                         static_cast<std::uint32_t>(area.height * s)}});
  }
  return monitors;
}

// What a cookie's completion needs: the window, if it still exists, and the caller's callback.
struct CookieRequest {
  std::shared_ptr<WebWindow*> alive;
  CookieStored on_stored;
};

Status WebWindow::set_cookie(const Cookie& cookie, CookieStored on_stored) {
  if (gone()) return no_window();
  if (cookie.name.empty() || cookie.domain.empty()) {
    return make_error("a cookie needs a name and a domain");
  }
  SoupCookie* soup_cookie =
      soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), cookie.domain.c_str(),
                      cookie.path.c_str(), static_cast<int>(cookie.max_age_seconds));
  soup_cookie_set_same_site_policy(soup_cookie, same_site(cookie.same_site));
  WebKitCookieManager* manager = webkit_website_data_manager_get_cookie_manager(
      webkit_web_view_get_website_data_manager(view_));
  ++cookies_pending_;
  webkit_cookie_manager_add_cookie(manager, soup_cookie, nullptr, &WebWindow::on_cookie_added,
                                   new CookieRequest{alive_, std::move(on_stored)});
  soup_cookie_free(soup_cookie);
  return {};
}

void WebWindow::on_cookie_added(GObject* manager, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CookieRequest> request(static_cast<CookieRequest*>(data));
  GError* error = nullptr;
  Status stored;
  if (!webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(manager), result, &error)) {
    stored = make_error(error != nullptr ? error->message : "the cookie store refused the cookie");
  }
  g_clear_error(&error);
  if (request->on_stored) request->on_stored(stored);
  WebWindow* self = *request->alive;
  if (self == nullptr) return;
  // A failed cookie holds the first page back no longer.
  --self->cookies_pending_;
  self->load_when_cookies_are_set();
}

void WebWindow::load_when_cookies_are_set() {
  if (cookies_pending_ > 0 || !load_after_cookies_ || gone()) return;
  const PendingLoad pending = std::move(*load_after_cookies_);
  load_after_cookies_.reset();
  load(pending.uri, pending.standing);
}

Status WebWindow::navigate(const web::Url& url) {
  if (gone()) return no_window();
  if (recovery_) recovery_->on_program_navigation();
  // The cookie store must hold every cookie set so far before the request.
  load_after_cookies_ = PendingLoad{url.serialize(), new_window_standing_.value_or(kProgramLoad)};
  load_when_cookies_are_set();
  return {};
}

Status WebWindow::evaluate_script(const std::string& script) {
  if (gone()) return no_window();
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  return {};
}

}  // namespace telv_desktop_lib::shell::gtk
