#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "shell/backend.h"
#include "shell/gtk/local_pages.h"
#include "shell/rendering_choice.h"

namespace telv_desktop_lib::shell::gtk {

class WebWindow;

// The real platform: the GTK main loop on the UI thread, one WebKit web
// context whose data and cookies live under $XDG_DATA_HOME/<identifier>, and
// one GtkWindow with one WebKitWebView per window.
class GtkBackend final : public Backend {
 public:
  GtkBackend();
  ~GtkBackend() override;

  Status init(BackendConfig config) override;
  Status open_display() override;
  bool is_ui_thread() const override;
  Status post_to_ui(Task task) override;
  Clock& clock() override;
  void set_page_call_handler(PageCallHandler handler) override;
  int run_loop(Task on_ready) override;
  void quit_loop(int exit_code) override;
  Result<std::unique_ptr<BackendWindow>> create_window(const WindowOptions& options,
                                                       WindowEventSink on_event) override;
  Result<Menu> create_menu(std::vector<MenuEntry> entries) override;
  Result<std::unique_ptr<BackendTray>> create_tray(const TrayOptions& options,
                                                   TraySinks sinks) override;
  Status relaunch() override;
  Result<std::filesystem::path> download_dir() const override;
  std::size_t download_name_max(const std::filesystem::path& folder) const override;

  // Used by the windows.
  const PageCallHandler& page_call_handler() const { return page_call_handler_; }
  // Chosen once, before gtk_init.
  Rendering rendering() const { return rendering_; }
  // The loop has ended and is ending the web processes.
  bool loop_ending() const { return loop_ending_; }
  void forget_window(WebKitWebView* view);
  // The window whose webview started `download`, when it has a download hook.
  WebWindow* window_of(WebKitDownload* download) const;

 private:
  static gboolean run_posted(gpointer self);
  static void on_download_started(WebKitWebContext* context, WebKitDownload* download,
                                  gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer self);
  static void on_download_failed(WebKitDownload* download, GError* error, gpointer self);
  static void on_download_finished(WebKitDownload* download, gpointer self);

  std::atomic<bool> initialized_{false};
  std::thread::id ui_thread_;
  std::string executable_;
  Rendering rendering_ = Rendering::kDefault;
  std::unique_ptr<Clock> clock_;
  BackendConfig config_;
  PageCallHandler page_call_handler_;
  std::unique_ptr<LocalPages> local_pages_;
  WebKitWebContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  int exit_code_ = 0;
  bool loop_ending_ = false;
  std::map<WebKitWebView*, WebWindow*> windows_;

  std::mutex posted_mutex_;
  std::deque<Task> posted_;
  guint posted_source_ = 0;
  bool loop_ended_ = false;
};

}  // namespace telv_desktop_lib::shell::gtk
