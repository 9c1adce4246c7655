#include "shell/gtk/gio_opener.h"

#include <gtk/gtk.h>

#include <memory>

namespace telv_desktop_lib::shell::gtk {
namespace {

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Opener::Done> done(static_cast<Opener::Done*>(data));
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) return (*done)({});
  Status failed = make_error(error->message);
  g_error_free(error);
  (*done)(failed);
}

}  // namespace

void GioOpener::open(const std::string& url, Done done) {
  // A launch context of the display passes a start-up stamp, so the handler's
  // window may take the focus.
  GdkDisplay* display = gdk_display_get_default();
  GAppLaunchContext* context =
      display != nullptr ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display))
                         : nullptr;
  g_app_info_launch_default_for_uri_async(url.c_str(), context, nullptr, &on_launched,
                                          new Done(std::move(done)));
  if (context != nullptr) g_object_unref(context);
}

}  // namespace telv_desktop_lib::shell::gtk
