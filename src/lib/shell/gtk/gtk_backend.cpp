/*
 * Runs the program on GTK and WebKitGTK. init must come first: it records the UI thread, keeps the
 * config and makes the main loop. open_display then picks the rendering, starts GTK and builds the
 * single web context with per-identifier data and cache folders, and run_loop serves the loop
 * until quit_loop or a termination signal. Other threads reach the UI thread through post_to_ui,
 * which batches tasks into one idle source under a mutex. Windows register their views in
 * windows_, so download signals from the shared context find their window; each download must pass
 * that window's FrameInitiative and download hook before it is saved.
 */
#include "shell/gtk/gtk_backend.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <string_view>
#include <utility>

#include "shell/gtk/no_gtk_gl_warning.h"
#include "shell/gtk/relaunch.h"
#include "shell/gtk/rendering_probe.h"
#include "shell/gtk/sni_tray.h"
#include "shell/gtk/status_icon_tray.h"
#include "shell/gtk/web_window.h"
#include "shell/gtk/x11_display.h"
#include "shell/ui_thread.h"

namespace telv_desktop_lib::shell::gtk {
namespace {

// Under Wayland with no StatusNotifierWatcher: an XEmbed icon would show
// nowhere, and GtkStatusIcon only complains there.
class NoTray final : public BackendTray {
 public:
  // Accepts any menu and shows nothing, so callers see success.
  Status set_menu(const Menu&) override { return {}; }
};

class SteadyClock final : public Clock {
 public:
  // Steady time, unaffected by wall-clock changes.
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(Duration duration) override { std::this_thread::sleep_for(duration); }
};

std::string user_folder(const char* base, const std::string& identifier) {
  // The joined path is copied before g_free.
  char* path = g_build_filename(base, identifier.c_str(), nullptr);
  std::string out = path;
  g_free(path);
  return out;
}

gboolean on_ready_idle(gpointer task) {
  (*static_cast<Backend::Task*>(task))();
  // Runs once; delete_task, as the source's destroy notify, then frees the Task.
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer task) { delete static_cast<Backend::Task*>(task); }

// GDK reads GDK_GL once, inside gtk_init; the variable is gone again before
// any child (web processes, the browser the opener starts, a relaunch)
// inherits it.
bool init_gtk(Rendering rendering) {
  // The variable is set only around gtk_init_check.
  const bool gl_off = rendering == Rendering::kSoftware;
  if (gl_off) g_setenv("GDK_GL", "disable", TRUE);
  const bool opened = gtk_init_check(nullptr, nullptr);
  if (gl_off) g_unsetenv("GDK_GL");
  return opened;
}

// Holds a failed download's error text until its "finished" signal.
constexpr const char* kFailedKey = "telv-download-failed";
// The engine writes a download to its destination plus this, then renames it.
constexpr std::string_view kPartialSuffix = ".wkdownload";
// Why a download whose address does not parse is not saved.
constexpr const char* kNotAUrl = "its address is not a valid URL";
// For a file system that names no limit of its own.
constexpr long kUsualNameMax = 255;

gboolean on_terminate(gpointer backend) {
  // A session or terminal ending or a plain `kill` asks the program to quit,
  // so the clean-up runs.
  static_cast<GtkBackend*>(backend)->quit_loop(0);
  // Kept, so a second signal quits again; run_loop removes these sources after the loop ends.
  return G_SOURCE_CONTINUE;
}

// Where WebKit would save a download of this name.
std::filesystem::path proposed_destination(const char* suggested) {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // Without a download folder the home folder is used; a null suggestion yields the folder itself.
  if (folder == nullptr) folder = g_get_home_dir();
  return std::filesystem::path(folder) / (suggested != nullptr ? suggested : "");
}

std::optional<web::Url> download_url(WebKitDownload* download) {
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (uri == nullptr) return std::nullopt;
  auto url = web::parse_url(uri);
  if (!url) return std::nullopt;
  return std::move(url).value();
}

// GTK gives the icon to every window that sets none of its own.
void set_default_window_icon(const WindowIcon& icon) {
  // A buffer of the wrong size is ignored, e.g. 16×16 needs exactly 1024 bytes; rows are width×4
  // bytes.
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return;
  }
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  // The pixbuf holds its own reference to the bytes, and the default icon its own reference to the
  // pixbuf.
  g_bytes_unref(pixels);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
}

}  // namespace

GtkBackend::GtkBackend() : clock_(std::make_unique<SteadyClock>()) {}

GtkBackend::~GtkBackend() {
  if (loop_ != nullptr) g_main_loop_unref(loop_);
  if (context_ != nullptr) g_object_unref(context_);
}

Status GtkBackend::init(BackendConfig config) {
  // Whichever thread calls init becomes the UI thread; before init is_ui_thread is false.
  ui_thread_ = std::this_thread::get_id();
  executable_ = running_executable();
  config_ = std::move(config);
  loop_ = g_main_loop_new(nullptr, FALSE);
  initialized_ = true;
  return {};
}

