/*
 * Publishes a tray item on the session bus under the StatusNotifierItem interface, answering
 * property reads from a fixed table and serving its menu through a dbusmenu server at /MenuBar.
 * The constructor registers the object, builds the menu, then asks for a bus name unique to this
 * process and item; once that name is acquired, the item registers itself with the watcher.
 * Activate reaches the icon sink as a left-button release, and a menu activation reaches the menu
 * sink with the item's id. The destructor undoes the name, the object and the references in turn.
 */
#include "shell/gtk/sni_tray.h"

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <unistd.h>

#include <atomic>
#include <utility>

namespace telv_desktop_lib::shell::gtk {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

constexpr const char* kInterfaceXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Activate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Scroll"><arg type="i" direction="in"/><arg type="s" direction="in"/></method>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info() {
  // Parsed on the first call and never freed; the exported object uses its first and only
  // interface.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
  return node->interfaces[0];
}

GVariant* pixmap_of(const std::optional<TrayImage>& image) {
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  if (image) {
    // The item's pixmap is ARGB, so each 4-byte RGBA pixel is rotated; for example, R,G,B,A =
    // 10,20,30,255 becomes 255,10,20,30.
    std::vector<guint8> argb(image->rgba.size());
    // The condition i + 3 < size skips a trailing partial pixel, whose bytes stay zero.
    for (std::size_t i = 0; i + 3 < image->rgba.size(); i += 4) {
      argb[i] = image->rgba[i + 3];
      argb[i + 1] = image->rgba[i];
      argb[i + 2] = image->rgba[i + 1];
      argb[i + 3] = image->rgba[i + 2];
    }
    // g_variant_new_fixed_array copies the bytes, so argb may go out of scope afterwards.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&pixmaps, "(ii@ay)", static_cast<gint32>(image->width),
                          static_cast<gint32>(image->height), bytes);
  }
  // With no image the array is empty; the floating result is sunk so the tray holds one reference,
  // which the destructor releases.
  return g_variant_ref_sink(g_variant_builder_end(&pixmaps));
}

// dbusmenu reads "_" as a mnemonic mark; the page's text is shown as it is.
std::string literal_label(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Each underscore is doubled, so "a_b" becomes "a__b" and dbusmenu shows it instead of taking
    // it as a mnemonic.
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

// Per-item data for an activation handler; it points at the tray's sinks_ rather than holding a
// copy.
struct ItemData {
  std::string id;
  const TraySinks* sinks;
};

void on_item_activated(DbusmenuMenuitem*, guint, gpointer data) {
  auto* item = static_cast<ItemData*>(data);
  if (item->sinks->on_menu) item->sinks->on_menu(TrayMenuEvent{item->id});
}

// Runs when the signal connection is dropped, and frees that connection's ItemData.
void free_item(gpointer data, GClosure*) { delete static_cast<ItemData*>(data); }

}  // namespace

bool SniTray::watcher_present(GDBusConnection* bus) {
  // A synchronous call with the default timeout; any failure counts as no watcher.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kWatcher), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      nullptr);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

SniTray::SniTray(GDBusConnection* bus, const TrayOptions& options, TraySinks sinks)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      pixmap_(pixmap_of(options.image)),
      tooltip_(options.tooltip),
      sinks_(std::move(sinks)) {
  // The counter gives every item in the process a distinct name; for example, the second tray in
  // pid 4321 owns org.kde.StatusNotifierItem-4321-2.
  static std::atomic<int> items{0};
  bus_name_ =
      "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++items);
  // The vtable is static so it outlives the registration; with no set_property handler, every
  // property is read-only.
  static const GDBusInterfaceVTable vtable{&SniTray::on_method, &SniTray::on_property, nullptr, {}};
  object_id_ = g_dbus_connection_register_object(bus_, kItemPath, interface_info(), &vtable, this,
                                                 nullptr, nullptr);
  menu_server_ = dbusmenu_server_new(kMenuPath);
  (void)set_menu(options.menu);
  // The name is requested last, so the object and the menu already exist when on_name_acquired
  // announces the name to the watcher.
  name_id_ = g_bus_own_name_on_connection(bus_, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                          &SniTray::on_name_acquired, nullptr, this, nullptr);
}

SniTray::~SniTray() {
  if (name_id_ != 0) g_bus_unown_name(name_id_);
  if (object_id_ != 0) g_dbus_connection_unregister_object(bus_, object_id_);
  g_object_unref(menu_server_);
  g_variant_unref(pixmap_);
  g_object_unref(bus_);
}

void SniTray::on_name_acquired(GDBusConnection* bus, const char* name, gpointer) {
  // No reply is awaited, and a failed registration is not reported.
  g_dbus_connection_call(bus, kWatcher, "/StatusNotifierWatcher", kWatcher,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", name), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

Status SniTray::set_menu(const Menu& menu) {
  // Each call builds a whole new tree and replaces the old root; the local references are dropped
  // once each node has been attached or set.
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  for (const MenuEntry& entry : menu.entries) {
    DbusmenuMenuitem* child = dbusmenu_menuitem_new();
    if (const auto* item = std::get_if<MenuItem>(&entry)) {
      dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_LABEL,
                                     literal_label(item->text).c_str());
      g_signal_connect_data(child, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                            G_CALLBACK(&on_item_activated), new ItemData{item->id, &sinks_},
                            &free_item, GConnectFlags{});
    } else {
      dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_TYPE,
                                     DBUSMENU_CLIENT_TYPES_SEPARATOR);
    }
    dbusmenu_menuitem_child_append(root, child);
    g_object_unref(child);
  }
  dbusmenu_server_set_root(menu_server_, root);
  g_object_unref(root);
  return {};
}

void SniTray::on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<SniTray*>(data);
  // The host opens the menu and scrolls on its own; only a primary click matters.
  if (g_strcmp0(method, "Activate") == 0 && self->sinks_.on_icon) {
    self->sinks_.on_icon(TrayClick{MouseButton::kLeft, ButtonState::kUp});
  }
  // Every method, handled or not, gets an empty reply so the caller is not left waiting.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* SniTray::on_property(GDBusConnection*, const char*, const char*, const char*,
                               const char* property, GError**, gpointer data) {
  auto* self = static_cast<SniTray*>(data);
  const std::string name = property;
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  // Id and Title both carry the tooltip text.
  if (name == "Id" || name == "Title") return g_variant_new_string(self->tooltip_.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconName") return g_variant_new_string("");
  // Returns a new reference for the caller, while pixmap_ keeps its own.
  if (name == "IconPixmap") return g_variant_ref(self->pixmap_);
  if (name == "ToolTip") {
    // The tooltip struct holds an empty icon name, no pixmaps, the tooltip as its title and an
    // empty body.
    return g_variant_new("(s@a(iiay)ss)", "",
                         g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                         self->tooltip_.c_str(), "");
  }
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  // An unknown property name gives null.
  return nullptr;
}

}  // namespace telv_desktop_lib::shell::gtk
