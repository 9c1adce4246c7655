#include "shell/gtk/launcher_badge.h"

#include <gio/gio.h>

namespace telv_desktop_lib::shell::gtk {

Status send_launcher_badge(std::optional<std::uint32_t> count, const std::string& desktop_entry) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    Error failure = make_error(error->message);
    g_error_free(error);
    return failure;
  }
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  // With no count, 0 is sent and count-visible is false, which hides the badge.
  g_variant_builder_add(&properties, "{sv}", "count",
                        g_variant_new_int64(count ? static_cast<gint64>(*count) : 0));
  g_variant_builder_add(&properties, "{sv}", "count-visible",
                        g_variant_new_boolean(count.has_value()));
  const std::string app_uri = "application://" + desktop_entry;
  const gboolean sent = g_dbus_connection_emit_signal(
      bus, nullptr, "/io/telv/desktop/LauncherEntry", "com.canonical.Unity.LauncherEntry", "Update",
      g_variant_new("(sa{sv})", app_uri.c_str(), &properties), &error);
  // Released before checking the result; the failure path needs only the GError.
  g_object_unref(bus);
  if (!sent) {
    Error failure = make_error(error->message);
    g_error_free(error);
    return failure;
  }
  return {};
}

}  // namespace telv_desktop_lib::shell::gtk