Status GtkBackend::open_display() {
  // Probed before GTK starts, because GDK reads the GL choice only once, inside gtk_init.
  rendering_ = choose_rendering(probe_rendering());
  if (rendering_ == Rendering::kSoftware) drop_no_gtk_gl_warning();
  if (!init_gtk(rendering_)) return make_error("cannot open the display");
  if (config_.default_window_icon) set_default_window_icon(*config_.default_window_icon);
  const std::string data = user_folder(g_get_user_data_dir(), config_.identifier);
  const std::string cache = user_folder(g_get_user_cache_dir(), config_.identifier);
  // The context keeps its own reference, so the manager is released below.
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data_manager);
  const std::string cookies = data + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(data_manager), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_object_unref(data_manager);
  // Remote content runs in bubblewrap-confined web processes.
  webkit_web_context_set_sandbox_enabled(context_, TRUE);

  // Moves local_asset out of config_; it is empty afterwards.
  local_pages_ = std::make_unique<LocalPages>(std::move(config_.local_asset));
  local_pages_->register_on(context_);
  g_signal_connect(context_, "download-started", G_CALLBACK(&GtkBackend::on_download_started),
                   this);
  return {};
}

bool GtkBackend::is_ui_thread() const {
  return initialized_ && std::this_thread::get_id() == ui_thread_;
}

Status GtkBackend::post_to_ui(Task task) {
  std::lock_guard lock(posted_mutex_);
  // Refused before init and after run_loop has drained the queue.
  if (loop_ended_ || !initialized_) return make_error(kLoopEndedError);
  posted_.push_back(std::move(task));
  // A zero source id means no idle is pending, so one idle serves every task posted before it
  // runs.
  if (posted_source_ == 0) posted_source_ = g_idle_add(&GtkBackend::run_posted, this);
  return {};
}

gboolean GtkBackend::run_posted(gpointer data) {
  auto* self = static_cast<GtkBackend*>(data);
  std::deque<Task> tasks;
  {
    std::lock_guard lock(self->posted_mutex_);
    // The tasks are taken under the lock but run without it, so a task may post again; that
    // schedules a fresh idle.
    tasks.swap(self->posted_);
    self->posted_source_ = 0;
  }
  for (auto& task : tasks) task();
  return G_SOURCE_REMOVE;
}

Clock& GtkBackend::clock() { return *clock_; }

void GtkBackend::set_page_call_handler(PageCallHandler handler) {
  page_call_handler_ = std::move(handler);
}

int GtkBackend::run_loop(Task on_ready) {
  // on_ready runs at the first idle after the loop starts.
  g_idle_add_full(G_PRIORITY_DEFAULT, &on_ready_idle, new Task(std::move(on_ready)), &delete_task);
  const guint term = g_unix_signal_add(SIGTERM, &on_terminate, this);
  const guint interrupt = g_unix_signal_add(SIGINT, &on_terminate, this);
  const guint hang_up = g_unix_signal_add(SIGHUP, &on_terminate, this);
  g_main_loop_run(loop_);
  g_source_remove(term);
  g_source_remove(interrupt);
  g_source_remove(hang_up);
  // The windows leave the web processes ended now, and say nothing of it.
  loop_ending_ = true;
  // A web process that outlived the network process would report its page's
  // pending loads as WebKit's internal errors on standard error.
  for (const auto& [view, window] : windows_) webkit_web_view_terminate_web_process(view);

  std::deque<Task> dropped;
  {
    std::lock_guard lock(posted_mutex_);
    loop_ended_ = true;
    // Pending tasks are removed with their idle; they will never run.
    if (posted_source_ != 0) g_source_remove(posted_source_);
    posted_source_ = 0;
    dropped.swap(posted_);
  }
  dropped.clear();  // a waiting caller hears that the loop has ended
  return exit_code_;
}

void GtkBackend::quit_loop(int exit_code) {
  // The last call before the loop returns decides the exit code.
  exit_code_ = exit_code;
  if (loop_ != nullptr) g_main_loop_quit(loop_);
}

Result<std::unique_ptr<BackendWindow>> GtkBackend::create_window(const WindowOptions& options,
                                                                 WindowEventSink on_event) {
  auto window = std::make_unique<WebWindow>(*this, context_, options, std::move(on_event));
  // Keyed by view, since download signals name only the view.
  windows_[window->view()] = window.get();
  return std::unique_ptr<BackendWindow>(std::move(window));
}

void GtkBackend::forget_window(WebKitWebView* view) { windows_.erase(view); }

WebWindow* GtkBackend::window_of(WebKitDownload* download) const {
  const auto found = windows_.find(webkit_download_get_web_view(download));
  // Null when the view is gone or its window has no download hook; the download is then left to
  // WebKit.
  if (found == windows_.end() || !found->second->download_hook()) return nullptr;
  return found->second;
}

Result<Menu> GtkBackend::create_menu(std::vector<MenuEntry> entries) {
  std::set<std::string> ids;
  for (const MenuEntry& entry : entries) {
    const auto* item = std::get_if<MenuItem>(&entry);
    // Only items carry ids; other entries pass unchecked. Two items both named "quit" are
    // rejected.
    if (item == nullptr) continue;
    if (item->id.empty()) return make_error("a menu item has no id");
    if (!ids.insert(item->id).second)
      return make_error("the menu item id " + item->id + " is taken");
  }
  return Menu{std::move(entries)};
}

Result<std::unique_ptr<BackendTray>> GtkBackend::create_tray(const TrayOptions& options,
                                                             TraySinks sinks) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  std::unique_ptr<BackendTray> tray;
  // StatusNotifierItem when a watcher is on the session bus, else GtkStatusIcon on X11, else no
  // tray; the bus may be null.
  if (bus != nullptr && SniTray::watcher_present(bus)) {
    tray = std::make_unique<SniTray>(bus, options, std::move(sinks));
  } else if (on_x11_display()) {
    tray = std::make_unique<StatusIconTray>(options, std::move(sinks));
  } else {
    tray = std::make_unique<NoTray>();
  }
  if (bus != nullptr) g_object_unref(bus);
  return tray;
}

// Uses the executable found at init and the configured link schemes.
Status GtkBackend::relaunch() { return relaunch_after_exit(executable_, config_.link_schemes); }

Result<std::filesystem::path> GtkBackend::download_dir() const {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // Unlike proposed_destination, there is no fallback to the home folder.
  if (folder == nullptr) return make_error("unknown path");
  return std::filesystem::path(folder);
}

std::size_t GtkBackend::download_name_max(const std::filesystem::path& folder) const {
  long name_max = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = kUsualNameMax;
  const auto suffix = static_cast<long>(kPartialSuffix.size());
  // Leaves room for the partial suffix: with 255, names may have 244 bytes; a limit no longer than
  // the suffix gives 0.
  return name_max > suffix ? static_cast<std::size_t>(name_max - suffix) : 0;
}

void GtkBackend::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<GtkBackend*>(data);
  WebWindow* window = self->window_of(download);
  if (window == nullptr) return;
  auto url = download_url(download);
  if (!url) {
    // Neither the frame check nor the name rules can read it: not saved.
    webkit_download_cancel(download);
    // Reported as finished, unsaved, with no address or destination.
    DownloadEvent event = DownloadFinished{std::nullopt, std::nullopt, false, {}, kNotAUrl};
    (void)window->download_hook()(event);
    return;
  }
  // A frame of another origin saves nothing without the user.
  if (!window->initiative().download_is_ours(
          *url, request_referer(webkit_download_get_request(download)))) {
    webkit_download_cancel(download);
    return;
  }
  // failed stores its text on the download, and finished reads it there.
  g_signal_connect(download, "decide-destination", G_CALLBACK(&on_decide_destination), self);
  g_signal_connect(download, "failed", G_CALLBACK(&on_download_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(&on_download_finished), self);
}

gboolean GtkBackend::on_decide_destination(WebKitDownload* download, gchar* suggested,
                                           gpointer data) {
  WebWindow* window = static_cast<GtkBackend*>(data)->window_of(download);
  auto url = download_url(download);
  // FALSE lets WebKit choose its own destination.
  if (window == nullptr || !url) return FALSE;
  DownloadEvent event = DownloadRequested{*url, proposed_destination(suggested)};
  // The hook may refuse the download or rewrite its destination inside the event.
  if (!window->download_hook()(event)) {
    webkit_download_cancel(download);
    return TRUE;
  }
  const auto& destination = std::get<DownloadRequested>(event).destination;
  char* uri = g_filename_to_uri(destination.c_str(), nullptr, nullptr);
  // A path that does not convert leaves WebKit's own destination.
  if (uri != nullptr) webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void GtkBackend::on_download_failed(WebKitDownload* download, GError* error, gpointer) {
  const char* text = error != nullptr && error->message != nullptr ? error->message : "";
  // Stored on the download and freed with it; an error with no message stores empty text, which
  // still marks failure.
  g_object_set_data_full(G_OBJECT(download), kFailedKey, g_strdup(text), g_free);
}

void GtkBackend::on_download_finished(WebKitDownload* download, gpointer data) {
  WebWindow* window = static_cast<GtkBackend*>(data)->window_of(download);
  auto url = download_url(download);
  if (window == nullptr) return;
  DownloadFinished finished{std::move(url), std::nullopt, false, {}, {}};
  const auto* error = static_cast<const char*>(g_object_get_data(G_OBJECT(download), kFailedKey));
  // Any text stored by on_download_failed marks failure.
  finished.success = error == nullptr;
  if (error != nullptr) finished.error = error;
  const char* destination = webkit_download_get_destination(download);
  char* path =
      destination != nullptr ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr;
  if (path != nullptr) finished.destination = path;
  // The path is reported only on success; the destination whenever it is known.
  if (finished.success && path != nullptr) finished.path = path;
  g_free(path);
  DownloadEvent event = std::move(finished);
  (void)window->download_hook()(event);
}

}  // namespace telv_desktop_lib::shell::gtk
